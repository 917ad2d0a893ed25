/*
 * Shows the account's cancellable orders, cancels the ticked ones and can chase them with new
 * orders. Answers reach nativeEvent, which reads the list, subscribes price snapshots for its
 * codes and rebuilds the table. Both buttons go through mayStart and cancelSelected; for a chase
 * the sent batch is also queued in the ReEntryEngine, which works on this object's own trade and
 * market bases and is polled by a timer until its list is empty. Separate timers fetch the market
 * code table and refresh the discount forecast. The user's choices are kept in m_chase and written
 * to the ConfigManager at each change.
 */
#include "fundbasket/query/tabcancel.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/clocktimer.h"
#include "fundbasket/common/promptbox.h"
#include "fundbasket/query/tcetftablemodel.h"
#include "fundbasket/query/tradeaccountwait.h"
#include "fundbasket/query/tradeanswermessage.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/settings/oemsetmanager.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradehub/TradeTypes.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "viewkit/record/TZTableView.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_set>

namespace {

constexpr int Right = Qt::AlignRight | Qt::AlignVCenter;
constexpr int Centre = Qt::AlignCenter;
constexpr int ErrorLogKind = 2;
// All cancellable orders of the account.
constexpr char AllOrders = '0';

// One entry of a combo box: the text shown and the code behind it. The position in the array is
// the combo index, which is what the chase settings store, so reordering a table changes the
// meaning of stored choices.
struct PriceItem
{
    const char* text;
    int code;
};
constexpr PriceItem PriceItems[] = {
    {"自动盘口", 23}, {"涨停价", 0}, {"卖⑩", 1}, {"卖⑨", 2}, {"卖⑧", 3}, {"卖⑦", 4},
    {"卖⑥", 5}, {"卖⑤", 6}, {"卖④", 7}, {"卖③", 8}, {"卖②", 9}, {"卖①", 10},
    {"最新", 11}, {"买①", 12}, {"买②", 13}, {"买③", 14}, {"买④", 15}, {"买⑤", 16},
    {"买⑥", 17}, {"买⑦", 18}, {"买⑧", 19}, {"买⑨", 20}, {"买⑩", 21}, {"跌停价", 22},
};
constexpr PriceItem FloatItems[] = {
    {"上浮20", 20}, {"上浮10", 10}, {"上浮5", 5}, {"上浮2", 2}, {"上浮1", 1}, {"不浮动", 0},
    {"下浮1", -1}, {"下浮2", -2}, {"下浮5", -5}, {"下浮10", -10}, {"下浮20", -20},
};
// These two indexes depend on the order of the tables above: PriceItems[12] is "最新" with code 11,
// and FloatItems[5] is "不浮动" with 0 ticks.
constexpr int LatestPriceIndex = 12;
constexpr int NoFloatIndex = 5;

// Creations, redemptions, money-fund and new-share subscriptions: never cancelled here.
bool isNeverCancelled(int tradeType)
{
    static constexpr int kinds[] = {3, 4, 5, 6, 9, 10, 50, 51, 52, 60, 61};
    return std::find(std::begin(kinds), std::end(kinds), tradeType) != std::end(kinds);
}

// A field that fills its whole width has no terminating zero, so the search for the end is bounded
// by the width.
std::string fieldText(const char* field, std::size_t width)
{
    return std::string(field, strnlen(field, width));
}

bool opensBox = false;   // a box of the tab class is open

// The %1 takes the background colour, which buildForm fills in separately for each button.
const QString ButtonStyle = QStringLiteral(
    "QPushButton{color:white;border:none;padding:2px;min-width:2em;border-radius:2px;background-color:%1;}");

} // namespace

// The base classes are complete before the members are built, so the engine can bind its
// references to them here. It is owned by the tab and must not outlive it. buildForm has to run
// before the set-up steps, which use the widgets it creates.
TabCancel::TabCancel(QWidget* parent)
    : QWidget(parent)
    , m_pReEntry(std::make_unique<ReEntryEngine>(*this, *this, win32::handleOf(this)))
{
    buildForm();
    m_pReEntry->setPrompt([this](const QString& text) { showMessage(this, text, QMessageBox::Ok); });
    setUpAccounts();
    setUpControls();
    setUpTable();
}

