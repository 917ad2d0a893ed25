/*
 * Shows the account's holdings and funds and sells the ticked holdings at a chosen price level and
 * percentage. Trade answers reach onTradeAnswer through nativeEvent; the base classes load them
 * into m_pHoldData and m_pFundData, from which updateTable and updateFundLabel fill the display.
 * subscribeSnapshots asks for market data of the holdings, which closePositions needs later for
 * its prices. closePositions reads the ticked records back from the table model, lets fillRequest
 * turn each into a sell request, splits large ones and sends them together. The user's choices
 * live in m_settings, which is stored as a whole after each change.
 */
#include "fundbasket/query/tabholdquery.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/clocktimer.h"
#include "fundbasket/common/promptbox.h"
#include "fundbasket/query/orderfilterbar.h"
#include "fundbasket/query/reentryengine.h"
#include "fundbasket/query/tcetftablemodel.h"
#include "fundbasket/query/tradeaccountwait.h"
#include "fundbasket/query/tradeanswermessage.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "include/AnswerHead.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradehub/TradeTypes.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "viewkit/record/TZTableView.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace {

constexpr int Right = Qt::AlignRight | Qt::AlignVCenter;
constexpr int Centre = Qt::AlignCenter;
constexpr int ErrorLogKind = 2;
constexpr int SellKind = 2;
constexpr int LimitPriceKind = 1;

// The order is tied to priceTypeOfChoice, and the chosen position itself is what gets stored.
// Inserting or moving an entry would change both the price sent and the meaning of settings
// already saved.
const char* const PriceChoices[] = {
    "自动盘口", "涨停价", "卖⑩", "卖⑨", "卖⑧", "卖⑦", "卖⑥", "卖⑤", "卖④", "卖③", "卖②", "卖①",
    "最新", "买①", "买②", "买③", "买④", "买⑤", "买⑥", "买⑦", "买⑧", "买⑨", "买⑩", "跌停价",
};
// Runs parallel to FloatTicks: the entry at position 5, "不浮动", belongs to 0 ticks and the one at
// 6, "下浮1", to -1. Both lists must be changed together.
const char* const FloatChoices[] = {
    "上浮20", "上浮10", "上浮5", "上浮2", "上浮1", "不浮动", "下浮1", "下浮2", "下浮5", "下浮10", "下浮20",
};
constexpr int FloatTicks[] = {20, 10, 5, 2, 1, 0, -1, -2, -5, -10, -20};
// Only the position is passed on, to CTZ_TradeManager::EnablePercentToInt, so the order here must
// agree with that function.
const char* const PercentChoices[] = {"100 %", "80 %", "50 %", "20 %", "10 %"};

// Indexed by price type code, not by the position in PriceChoices: here the automatic level comes
// last, at 23, while the box lists it first.
const char* const PriceTypeNames[] = {
    "涨停价", "卖十价", "卖九价", "卖八价", "卖七价", "卖六价", "卖五价", "卖四价", "卖三价", "卖二价", "卖一价",
    "最新价", "买一价", "买二价", "买三价", "买四价", "买五价", "买六价", "买七价", "买八价", "买九价", "买十价",
    "跌停价", "自动盘口",
};

// Stands until the first fund answer, and again when an answer has no record in the currency the
// line shows.
const QString EmptyFundLine = QStringLiteral("总资产：0.00   市值：0.00   可用资金：0.00   可取资金：0.00");

bool opensBox = false;   // a box of the tab class is open

// PRICETYPE code of a price choice: the automatic level first, then the levels in code order.
int priceTypeOfChoice(int index)
{
    if (index == 0)
        return 23;
    // For example "最新" at position 12 becomes code 11, which PriceTypeNames lists as "最新价". A box
    // without a selection reports -1 and gets -1 back.
    return index >= 1 && index < int(std::size(PriceChoices)) ? index - 1 : -1;
}

int ticksOfChoice(int index)
{
    // -200 is not in FloatTicks, so floatTypeName answers it with an empty text.
    return index >= 0 && index < int(std::size(FloatTicks)) ? FloatTicks[index] : -200;
}

// The visible count is set to the number of entries so that the whole list opens without
// scrolling.
void fillChoices(QComboBox* box, const char* const* texts, int count)
{
    box->clear();
    for (int i = 0; i < count; ++i)
        box->addItem(QString::fromUtf8(texts[i]));
    box->setMaxVisibleItems(count);
}

} // namespace