TabCancel::~TabCancel()
{
    // The arrays are released here and their pointers cleared, because the base class destructors
    // run afterwards and would otherwise still hold addresses of freed memory.
    config()->saveConfig();
    // the request lists are the tab's own
    delete[] m_pReqList;
    m_pReqList = nullptr;
    m_nReqListCount = m_nReqListCapacity = 0;
    delete[] m_pEntrustReq;
    m_pEntrustReq = nullptr;
}

void TabCancel::buildForm()
{
    setObjectName(QStringLiteral("TabCancel"));
    setWindowTitle(QStringLiteral("TabCancel"));
    resize(807, 301);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(3);
    verticalLayout->setContentsMargins(0, 0, 0, 3);
    m_pTableView = new TZTableView(this);
    m_pTableView->setObjectName(QStringLiteral("tableView"));
    // The stretch of 1 gives the table the spare height, while the row of controls below keeps its
    // own.
    verticalLayout->addWidget(m_pTableView, 1);

    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(6);
    row->setContentsMargins(0, 0, 0, 0);
    // Returns the widget it names, so that a control can be named and added to the row in one
    // expression.
    const auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    m_pCheckAll = new QCheckBox(QStringLiteral("全选"), this);
    row->addWidget(named(m_pCheckAll, "boxCheckAll"));
    row->addWidget(named(new QLabel(QStringLiteral(" 取价:"), this), "label_4"));
    m_pPriceType = new QComboBox(this);
    m_pPriceType->setMinimumWidth(80);
    m_pPriceType->setMaximumWidth(70);
    m_pPriceType->setView(new QListView(m_pPriceType));
    row->addWidget(named(m_pPriceType, "boxPriceType"));
    m_pFloatType = new QComboBox(this);
    m_pFloatType->setFixedWidth(70);
    m_pFloatType->setView(new QListView(m_pFloatType));
    row->addWidget(named(m_pFloatType, "boxFloatType"));
    m_pReEntrustButton = new QPushButton(QStringLiteral("追单"), this);
    m_pReEntrustButton->setStyleSheet(ButtonStyle.arg(QStringLiteral("#EA5454")));
    row->addWidget(named(m_pReEntrustButton, "btnReEntrust"));
    m_pCancelButton = new QPushButton(QStringLiteral("撤单"), this);
    m_pCancelButton->setStyleSheet(ButtonStyle.arg(QStringLiteral("#3685ED")));
    row->addWidget(named(m_pCancelButton, "btnCancel"));
    m_pUpNoTrade = new QCheckBox(QStringLiteral("涨停不撤/追"), this);
    row->addWidget(named(m_pUpNoTrade, "boxUpNoTrade"));
    m_pDownNoTrade = new QCheckBox(QStringLiteral("跌停不撤/追"), this);
    row->addWidget(named(m_pDownNoTrade, "boxDownNoTrade"));
    row->addWidget(named(new QLabel(QStringLiteral("  监控价格："), this), "labelMonitor"));
    m_pMonitor = new QDoubleSpinBox(this);
    m_pMonitor->setDecimals(3);
    m_pMonitor->setRange(0, 999999);
    row->addWidget(named(m_pMonitor, "boxMonitor"));
    row->addWidget(named(new QLabel(QStringLiteral("预估折价收益："), this), "labelForcastTitle"));
    m_pForecast = new QLabel(QStringLiteral("-"), this);
    row->addWidget(named(m_pForecast, "labelForcastEarn"));
    // The expanding spacer takes up the spare width and keeps the controls together on the left.
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(row);
}

void TabCancel::setUpAccounts()
{
    if (GetMarketAccountInfo() == 1)
        GetMarketCodeTable();
    TradeAccountWait::whenKnown(this, *this, AccountRetryMs, [this] { ReqCancelData(win32::handleOf(this), 0, AllOrders); });

    // Each tick arms the next one before doing its work. There is no visibility test here, since
    // cancels already sent still wait for their new orders when the user has moved to another tab;
    // with an empty list the fills are not read.
    m_pReEntryTimer = new ClockTimer(this);
    connect(m_pReEntryTimer, &ClockTimer::timeout, this, [this] {
        m_pReEntryTimer->start(ReEntryPollMs);
        if (m_pReEntry->hasPending())
            pollReEntries();
    });
    m_pReEntryTimer->start(ReEntryPollMs);

    // The try above may come too early for the market account or the code table, so setUpMarket
    // repeats it until both are there.
    m_pMarketSetUp = new ClockTimer(this);
    connect(m_pMarketSetUp, &ClockTimer::timeout, this, &TabCancel::setUpMarket);
    m_pMarketSetUp->start(MarketSetUpMs);
}

// Repeats itself every MarketSetUpMs until the market account is known and a code table has been
// delivered. A server id of -1 means the account is still missing; in that case the table is asked
// for only if the account lookup succeeds.
void TabCancel::setUpMarket()
{
    if (m_nMarketServerId == -1) {
        if (GetMarketAccountInfo() == 1)
            GetMarketCodeTable();
        m_pMarketSetUp->start(MarketSetUpMs);
        return;
    }
    if (GetMarketCodeTable() > 0 && m_pCodeTable) {
        // This runs inside the timer's own timeout signal, so the timer is deleted later from the
        // event loop and not while it is still emitting.
        m_pMarketSetUp->deleteLater();
        m_pMarketSetUp = nullptr;
        return;
    }
    m_pMarketSetUp->start(MarketSetUpMs);
}

void TabCancel::setUpControls()
{
    // The lists are filled and the defaults selected before any signal is connected. Adding the
    // first item already changes the current index, and a connected handler would then store that
    // index over the user's saved choice.
    for (const PriceItem& item : PriceItems)
        m_pPriceType->addItem(QString::fromUtf8(item.text));
    for (const PriceItem& item : FloatItems)
        m_pFloatType->addItem(QString::fromUtf8(item.text));
    m_pPriceType->setCurrentIndex(LatestPriceIndex);
    m_pFloatType->setCurrentIndex(NoFloatIndex);
    // No handler is connected yet, so the engine has to be given the default choice directly: code
    // 11 with 0 ticks.
    m_pReEntry->setPriceChoice(priceTypeOfIndex(LatestPriceIndex), floatTicksOfIndex(NoFloatIndex));

    m_bNoTradeAtLimitUp = config()->functionSwitch(NoTradeAtLimitUpSwitch);
    m_bNoTradeAtLimitDown = config()->functionSwitch(NoTradeAtLimitDownSwitch);
    // Also set before connecting, so that showing the stored switches does not write them back.
    m_pUpNoTrade->setChecked(m_bNoTradeAtLimitUp);
    m_pDownNoTrade->setChecked(m_bNoTradeAtLimitDown);
    connect(m_pUpNoTrade, &QCheckBox::stateChanged, this, [this](int state) {
        m_bNoTradeAtLimitUp = state == Qt::Checked;
        config()->setFunctionSwitch(NoTradeAtLimitUpSwitch, m_bNoTradeAtLimitUp);
    });
    connect(m_pDownNoTrade, &QCheckBox::stateChanged, this, [this](int state) {
        m_bNoTradeAtLimitDown = state == Qt::Checked;
        config()->setFunctionSwitch(NoTradeAtLimitDownSwitch, m_bNoTradeAtLimitDown);
    });

    m_pForecastTimer = new ClockTimer(this);
    connect(m_pForecastTimer, &ClockTimer::timeout, this, &TabCancel::forecastTick);
    m_pForecastTimer->start(ForecastMs);

    connect(m_pPriceType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        // The engine takes price level and offset together, so each of the two handlers passes on
        // the other value as the engine holds it.
        m_pReEntry->setPriceChoice(priceTypeOfIndex(index), m_pReEntry->floatTicks());
        m_chase.priceTypeIndex = index;
        storeChaseSettings();
    });
    connect(m_pFloatType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        m_pReEntry->setPriceChoice(m_pReEntry->priceType(), floatTicksOfIndex(index));
        m_chase.floatIndex = index;
        storeChaseSettings();
    });
    connect(m_pCheckAll, &QCheckBox::stateChanged, this, [this](int state) {
        m_pTableView->getTcTableModel()->checkAllRow(state == Qt::Checked);
        // uncheckAll ends up here too when the box was ticked, so the stored select-all choice is
        // cleared along with the ticks.
        m_chase.selectAll = state != Qt::Unchecked;
        storeChaseSettings();
    });
    connect(m_pMonitor, &QDoubleSpinBox::editingFinished, this, [this] {
        const QByteArray code = m_pUiData ? m_pUiData->currentEtfCode() : QByteArray();
        // Without a current ETF the entered price is neither used nor stored.
        if (code.isEmpty() || !code[0])
            return;
        // Setting m_forecastCode is what starts the periodic forecast, as forecastTick does
        // nothing while it is empty. With 510300 or 159915 the forecast starts; with 600000 the
        // price is only stored.
        if (code.startsWith("51") || code.startsWith("159") || code.startsWith("588")) {
            m_forecastCode = code;
            updateForecast();
        }
        m_chase.monitorPrice = m_pMonitor->value();
        storeChaseSettings();
    });
    connect(m_pCancelButton, &QPushButton::clicked, this, &TabCancel::onCancel);
    connect(m_pReEntrustButton, &QPushButton::clicked, this, &TabCancel::onReEntrust);

    // the stored choices; a record never stored selects the first items
    const ChaseSettings stored = config()->chaseSettings();
    // The copy has to come before the widgets are changed below. Every handler stores the whole of
    // m_chase, so the first change would otherwise overwrite the other saved choices with initial
    // values.
    m_chase = stored;
    m_pCheckAll->setChecked(stored.selectAll != 0);
    // The clamp keeps a stored index inside the list: with 24 items, 30 becomes 23 and -1 becomes
    // 0. If the stored index is the default 12, no signal is sent, and none is needed because the
    // engine already has that choice.
    m_pPriceType->setCurrentIndex(std::clamp(stored.priceTypeIndex, 0, m_pPriceType->count() - 1));
    m_pFloatType->setCurrentIndex(std::clamp(stored.floatIndex, 0, m_pFloatType->count() - 1));
    // setValue does not emit editingFinished, so this neither stores a price nor starts a
    // forecast.
    m_pMonitor->setValue(0);
}