// buildForm must run first, as the later steps use its widgets. setUpControls connects slots that
// work on the table model, which exists only after setUpTable, so none of them may fire in
// between.
TabHoldQuery::TabHoldQuery(QWidget* parent)
    : QWidget(parent)
{
    buildForm();
    requestData();
    setUpControls();
    setUpTable();
}

TabHoldQuery::~TabHoldQuery()
{
    // the request lists are the tab's own
    delete[] m_pReqList;
    // The base class destructors run after this body; with null pointers and zero counts they find
    // empty lists instead of freed memory.
    m_pReqList = nullptr;
    m_nReqListCount = m_nReqListCapacity = 0;
    delete[] m_pEntrustReq;
    m_pEntrustReq = nullptr;
    m_nEntrustReqCount = m_nEntrustReqCapacity = 0;
}

void TabHoldQuery::buildForm()
{
    setObjectName(QStringLiteral("TabHoldQuery"));
    setWindowTitle(QStringLiteral("TabHoldQuery"));
    resize(771, 293);
    // The selector matches the object name given to the close button below; renaming the button
    // there would lose its colours.
    setStyleSheet(QStringLiteral("\n#btnClosePosition{ background-color:#0BBF9B; color:#FFFFFF; border:none; "
                                 "padding:2px; min-width:2em; border-radius: 2px; }"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(3);
    verticalLayout->setContentsMargins(0, 0, 0, 3);
    m_pFundLabel = new QLabel(EmptyFundLine, this);
    m_pFundLabel->setObjectName(QStringLiteral("fundLabel"));
    m_pFundLabel->setMargin(6);
    m_pFundLabel->setMinimumWidth(1);
    verticalLayout->addWidget(m_pFundLabel);
    m_pTableView = new TZTableView(this);
    m_pTableView->setObjectName(QStringLiteral("tableView"));
    verticalLayout->addWidget(m_pTableView, 1);

    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(6);
    row->setContentsMargins(9, row->contentsMargins().top(), row->contentsMargins().right(), 0);
    const auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    row->addWidget(named(new QLabel(QStringLiteral("过滤代码:"), this), "label"));
    m_pFilterCode = new QLineEdit(this);
    m_pFilterCode->setFixedWidth(70);
    row->addWidget(named(m_pFilterCode, "editFilterCode"));
    row->addWidget(named(new QLabel(QStringLiteral(" 取价:"), this), "label_2"));
    m_pPriceType = new QComboBox(this);
    m_pPriceType->setMinimumWidth(80);
    m_pPriceType->setMaximumWidth(70);
    row->addWidget(named(m_pPriceType, "boxPriceType"));
    m_pFloatType = new QComboBox(this);
    m_pFloatType->setFixedWidth(70);
    row->addWidget(named(m_pFloatType, "boxFloatType"));
    row->addWidget(named(new QLabel(QStringLiteral(" 可卖百分比:"), this), "label_3"));
    m_pPercent = new QComboBox(this);
    m_pPercent->setMinimumWidth(65);
    m_pPercent->setMaximumWidth(60);
    row->addWidget(named(m_pPercent, "boxPercent"));
    m_pCheckAll = new QCheckBox(QStringLiteral("全选"), this);
    row->addWidget(named(m_pCheckAll, "boxCheckAll"));
    m_pCloseButton = new QPushButton(QStringLiteral("平仓"), this);
    row->addWidget(named(m_pCloseButton, "btnClosePosition"));
    m_pHighNoTrade = new QCheckBox(QStringLiteral("涨停不交易"), this);
    row->addWidget(named(m_pHighNoTrade, "boxHighNoTrade"));
    m_pNotShowZero = new QCheckBox(QStringLiteral("不显示零持仓"), this);
    m_pNotShowZero->setChecked(true);
    row->addWidget(named(m_pNotShowZero, "boxNotShowZero"));
    row->addItem(new QSpacerItem(3, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(row);
}

// Market and trade data are fetched independently: the code table needs the market account, while
// holdings and funds wait for the trade account. Both trade requests name this tab's window, which
// is where their answers are read.
void TabHoldQuery::requestData()
{
    if (GetMarketAccountInfo() == 1)
        GetMarketCodeTable();
    TradeAccountWait::whenKnown(this, *this, AccountRetryMs, [this] {
        ReqHoldData(win32::handleOf(this));
        ReqFundData(win32::handleOf(this));
    });
    if (m_pCodeTable && m_nCodeTableCount > 0)
        return;
    // the code table may come later than the tab: ask until it is there
    auto* retry = new ClockTimer(this);
    // Each round does what is still missing: without a market server it looks for the account and
    // then the table, with one it asks for the table alone. The timer is started again at the end
    // of a round until the table has entries.
    connect(retry, &ClockTimer::timeout, this, [this, retry] {
        if (m_nMarketServerId == -1) {
            if (GetMarketAccountInfo() != 0)
                GetMarketCodeTable();
        } else if (m_pCodeTable && m_nCodeTableCount > 0) {
            // Deleted later rather than at once, because this code runs inside the timer's own
            // timeout signal.
            retry->deleteLater();
            return;
        } else {
            GetMarketCodeTable();
        }
        retry->start(AccountRetryMs);
    });
    retry->start(AccountRetryMs);
}

void TabHoldQuery::setUpControls()
{
    OrderFilterBar::attachCodeField(this, m_pFilterCode, [this] { updateTable(); });

    fillChoices(m_pPriceType, PriceChoices, int(std::size(PriceChoices)));
    m_pPriceType->setCurrentText(QStringLiteral("最新"));
    fillChoices(m_pFloatType, FloatChoices, int(std::size(FloatChoices)));
    m_pFloatType->setCurrentText(QStringLiteral("不浮动"));
    fillChoices(m_pPercent, PercentChoices, int(std::size(PercentChoices)));
    for (QComboBox* box : {m_pPriceType, m_pFloatType, m_pPercent})
        box->setView(new QListView(box));

    restoreSettings();

    // connected only now: restoring the choices stores nothing
    const auto comboChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    // Each of these slots changes one field and stores the whole of m_settings. The record must
    // therefore already hold the saved values, or a single change would overwrite the other
    // choices with defaults.
    connect(m_pPriceType, comboChanged, this, [this](int index) {
        m_settings.priceTypeIndex = index;
        storeSettings();
    });
    connect(m_pFloatType, comboChanged, this, [this](int index) {
        m_settings.floatIndex = index;
        storeSettings();
    });
    connect(m_pPercent, comboChanged, this, [this](int index) {
        m_settings.sellablePercentIndex = index;
        storeSettings();
    });
    connect(m_pHighNoTrade, &QCheckBox::stateChanged, this, [this](int state) {
        m_settings.noTradeAtLimitUp = state != 0;
        storeSettings();
    });
    // Unlike the choices above, this one changes which rows are listed, so the table is rebuilt at
    // once.
    connect(m_pNotShowZero, &QCheckBox::stateChanged, this, [this](int state) {
        m_settings.hideZeroHoldings = state != 0;
        storeSettings();
        updateTable();
    });
    // Works on the rows in the model, so holdings removed by the code filter or the zero filter
    // are not ticked.
    connect(m_pCheckAll, &QCheckBox::stateChanged, this,
            [this](int state) { m_pTableView->getTcTableModel()->checkAllRow(state == Qt::Checked); });
    connect(m_pCloseButton, &QPushButton::clicked, this, &TabHoldQuery::closePositions);
}

void TabHoldQuery::setUpTable()
{
    auto* model = new TcEtfTableModel(m_pTableView);
    m_pTableView->setTcTableModel(model);
    model->setTcRowByteSize(RowSize);
    model->setCheckCompareColumn(CodeColumn);
    // The numbers after the alignment are byte offset and length in CTZStockAnsFun0302, since the
    // model keeps raw records. The 8-byte quantities follow each other without gaps: balance at
    // 183, sellable at 191, redeemable at 199, held at 207, frozen at 215. The check and row
    // number columns read no bytes.
    m_pTableView->setTcColumnSet({
        {QStringLiteral("全选"), 50, Centre, 0, 0, 0, TZShow_Check},
        {QStringLiteral("序号"), 50, Centre, 0, 0, 0, TZShow_RowNumber},
        {QStringLiteral("代码"), 80, Centre, 60, 24, TZ_Text, 0},
        {QStringLiteral("证券名称"), 80, Centre, 84, 40, TZ_Text, 0},
        {QStringLiteral("持股数量"), 80, Right, 207, 8, TZ_Int64, 0},
        {QStringLiteral("可卖数量"), 80, Right, 191, 8, TZ_Int64, 0},
        {QStringLiteral("冻结数量"), 80, Right, 215, 8, TZ_Int64, 0},
        {QStringLiteral("成本价"), 80, Right, 223, 8, TZ_Int64, Price4},
        {QStringLiteral("市值"), 80, Right, 247, 8, TZ_Double, TZShow_Decimals2},
        {QStringLiteral("浮动盈亏"), 80, Right, 255, 8, TZ_Double, SignedColor},
        {QStringLiteral("股份余额"), 80, Right, 183, 8, TZ_Int64, 0},
        {QStringLiteral("可申赎数量"), 80, Right, 199, 8, TZ_Int64, 0},
        {QStringLiteral("股东代码"), 80, Right, 44, 16, TZ_Text, 0},
    });
    m_pTableView->tableSortByColumn(CodeColumn, 1);

    auto* menu = new QMenu(m_pTableView);
    connect(menu->addAction(QStringLiteral("刷新")), &QAction::triggered, this, &TabHoldQuery::refresh);
    connect(menu->addAction(QStringLiteral("复制")), &QAction::triggered, this,
            [this] { m_pTableView->copyAllDataToClipboard(QModelIndex(), QModelIndex()); });
    m_pTableView->setContextMenu(menu);
    // A double click passes the holding's code and sellable quantity to the shared UI data;
    // without that worker it does nothing.
    connect(m_pTableView, &TZTableView::tableDoubleClicked, this, [this](const QModelIndex& index) {
        TZTableModel* model = m_pTableView->getTcTableModel();
        if (!index.isValid() || index.row() >= model->rowCount() || !m_pUiData)
            return;
        // The record is copied out of the byte array into a real structure, after the size check
        // has made sure that a whole one is there.
        const QByteArray bytes = model->getByteRow(index.row());
        if (bytes.size() != int(sizeof(CTZStockAnsFun0302)))
            return;
        CTZStockAnsFun0302 holding;
        std::memcpy(&holding, bytes.constData(), sizeof holding);
        // strnlen stops at the field width, so a code that fills the field without a terminator is
        // not read past its end.
        m_pUiData->setCurrentStockCodeAndAmount(QByteArray(holding.code, int(strnlen(holding.code, sizeof holding.code))),
                                                holding.sellable);
    });
}

// A null hub leaves the workers set before in place.
void TabHoldQuery::setDataManager(DataManager* hub)
{
    m_pDataManager = hub;
    if (hub)
        setWorkers(hub->tradeOperate(), hub->uiDataManager());
}

// May be called again with other workers: the old connection is cut first, so one fund change does
// not lead to several requests. A null trade worker leaves the fund line without this follow-up.
void TabHoldQuery::setWorkers(TradeOperate* trade, UiDataManager* uiData)
{
    m_pTradeOperate = trade;
    m_pUiData = uiData;
    // the worker learns of every change of the funds (orders, cancels, fills): the fund line
    // asks for them again then
    disconnect(m_fundFollow);
    if (trade)
        m_fundFollow = connect(trade, &TradeOperate::fundDataUpdated, this, [this] {
            if (hasTradeAccount())
                ReqFundData(win32::handleOf(this));
        });
}

// The new store may have another zero-holdings choice, and restoring it is silent, so the table is
// rebuilt explicitly. Null returns to the program's own store.
void TabHoldQuery::setConfigManager(ConfigManager* config)
{
    m_pConfig = config;
    restoreSettings();
    updateTable();
}

void TabHoldQuery::restoreSettings()
{
    // restoring the choices stores nothing
    const QSignalBlocker blockers[] = {QSignalBlocker(m_pPriceType), QSignalBlocker(m_pFloatType),
                                       QSignalBlocker(m_pPercent), QSignalBlocker(m_pHighNoTrade),
                                       QSignalBlocker(m_pNotShowZero)};
    m_settings = config()->closePositionSettings();
    // A stored position outside the list is pulled to the nearest end: 30 selects the last price
    // entry, 23, and -1 the first. m_settings itself keeps the stored number until the user picks
    // another entry.
    m_pPriceType->setCurrentIndex(std::clamp(m_settings.priceTypeIndex, 0, m_pPriceType->count() - 1));
    m_pFloatType->setCurrentIndex(std::clamp(m_settings.floatIndex, 0, m_pFloatType->count() - 1));
    m_pPercent->setCurrentIndex(std::clamp(m_settings.sellablePercentIndex, 0, m_pPercent->count() - 1));
    m_pHighNoTrade->setChecked(m_settings.noTradeAtLimitUp != 0);
    m_pNotShowZero->setChecked(m_settings.hideZeroHoldings != 0);
}

ConfigManager* TabHoldQuery::config() const
{
    return m_pConfig ? m_pConfig : ConfigManager::instance();
}

void TabHoldQuery::storeSettings()
{
    config()->setClosePositionSettings(m_settings);
}

bool TabHoldQuery::tradeLinkUp()
{
    return CTZ_TradeManager::CheckTradeServerLinkStatus(m_nTradeServerId) != 0;
}

bool TabHoldQuery::marketLinkUp()
{
    return CTZ_MarketManager::CheckMarketServerLinkStatus(m_nMarketServerId) != 0;
}

// Without a trade server the account is looked up once more, and the tab stays unchanged if that
// fails. The holdings must be loaded before the other two steps, which both read m_pHoldData.
void TabHoldQuery::refresh()
{
    if (m_nTradeServerId == -1) {
        GetTradeAccountInfo();
        if (m_nTradeServerId == -1)
            return;
    }
    GetHoldData();
    // the answers that came while the tab was hidden were not applied: without their snapshots
    // a close-out could not price the holdings
    subscribeSnapshots();
    updateTable();
}

void TabHoldQuery::showEvent(QShowEvent* event)
{
    refresh();
    QWidget::showEvent(event);
}

// A trade answer is taken as handled even if onTradeAnswer finds nothing to do with it.
bool TabHoldQuery::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const MSG* msg = TradeAnswerMessage::of(eventType, message);
    if (!msg)
        return QWidget::nativeEvent(eventType, message, result);
    onTradeAnswer(msg);
    return true;
}

// Order answers are dealt with before the result check, since that check would drop the refused
// ones. Funds are applied even while the tab is hidden; holdings wait for refresh when it is
// shown.
void TabHoldQuery::onTradeAnswer(const MSG* message)
{
    AnswerHead head;
    if (!TradeAnswerMessage::readHead(message, head))
        return;
    if (head.id == TRADE_FUNC_STOCK_ENTRUST) {
        // refused orders are logged as well: the user reads why in the log tab
        GetEntrustAns(head.requestKey);
        if (m_pTradeOperate)
            m_pTradeOperate->logEntrustAnswers(GetAnsFun0200Ptr(), GetAnsFun0200Num());
        return;
    }
    if (head.result != 0)
        return;
    if (head.id == TRADE_FUNC_STOCK_FUNDS) {
        GetFundData();
        updateFundLabel();
    } else if (head.id == TRADE_FUNC_STOCK_HOLD && isVisible()) {
        GetHoldData();
        subscribeSnapshots();
        updateTable();
    }
}

void TabHoldQuery::subscribeSnapshots()
{
    if (!m_pHoldData || m_nHoldDataCount <= 0 || m_nMarketServerId == -1 || m_nHoldDataCount == m_nSubscribedCount)
        return;
    m_nSubscribedCount = m_nHoldDataCount;
    // The list only grows: a shorter one reuses the array, and m_nReqListCapacity remembers its
    // real size.
    if (m_nReqListCapacity < m_nHoldDataCount) {
        delete[] m_pReqList;
        m_pReqList = new STTZ_SecurityCode[std::size_t(m_nHoldDataCount)];
        m_nReqListCapacity = m_nHoldDataCount;
    }
    // Clearing the whole capacity removes old entries and also supplies the terminators, because
    // the copies below leave them out.
    std::fill(m_pReqList, m_pReqList + m_nReqListCapacity, STTZ_SecurityCode{});
    int count = 0;
    for (int i = 0; i < m_nHoldDataCount; ++i) {
        const CTZStockAnsFun0302& holding = m_pHoldData[i];
        // Holdings whose exchange has no market counterpart are left out, so the list can be
        // shorter than the holdings; entries are packed by count, not by i.
        const int market = CTZ_TradeManager::TradeExchangeToMarketExchange(holding.exchange);
        if (market == -1)
            continue;
        STTZ_SecurityCode& entry = m_pReqList[count++];
        // Both lengths are bounded, by the source field and by the target less one byte, so the
        // last byte stays zero.
        std::memcpy(entry.code, holding.code, std::min(strnlen(holding.code, sizeof holding.code), sizeof entry.code - 1));
        std::memcpy(entry.name, holding.name, std::min(strnlen(holding.name, sizeof holding.name), sizeof entry.name - 1));
        entry.market = market;
    }
    m_nReqListCount = count;
    if (count > 0)
        ReqMarketSnapShot(win32::handleOf(this));
}

// m_vShown and the model are rebuilt together from the last loaded holdings, without a request.
// Having no holdings, or none that pass the filters, clears the model so that old rows cannot be
// ticked and sold.
void TabHoldQuery::updateTable()
{
    m_vShown.clear();
    TZTableModel* model = m_pTableView->getTcTableModel();
    if (!m_pHoldData || m_nHoldDataCount <= 0) {
        model->clearModelData();
        return;
    }
    const QString fragment = m_pFilterCode->text();
    const bool hideZero = m_pNotShowZero->isChecked();
    for (int i = 0; i < m_nHoldDataCount; ++i) {
        const CTZStockAnsFun0302& holding = m_pHoldData[i];
        // The fragment may stand anywhere in the code: "03" keeps 510300. An empty fragment keeps
        // every code.
        if (!fragment.isEmpty()
            && !win32::fromGbk(holding.code, int(strnlen(holding.code, sizeof holding.code))).contains(fragment))
            continue;
        // Tests the held quantity, not the sellable one, so a holding that cannot be sold yet
        // stays visible.
        if (hideZero && holding.holding == 0)
            continue;
        m_vShown.push_back(holding);
    }
    if (m_vShown.empty())
        model->clearModelData();
    else
        model->setByteData(reinterpret_cast<const char*>(m_vShown.data()), int(m_vShown.size()));
}

// Uses the first fund record whose currency is '0' and ignores the rest. A null or empty fund list
// ends in the empty line as well.
void TabHoldQuery::updateFundLabel()
{
    for (int i = 0; m_pFundData && i < m_nFundDataCount; ++i) {
        const CTZStockAnsFun0301& fund = m_pFundData[i];
        if (fund.currency != '0')
            continue;
        m_pFundLabel->setText(QStringLiteral("总资产：%1   市值：%2   可用资金：%3   可取资金：%4")
                                  .arg(fund.totalAssets, 0, 'f', 2)
                                  .arg(fund.marketValue, 0, 'f', 2)
                                  .arg(fund.available, 0, 'f', 2)
                                  .arg(fund.withdrawable, 0, 'f', 2));
        return;
    }
    m_pFundLabel->setText(EmptyFundLine);
}

// A known server is not enough: the account list must be loaded and the current index must lie
// inside it.
bool TabHoldQuery::hasTradeAccount() const
{
    return m_nTradeServerId != -1 && m_pAccountInfo && m_nAccountInfoCount > 0 && m_nCurAccountIndex >= 0
           && m_nCurAccountIndex < m_nAccountInfoCount;
}

// Returns copies of the records rather than row numbers, so a table rebuilt while the confirmation
// box is open does not change what will be sold.
std::vector<CTZStockAnsFun0302> TabHoldQuery::tickedHoldings() const
{
    std::vector<CTZStockAnsFun0302> ticked;
    const TZTableModel* model = m_pTableView->getTcTableModel();
    if (!model)
        return ticked;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!model->getRowCheck(row))
            continue;
        const QByteArray bytes = model->getByteRow(row);
        if (bytes.size() != int(sizeof(CTZStockAnsFun0302)))
            continue;
        CTZStockAnsFun0302 holding;
        std::memcpy(&holding, bytes.constData(), sizeof holding);
        ticked.push_back(holding);
    }
    return ticked;
}

QString TabHoldQuery::priceTypeName(int priceType)
{
    return priceType >= 0 && priceType < int(std::size(PriceTypeNames)) ? QString::fromUtf8(PriceTypeNames[priceType])
                                                                         : QString();
}

// 5 gives "上浮5个单位" and -5 gives "下浮5个单位"; the direction is in the wording, so the number is shown
// without its sign. A value missing from FloatTicks, such as 7, gives an empty text.
QString TabHoldQuery::floatTypeName(int ticks)
{
    if (ticks == 0)
        return QStringLiteral("不浮动");
    if (std::find(std::begin(FloatTicks), std::end(FloatTicks), ticks) == std::end(FloatTicks))
        return QString();
    return (ticks > 0 ? QStringLiteral("上浮%1个单位") : QStringLiteral("下浮%1个单位")).arg(std::abs(ticks));
}

// The percentage is taken from the box as it reads now, the other values from the caller, which
// must fetch them at the same moment for the text to match the order.
QString TabHoldQuery::confirmationText(int priceType, int ticks, bool noTradeAtLimitUp) const
{
    return QStringList{QStringLiteral("确定对所有持仓记录进行全平?"),
                       QStringLiteral("价格类型:%1").arg(priceTypeName(priceType)),
                       QStringLiteral("浮动类型:%1").arg(floatTypeName(ticks)),
                       QStringLiteral("可卖百分比:%1").arg(m_pPercent->currentText()),
                       QStringLiteral("涨停不交易:%1").arg(noTradeAtLimitUp ? QStringLiteral("是") : QStringLiteral("否"))}
        .join(QLatin1Char('\n'));
}

// The checks form a chain in which the first failure decides the message. The ticked rows are read
// inside the last condition, so ticked is filled only once the links and the account are in order.
void TabHoldQuery::closePositions()
{
    QString refusal;
    std::vector<CTZStockAnsFun0302> ticked;
    if (!tradeLinkUp())
        refusal = QStringLiteral("交易服务器连接异常,不允许交易");
    else if (!marketLinkUp())
        refusal = QStringLiteral("行情服务器连接异常,不允许交易");
    else if (!hasTradeAccount())
        refusal = QStringLiteral("获取交易账户信息失败,不允许交易");
    else if ((ticked = tickedHoldings()).empty())
        refusal = QStringLiteral("请选择持仓记录进行平仓");
    if (!refusal.isEmpty()) {
        showMessage(this, refusal, QMessageBox::Ok);
        return;
    }

    // All choices are read before the question is asked, so the orders use what the user confirmed
    // even if the boxes change meanwhile.
    const int priceType = priceTypeOfChoice(m_pPriceType->currentIndex());
    const int ticks = ticksOfChoice(m_pFloatType->currentIndex());
    const int percent = CTZ_TradeManager::EnablePercentToInt(m_pPercent->currentIndex());
    const bool noTradeAtLimitUp = m_pHighNoTrade->isChecked();
    if (showMessage(this, confirmationText(priceType, ticks, noTradeAtLimitUp), QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;

    // Prices are loaded after the confirmation, so that time spent on the box does not make them
    // older. Without any snapshot nothing is ordered.
    if (GetMarketSnapShot() <= 0 || !snapshots() || m_nSnapShotCount <= 0) {
        showMessage(this, QStringLiteral("获取行情数据失败,不允许交易"), QMessageBox::Ok);
        return;
    }
    CTZStockReqFun0200* buffer = nullptr;
    const int tickedCount = int(ticked.size());
    if (!CTZ_TradeManager::AllocEntrustMemory(buffer, tickedCount, m_pEntrustReq, m_nEntrustReqCapacity)) {
        showMessage(this, QStringLiteral("allPayOff委托下单，内存申请失败"), QMessageBox::Ok);
        return;
    }
    // Must precede the loop, which writes through m_pEntrustReq; the buffer has room for one
    // request per ticked holding.
    SetReqFun0200Ptr(buffer);
    SetReqFun0200Num(tickedCount);

    int counted = 0;
    // counted moves on only after a success, so the next holding takes over a refused one's slot.
    // With three ticked and the second refused, the first and third end up in slots 0 and 1 and
    // two requests are sent.
    for (const CTZStockAnsFun0302& holding : ticked)
        if (fillRequest(m_pEntrustReq[counted], holding, priceType, ticks, percent, noTradeAtLimitUp))
            ++counted;
    SetReqFun0200Num(counted);
    // Nothing is left to send; fillRequest has already given the log the reason for each holding.
    if (counted == 0)
        return;

    // SplitEntrust works on these two locals and can leave more requests than went in, which is
    // why pointer and count are set again before sending.
    CTZStockReqFun0200* requests = m_pEntrustReq;
    int count = counted;
    if (SplitEntrust(requests, count, SplitQuantity) != 0) {
        showMessage(this, QStringLiteral("拆单失败,不允许委托"), QMessageBox::Ok);
        return;
    }
    SetReqFun0200Ptr(requests);
    SetReqFun0200Num(count);
    const std::int64_t key = SendEntrustRequest(win32::handleOf(this));
    if (key < 0) {
        showMessage(this, QStringLiteral("发送委托数据失败"), QMessageBox::Ok);
        return;
    }
    // Runs only after a successful send, and logs the requests as they went out, after splitting.
    if (m_pTradeOperate) {
        m_pTradeOperate->addEntrustRequestId(key);
        m_pTradeOperate->logEntrustRequests(m_pEntrustReq, m_nEntrustReqCount);
    }
}

// Turns one holding into a sell request, or returns false after logging why not. The request is
// written only by the last step, so an earlier refusal leaves the slot untouched. The caller must
// have loaded the snapshots.
bool TabHoldQuery::fillRequest(CTZStockReqFun0200& request, const CTZStockAnsFun0302& holding, int priceType,
                               int ticks, int percent, bool noTradeAtLimitUp)
{
    if (holding.sellable <= 0) {
        logSkip("错误日志:代码[%s],市场[%s]可卖数量为0,不委托", holding);
        return false;
    }
    // One byte longer than the field and zeroed, so the code is terminated even when it fills the
    // field.
    char code[sizeof holding.code + 1] = {};
    std::memcpy(code, holding.code, sizeof holding.code);
    // The result is used as a position in the code table, hence the range check on top of the test
    // for -1.
    const int codeIndex = IsValidCode(code);
    if (codeIndex == -1 || !m_pCodeTable || codeIndex < 0 || codeIndex >= m_nCodeTableCount) {
        logSkip("错误日志:代码[%s],市场[%s]代码列表中找不到该代码相关信息,不委托", holding);
        return false;
    }
    std::int64_t quantity = std::int64_t(double(percent) * double(holding.sellable) / 100.0);
    // funds of kind groups 0x30 and 0x40 trade in single shares; the rest in round lots unless sold whole
    const int group = m_pCodeTable[codeIndex].kind & 0xF0;
    // With 50 percent of 1250 sellable shares the quantity is 625 and is cut to 600; in the two
    // exempt groups it stays 625. At 100 percent all 1250 go, so an odd remainder can be sold as
    // well.
    if (group != 0x30 && group != 0x40 && percent != 100)
        quantity -= quantity % 100;
    // Rounding can leave nothing: 50 percent of 150 is 75, which becomes 0, and the holding is
    // skipped.
    if (quantity <= 0) {
        logSkip("错误日志:代码[%s],市场[%s]委托数量为0,不委托", holding);
        return false;
    }

    const CTZDCM_struStockMarketData* snapshot = nullptr;
    const CTZDCM_struStockMarketData* list = snapshots();
    // The code alone is not enough, as the same code can exist on both exchanges; the snapshot's
    // market is converted to the trade numbering before it is compared.
    for (int i = 0; list && i < m_nSnapShotCount && !snapshot; ++i)
        if (std::strncmp(list[i].code, code, sizeof list[i].code) == 0
            && CTZ_TradeManager::MarketExchangeToTradeExchange(list[i].market) == holding.exchange)
            snapshot = &list[i];
    if (!snapshot) {
        logSkip("错误日志:代码[%s],市场[%s]获取行情数据失败,不委托", holding);
        return false;
    }
    // When the chosen level yields no price, the previous close takes its place; the holding is
    // skipped if that is 0 too.
    std::int64_t price = CTZ_MarketManager::GetStockMarketPrice(snapshot, priceType, ticks, 2, quantity, 0.0, 0);
    if (price <= 0)
        price = snapshot->preClose;
    if (price == 0) {
        logSkip("错误日志:代码[%s],市场[%s]委托价格为0,不委托", holding);
        return false;
    }
    if (noTradeAtLimitUp && CTZ_MarketManager::GetStockMarketStatus(snapshot) == PRICESTATUS_LIMITUP) {
        logSkip("错误日志:代码[%s],市场[%s]处于涨停状态,不委托", holding);
        return false;
    }
    // the account block and the exchange's shareholder account
    if (PrepareData0200(&request, code, holding.exchange, SellKind, LimitPriceKind, price, quantity) == 0) {
        logSkip("错误日志:代码[%s],市场[%s]获取股东代码失败,不委托", holding);
        return false;
    }
    return true;
}

// The format must contain exactly two %s, for the code and then the market's short name. Without a
// trade worker the skip goes unrecorded.
void TabHoldQuery::logSkip(const char* format, const CTZStockAnsFun0302& holding)
{
    if (!m_pTradeOperate)
        return;
    char code[sizeof holding.code + 1] = {};
    std::memcpy(code, holding.code, sizeof holding.code);
    m_pTradeOperate->writeLog(ErrorLogKind, format, code, ReEntryEngine::marketShortName(holding.exchange));
}

// The flag belongs to the class, not the instance: while a box of one holdings tab is open,
// another tab's call returns without showing its own.
int TabHoldQuery::showMessage(QWidget* parent, const QString& text, int buttons)
{
    return PromptBox::execOnce(opensBox, parent, text, buttons);
}