void TabCancel::setUpTable()
{
    auto* model = new TcEtfTableModel(m_pTableView);
    m_pTableView->setTcTableModel(model);
    // RowSize has to equal the size of CTZStockAnsFun0304: cancelSelected copies rows back into
    // that record and skips those of another size. The offsets in the column set follow the same
    // layout, for example the contract number in 24 bytes at offset 206.
    model->setTcRowByteSize(RowSize);
    model->setCheckCompareColumn(EntrustNoColumn);
    m_pTableView->setTcColumnSet({
        {QStringLiteral("全选"), 50, Centre, 0, 0, 0, TZShow_Check},
        {QStringLiteral("序号"), 50, Centre, 0, 0, 0, TZShow_RowNumber},
        {QStringLiteral("时间"), 80, Right, 396, 4, TZ_Time, 0},
        {QStringLiteral("类别"), 80, Centre, 384, 4, TZ_Int, BusinessKind},
        {QStringLiteral("代码"), 80, Centre, 92, 24, TZ_Text, 0},
        {QStringLiteral("证券名称"), 80, Centre, 116, 40, TZ_Text, 0},
        {QStringLiteral("委托数量"), 80, Right, 400, 8, TZ_Int64, 0},
        {QStringLiteral("委托价格"), 80, Right, 408, 8, TZ_Int64, Price3},
        {QStringLiteral("成交数量"), 80, Right, 416, 8, TZ_Int64, 0},
        {QStringLiteral("成交价格"), 80, Right, 424, 8, TZ_Int64, Price3},
        {QStringLiteral("撤单数量"), 80, Right, 432, 8, TZ_Int64, 0},
        {QStringLiteral("合同号"), 80, Right, 206, 24, TZ_Text, 0},
        {QStringLiteral("股东代码"), 80, Right, 44, 16, TZ_Text, 0},
    });
    m_pTableView->tableSortByColumn(2, 1);   // newest order first

    auto* menu = new QMenu(m_pTableView);
    connect(menu->addAction(QStringLiteral("撤单")), &QAction::triggered, this, &TabCancel::onCancel);
    connect(menu->addAction(QStringLiteral("刷新")), &QAction::triggered, this, &TabCancel::refresh);
    connect(menu->addAction(QStringLiteral("复制")), &QAction::triggered, this,
            [this] { m_pTableView->copyAllDataToClipboard(QModelIndex(), QModelIndex()); });
    m_pTableView->setContextMenu(menu);
    connect(m_pTableView, &TZTableView::tableDoubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        // onCancel works on ticked rows, so the clicked row is ticked first; the double click then
        // passes the same checks and question as the button.
        m_pTableView->getTcTableModel()->checkRowOnly(index.row(), true);
        onCancel();
    });
}

void TabCancel::setDataManager(DataManager* hub)
{
    m_pDataManager = hub;
    // A null hub leaves the workers set earlier in place.
    if (hub)
        setWorkers(hub->tradeOperate(), hub->marketOperate(), hub->uiDataManager());
}

void TabCancel::setWorkers(TradeOperate* trade, MarketOperate* market, UiDataManager* uiData)
{
    m_pTradeOperate = trade;
    m_pMarketOperate = market;
    m_pUiData = uiData;
    // The engine registers and logs its new orders with the same worker, so it has to be changed
    // together with the tab's.
    m_pReEntry->setTradeOperate(trade);
}

void TabCancel::setConfigManager(ConfigManager* config)
{
    // The new store is set first, because ticking a box below runs its handler, which updates the
    // matching flag and writes the value back through config(). If a box already shows the new
    // value no handler runs, and the flag is already right.
    m_pConfig = config;
    // the limit boxes follow the store they write to
    m_pUpNoTrade->setChecked(this->config()->functionSwitch(NoTradeAtLimitUpSwitch));
    m_pDownNoTrade->setChecked(this->config()->functionSwitch(NoTradeAtLimitDownSwitch));
}

ConfigManager* TabCancel::config() const
{
    return m_pConfig ? m_pConfig : ConfigManager::instance();
}

int TabCancel::priceTypeOfIndex(int index)
{
    // An index outside the list, such as the -1 of an empty selection, gives -1, which is no code
    // in the table.
    return index >= 0 && index < int(std::size(PriceItems)) ? PriceItems[index].code : -1;
}

int TabCancel::floatTicksOfIndex(int index)
{
    // Here -1 is a real choice, one tick down, so an index outside the list is reported as -200,
    // far beyond the offered range of -20 to 20.
    return index >= 0 && index < int(std::size(FloatItems)) ? FloatItems[index].code : -200;
}

bool TabCancel::tradeLinkUp()
{
    return CTZ_TradeManager::CheckTradeServerLinkStatus(m_nTradeServerId) != 0;
}

bool TabCancel::marketLinkUp()
{
    return CTZ_MarketManager::CheckMarketServerLinkStatus(m_nMarketServerId) != 0;
}

int TabCancel::reEntrustSetting() const
{
    return OemSetManager::instance()->reEntrust();
}

// Returns -1 while the trade account is unknown and 0 once the list was read. GetCancelData has to
// come first, since both the subscription and the table work on the data it leaves in
// m_pCancelData.
int TabCancel::refresh()
{
    if (m_nTradeServerId == -1) {
        GetTradeAccountInfo();
        if (m_nTradeServerId == -1)
            return -1;
    }
    GetCancelData();
    // the answers that came while the tab was hidden were not applied: without their snapshots
    // a chase could not price what it cancelled
    subscribeSnapshots();
    updateTable();
    return 0;
}

void TabCancel::showEvent(QShowEvent* event)
{
    refresh();
    QWidget::showEvent(event);
}

bool TabCancel::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const MSG* msg = TradeAnswerMessage::of(eventType, message);
    if (!msg)
        return QWidget::nativeEvent(eventType, message, result);
    AnswerHead head;
    if (!TradeAnswerMessage::readHead(msg, head))
        return true;
    // Answers to orders and cancels are passed on even when the tab is hidden, because the worker
    // has to match them to their requests. Only the list of cancellable orders depends on
    // visibility, and refresh catches up on that when the tab is shown.
    if (head.id == TRADE_FUNC_STOCK_ENTRUST || head.id == TRADE_FUNC_STOCK_CANCEL) {
        // the worker ties the answer to the request ids registered when sending and logs it
        if (m_pDataManager)
            m_pDataManager->postTradeMessage(msg);
    } else if (head.id == TRADE_FUNC_STOCK_CANCELLABLE && head.result == 0 && isVisible()) {
        GetCancelData();
        subscribeSnapshots();
        updateTable();
    }
    return true;
}

// Works only on its arguments. Records are keyed by contract number, so the first of equal numbers
// stays. With the window switch off the result is in text order of the numbers, where "10" comes
// before "9"; with it on, the result follows the order of windowNumbers.
std::vector<CTZStockAnsFun0304> TabCancel::filterOwnOrders(const std::vector<CTZStockAnsFun0304>& records,
                                                           const ConfigManager& config,
                                                           const std::vector<std::string>& windowNumbers)
{
    std::map<std::string, const CTZStockAnsFun0304*> byEntrustNo;
    for (const CTZStockAnsFun0304& record : records)
        byEntrustNo.emplace(fieldText(record.contractNo, sizeof record.contractNo), &record);
    if (config.functionSwitch(ClientOrdersSwitch)) {
        std::unordered_set<std::string> clientNumbers;
        for (const QString& number : config.entrustNumbers())
            clientNumbers.insert(win32::toGbk(number).toStdString());
        // erase returns the next valid iterator, so the loop advances either by it or by
        // std::next, never both.
        for (auto it = byEntrustNo.begin(); it != byEntrustNo.end();)
            it = clientNumbers.count(it->first) ? std::next(it) : byEntrustNo.erase(it);
    }
    std::vector<CTZStockAnsFun0304> out;
    // The window's numbers are looked up in what the client filter left, so with both switches on
    // an order has to pass both.
    if (config.functionSwitch(WindowOrdersSwitch)) {
        for (const std::string& number : windowNumbers) {
            auto it = byEntrustNo.find(number);
            if (it != byEntrustNo.end())
                out.push_back(*it->second);
        }
        return out;
    }
    out.reserve(byEntrustNo.size());
    for (const auto& entry : byEntrustNo)
        out.push_back(*entry.second);
    return out;
}

void TabCancel::updateTable()
{
    TZTableModel* model = m_pTableView->getTcTableModel();
    m_vShown.clear();
    if (!m_pCancelData || m_nCancelDataCount <= 0) {
        m_vRecords.clear();
        model->clearModelData();
        return;
    }
    // m_vRecords keeps the whole list and m_vShown only the filtered part. mayStart tests the
    // first for whether there is anything to cancel at all.
    m_vRecords.assign(m_pCancelData, m_pCancelData + m_nCancelDataCount);
    const std::vector<std::string> windowNumbers =
        m_pTradeOperate ? m_pTradeOperate->windowEntrustNumbers() : std::vector<std::string>();
    m_vShown = filterOwnOrders(m_vRecords, *config(), windowNumbers);
    if (m_vShown.empty())
        model->clearModelData();
    else
        model->setByteData(reinterpret_cast<const char*>(m_vShown.data()), int(m_vShown.size()));
}

void TabCancel::subscribeSnapshots()
{
    if (!m_pCancelData || m_nCancelDataCount <= 0 || m_nMarketServerId == -1
        || m_nCancelDataCount == m_nSubscribedCount)
        return;
    m_nSubscribedCount = m_nCancelDataCount;
    // Several orders of one code need only one snapshot, so the map reduces them to one entry per
    // code.
    std::map<std::string, const CTZStockAnsFun0304*> byCode;
    for (int i = 0; i < m_nCancelDataCount; ++i)
        byCode.emplace(fieldText(m_pCancelData[i].code, sizeof m_pCancelData[i].code), &m_pCancelData[i]);
    std::vector<STTZ_SecurityCode> codes;
    codes.reserve(byCode.size());
    for (const auto& [code, record] : byCode) {
        const int market = CTZ_TradeManager::TradeExchangeToMarketExchange(record->exchange);
        // A code whose exchange has no market counterpart cannot be requested and is left out.
        if (market == -1)
            continue;
        // The entry starts zeroed and at most size minus one bytes are copied, so code and name
        // keep a terminating zero even when the source field is full.
        STTZ_SecurityCode entry{};
        std::memcpy(entry.code, code.data(), std::min(code.size(), sizeof entry.code - 1));
        std::memcpy(entry.name, record->name, std::min(strnlen(record->name, sizeof record->name), sizeof entry.name - 1));
        entry.market = market;
        codes.push_back(entry);
    }
    if (codes.empty())
        return;
    // The array only grows. With room for 8 codes and 5 wanted it is reused, and m_nReqListCount
    // tells that just the first 5 entries count.
    if (m_nReqListCapacity < int(codes.size())) {
        delete[] m_pReqList;
        m_pReqList = new STTZ_SecurityCode[codes.size()];
        m_nReqListCapacity = int(codes.size());
    }
    std::copy(codes.begin(), codes.end(), m_pReqList);
    m_nReqListCount = int(codes.size());
    ++m_nSubscriptions;
    ReqMarketSnapShot(win32::handleOf(this));
}

// The first failing check picks the message, so a broken link is reported before an empty list or
// a missing tick. The market link matters only for a chase, whose new orders need a price.
bool TabCancel::mayStart(bool reEnter)
{
    QString refusal;
    if (!tradeLinkUp())
        refusal = QStringLiteral("交易服务器连接异常,不允许交易");
    else if (reEnter && !marketLinkUp())
        refusal = QStringLiteral("行情服务器连接异常,不允许交易");
    else if (m_vRecords.empty())
        refusal = reEnter ? QStringLiteral("没有可撤单数据,无法进行追单操作") : QStringLiteral("没有可撤单数据,无法进行撤单操作");
    else if (!m_pTableView->getTcTableModel()->getAllRowCheck().contains(true))
        refusal = reEnter ? QStringLiteral("请选择需要重追的委托单") : QStringLiteral("请选择需要撤销的委托单");
    if (refusal.isEmpty())
        return true;
    showMessage(this, refusal, QMessageBox::Ok);
    return false;
}

void TabCancel::onCancel()
{
    if (mayStart(false))
        cancelSelected(false);
}

void TabCancel::onReEntrust()
{
    if (!mayStart(true))
        return;
    cancelSelected(true);
    // A cancel may already show in the fills, so one pass runs at once without waiting for the
    // timer. Entries of earlier chases are handled in the same pass.
    if (m_pReEntry->hasPending())
        pollReEntries();
    // cancelSelected leaves early when the question is declined or no order remains, without
    // clearing the ticks; a chase clears them in those cases as well.
    uncheckAll();
}

void TabCancel::pollReEntries()
{
    // Only the setting value 1 lets the engine also recognise orders by their second reference.
    m_pReEntry->poll(reEntrustSetting() == 1);
}

// Holds an order back only if its snapshot is found, its status is at a limit and the box for that
// limit is ticked. Without a snapshot the answer is false and the cancel goes ahead.
bool TabCancel::stoppedByLimit(const CTZStockAnsFun0304& record)
{
    if (!m_bNoTradeAtLimitUp && !m_bNoTradeAtLimitDown)
        return false;
    // The extra zero byte ends the text even when the code fills its whole field.
    char code[sizeof record.code + 1] = {};
    std::memcpy(code, record.code, sizeof record.code);
    const int market = CTZ_TradeManager::TradeExchangeToMarketExchange(record.exchange);
    if (GetMarketSnapShot(code, market) <= 0)
        return false;
    const CTZDCM_struStockMarketData* list = snapshots();
    for (int i = 0; list && i < m_nSnapShotCount; ++i) {
        // Code and market both have to match, since the same code can exist on two exchanges. The
        // first match decides.
        if (list[i].market != market || std::strncmp(list[i].code, code, sizeof list[i].code) != 0)
            continue;
        const int status = CTZ_MarketManager::GetStockMarketStatus(&list[i]);
        const char* line = nullptr;
        if (m_bNoTradeAtLimitUp && status == PRICESTATUS_LIMITUP)
            line = "错误日志:代码[%s],市场[%s],勾选涨停不撤追按钮,不委托";
        else if (m_bNoTradeAtLimitDown && status == PRICESTATUS_LIMITDOWN)
            line = "错误日志:代码[%s],市场[%s],勾选跌停不撤追按钮,不委托";
        if (!line)
            return false;
        if (m_pTradeOperate)
            m_pTradeOperate->writeLog(ErrorLogKind, line, code, marketShortName(record.exchange));
        return true;
    }
    return false;
}

// Collects the ticked rows, takes out what must not be cancelled, and sends the rest as one
// request. The steps build on each other: the batch is prepared before sending, and the request
// key exists only after it.
void TabCancel::cancelSelected(bool reEnter)
{
    // With the switch on the question is skipped; otherwise any reply but Ok ends the action with
    // the ticks left as they are.
    if (!config()->functionSwitch(NoConfirmSwitch)) {
        const QString question = reEnter ? QStringLiteral("确定对选中可撤单进行撤单重下操作?")
                                         : QStringLiteral("确定对选中可撤单进行撤单操作?");
        if (showMessage(this, question, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return;
    }
    TZTableModel* model = m_pTableView->getTcTableModel();
    const int rows = model->rowCount();
    std::vector<CTZStockAnsFun0304> batch;
    for (int row = 0; row < rows; ++row) {
        const QByteArray bytes = model->getByteRow(row);
        // The row must be exactly one record long before it is copied. The copy also avoids
        // reading the record through a pointer into a byte array that may not be aligned for it.
        if (bytes.size() != int(sizeof(CTZStockAnsFun0304)))
            continue;
        CTZStockAnsFun0304 record;
        std::memcpy(&record, bytes.constData(), sizeof record);
        // Such rows lose their tick before ticks are read, so selecting all rows does not bring
        // them into the batch.
        if (isNeverCancelled(record.tradeType)) {
            model->checkRow(row, false);
            continue;
        }
        if (model->getRowCheck(row))
            batch.push_back(record);
    }
    if (rows == 0)
        return;
    // Runs after the ticks were read, so snapshots are fetched only for orders the user chose. If
    // nothing is left the action ends without a box; orders stopped by a limit have their log
    // line.
    batch.erase(std::remove_if(batch.begin(), batch.end(),
                               [this](const CTZStockAnsFun0304& record) { return stoppedByLimit(record); }),
                batch.end());
    if (batch.empty())
        return;

    if (PrepareData0201(batch.data(), int(batch.size())) == 0) {
        showMessage(this, QStringLiteral("委托撤单数据准备失败,不允许进行撤单操作"), QMessageBox::Ok);
        return;
    }
    const std::int64_t key = SendCancelEntrustRequest(win32::handleOf(this));
    if (key < 0) {
        showMessage(this, QStringLiteral("发送委托撤单数据失败"), QMessageBox::Ok);
    } else {
        if (m_pTradeOperate) {
            // The key has to be registered so that the worker can tie the later answer, passed on
            // by nativeEvent, to this request.
            m_pTradeOperate->addEntrustRequestId(key);
            m_pTradeOperate->logCancelRequests(batch.data(), int(batch.size()));
        }
        // Queued only after a successful send: the engine waits for the fills to report the
        // cancel, and one that was never sent would stay in its list.
        if (reEnter)
            m_pReEntry->addPending(batch.data(), int(batch.size()));
    }
    uncheckAll();
}

void TabCancel::uncheckAll()
{
    // The rows are cleared directly because the box sends a signal only when its state changes.
    // With two rows ticked by hand and the box empty, setChecked alone would leave both ticked.
    m_pTableView->getTcTableModel()->checkAllRow(false);
    m_pCheckAll->setChecked(false);
}

void TabCancel::storeChaseSettings()
{
    config()->setChaseSettings(m_chase);
}

void TabCancel::forecastTick()
{
    // Armed before the tests, so that a tick skipped while the tab is hidden does not end the
    // series.
    m_pForecastTimer->start(ForecastMs);
    if (!isVisible() || m_forecastCode.isEmpty() || !m_pUiData)
        return;
    const QByteArray code = m_pUiData->currentEtfCode();
    if (code.isEmpty() || !code[0])
        return;
    // Once started, the forecast follows whichever ETF is current.
    m_forecastCode = code;
    updateForecast();
}

// Shows a dash when there are no components, no market worker or a basket across markets. A
// missing m_pUiData gives an empty EtfFullInfo, which leaves by the same way before the pointer is
// used further down.
void TabCancel::updateForecast()
{
    ++m_nForecasts;
    const EtfFullInfo etf = m_pUiData ? m_pUiData->currentEtfInfo() : EtfFullInfo();
    if (etf.components.empty() || !m_pMarketOperate || m_pMarketOperate->isCrossMarketBasket(etf)) {
        m_pForecast->setText(QStringLiteral("-"));
        return;
    }
    const double monitor = std::max(0.0, m_pMonitor->value());
    const double prices[2] = {0.0, monitor};
    double premium = 0.0;
    double discount = 0.0;
    bool has159900 = false;
    const bool otherMarket = m_pMarketOperate->hasOtherMarketComponent(etf, &has159900);
    const bool unknown = m_pMarketOperate->hasUnknownComponent(etf);
    m_pMarketOperate->calculateArbitrage(m_pUiData->currentEtfCount(), etf, prices, m_pUiData->feeRates(0),
                                         m_pUiData->feeRates(1), &premium, &discount, otherMarket, unknown,
                                         nullptr, nullptr, nullptr);
    // The tolerance treats rounding remains as zero: 0.00000005 shows a dash, while 12.5 shows
    // "12.50" and a loss keeps its sign.
    m_pForecast->setText(std::fabs(discount) > 0.0000001 ? QString::number(discount, 'f', 2) : QStringLiteral("-"));
}

int TabCancel::showMessage(QWidget* parent, const QString& text, int buttons)
{
    // The flag belongs to this source file and not to one object, so all tabs of the class share
    // it, as isMessageOpen does.
    return PromptBox::execOnce(opensBox, parent, text, buttons);
}

bool TabCancel::isMessageOpen()
{
    return opensBox;
}
