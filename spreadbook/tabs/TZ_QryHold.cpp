/*
 * Shows the holdings of one position and moves the ticked ones into another. loadRecords fetches
 * the holdings, turns each into a PosHoldRecord through holdRecord and gives the rows to the
 * model; a change of position, a refresh, a show and the two-second timer all lead to it.
 * transferHoldings checks the source, collects the ticked rows, finds or makes a combination in
 * the target, asks the user and then has the store do the move. Store calls go through m_calls,
 * and the arrays they hand out are given back with TZ_COMPOS_ReleasePtr.
 */
#include "spreadbook/tabs/TZ_QryHold.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "deskwidgets/TZ_QComboBox.h"
#include "deskwidgets/record/TcTableView.h"
#include "include/SnapshotRecords.h"
#include "platform/baseutil/CTZCore_SearchAndSort.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/win32/CodePage.h"
#include "spreadbook/common/CombConstants.h"
#include "spreadbook/common/CombModule.h"
#include "spreadbook/common/TZ_QListView.h"
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QShowEvent>
#include <QSpacerItem>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <cstring>
#include <algorithm>

namespace comb {

namespace {

constexpr int kCodeColumn = 2;
// From this status upwards a source position gives no holdings and a target combination takes
// none: 3 still passes, 4 is refused.
constexpr int kClosingStatus = 4;
// Qt alignment flags as numbers: 0x80 is AlignVCenter, joined with 0x02 for AlignRight here and
// 0x04 for AlignHCenter below.
constexpr int kRight = 0x82;
constexpr int kCentre = 0x84;

QString idText(const char* text, std::size_t field)
{
    // strnlen stops at the field's size, so an id that fills its field without a terminator is not
    // read past its end.
    return QString::fromLatin1(text, int(strnlen(text, field)));
}

QByteArray codeOf(const char* row)
{
    // The code is the first field of PosHoldRecord, so the row's address is also the code's. The
    // QByteArray owns its bytes and outlives the model's rows, which refresh() relies on.
    return QByteArray(row, int(strnlen(row, sizeof(PosHoldRecord::code))));
}

} // namespace

TZ_QryHold::StoreCalls TZ_QryHold::StoreCalls::real()
{
    StoreCalls calls;
    calls.positions = &TZ_COMPOS_GetAllArbPosInfoByType_1;
    calls.position = &TZ_COMPOS_GetArbPosInfoByIdentify;
    calls.combinations = &TZ_COMPOS_GetAllComInfoByType_1;
    calls.holdings = &TZ_COMPOS_GetAllComTradeHoldInfo_1;
    calls.createCombination = &TZ_COMPOS_CreateCom;
    calls.setAccount = &TZ_COMPOS_SetComAccount;
    calls.transfer = &TZ_COMPOS_HoldTransfer;
    return calls;
}

TZ_QryHold::TZ_QryHold(QWidget* parent, StoreCalls calls) : CombQueryTab(parent), m_calls(std::move(calls))
{
    // Must come before initTable, which works on the view made here, and before the target box is
    // filled and connected.
    buildLayout();
    initTable();

    // the first entry is the first position in the manager's own order; the first press
    // refills the box sorted and without the current position
    if (m_calls.positions(ARB_POS_TYPE, 0, &m_firstPositions, &m_firstPositionCount) && m_firstPositions
        && m_firstPositionCount > 0) {
        m_cmbAdjustInPos->addItem(idText(m_firstPositions, sizeof(ArbPositionRecord::id)));
        m_cmbAdjustInPos->setCurrentIndex(0);
    }
    connect(m_cmbAdjustInPos, &TZ_QComboBox::clicked, this, [this] { refreshTargetBox(); });
    connect(m_btnAdjust, &QPushButton::clicked, this, [this] { transferHoldings(); });

    // Runs from construction on, also while the tab is hidden; timerEvent skips those ticks.
    m_refreshTimer.start(RefreshMs, this);
    GetTradeAccountInfo();
    GetMarketAccountInfo();
    m_accountTimer.start(500, this);
}

TZ_QryHold::~TZ_QryHold()
{
    // loadRecords can return early after a fetch without releasing the array, so one may still be
    // held here.
    TZ_COMPOS_ReleasePtr(&m_holdings, 1);
    TZ_COMPOS_ReleasePtr(&m_firstPositions, 1);
}

void TZ_QryHold::buildLayout()
{
    setObjectName("TZ_QryHold");
    setWindowTitle(QStringLiteral("TZ_QryHold"));
    resize(580, 295);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 1);
    m_view = new TcTableView(this);
    m_view->setObjectName("tableViewHold");
    layout->addWidget(m_view);

    // Made without a parent: the layout takes it over at the end, as setWidget takes over the
    // contents.
    auto* scroll = new QScrollArea;
    scroll->setObjectName("scrollArea");
    // A starting height, raised below if the row needs more: controls of 25 with margins of 3 and
    // 2 need at least 30, and a frame 1 pixel wide makes that 32.
    scroll->setFixedHeight(30);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* contents = new QWidget;
    contents->setObjectName("scrollAreaWidgetContents");
    contents->resize(578, 28);
    auto* strip = new QWidget(contents);
    strip->setObjectName("layoutWidget");
    strip->resize(345, 33);
    auto* outer = new QHBoxLayout(strip);
    outer->setObjectName("horizontalLayout_2");
    outer->setSpacing(30);
    outer->setContentsMargins(8, 3, 0, 2);
    auto* target = new QHBoxLayout;
    target->setObjectName("horizontalLayout");
    target->setSpacing(6);
    auto* label = new QLabel(QStringLiteral("划入头寸："));
    label->setObjectName("label");
    target->addWidget(label);
    m_cmbAdjustInPos = new TZ_QComboBox;
    m_cmbAdjustInPos->setObjectName("cmbAdjustInPos");
    m_cmbAdjustInPos->setMinimumSize(100, 25);
    m_cmbAdjustInPos->setView(new QListView(m_cmbAdjustInPos));
    target->addWidget(m_cmbAdjustInPos);
    outer->addLayout(target);
    m_btnAdjust = new QPushButton(QStringLiteral("划转"));
    m_btnAdjust->setObjectName("btnAdjust");
    m_btnAdjust->setMinimumSize(55, 25);
    outer->addWidget(m_btnAdjust);
    outer->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    scroll->setWidget(contents);
    // the row's buttons whole inside the area's frame
    scroll->setFixedHeight(std::max(scroll->height(), outer->minimumSize().height() + 2 * scroll->frameWidth()));
    layout->addWidget(scroll);
}

void TZ_QryHold::initTable()
{
    m_model = new TZ_QListView(m_view);
    m_view->setTcTableModel(m_model);
    m_model->setTableKind(TZ_QListView::KindHolding);
    // by code: the view sorts by code, so a new holding moves rows, and a tick must stay on
    // the stock it was given to
    m_model->setCheckCompareColumn(kCodeColumn);
    m_model->setTcItemSize(int(sizeof(PosHoldRecord)));
    // Offsets follow PosHoldRecord: the direction takes bytes 64 to 67, so the quantity starts at
    // 68. The previous close at 92 and the exchange at 152 have no column, but each row carries
    // them and transferItems reads the exchange.
    m_view->setTcColumnSet({
        {QString(), 30, kRight, 0, 0, Tc_Check},
        {QStringLiteral("序"), 30, kRight, 0, 0, Tc_RowNumber},
        {QStringLiteral("代码"), 100, kCentre, 0, 24, Tc_Code},
        {QStringLiteral("证券名称"), 100, kCentre, 24, 40, Tc_Name},
        {QStringLiteral("方向"), 80, kCentre, 64, 4, Tc_TradeType},
        {QStringLiteral("持股数量"), 100, kCentre, 68, 8, Tc_Int64},
        {QStringLiteral("成本价"), 100, kCentre, 76, 8, Tc_Price},
        {QStringLiteral("最新价"), 80, kCentre, 84, 8, Tc_Price},
        {QStringLiteral("市值"), 100, kRight, 100, 8, Tc_Double},
        {QStringLiteral("预估盈亏"), 100, kRight, 108, 8, Tc_Double},
        {QStringLiteral("业务类型"), 80, kRight, 116, 4, Tc_Int},
        {QStringLiteral("股东代码"), 130, kRight, 136, 16, Tc_Text},
        {QStringLiteral("合约帐号"), 130, kRight, 120, 16, Tc_Text},
    });
    m_view->sortByColumn(kCodeColumn, Qt::AscendingOrder);

    auto* menu = new QMenu(m_view);
    connect(menu->addAction(QStringLiteral("刷新")), &QAction::triggered, this, [this] { refresh(); });
    connect(menu->addAction(QStringLiteral("复制")), &QAction::triggered, this,
            [this] { m_view->copyAllDataToClipboard(QModelIndex(), QModelIndex()); });
    m_view->setContextMenu(menu);
}

QComboBox* TZ_QryHold::targetBox() const
{
    return m_cmbAdjustInPos;
}

void TZ_QryHold::setPosition(const char* positionId)
{
    // The old id is kept to tell a real change from a repeated call, which keeps the ticks.
    char previous[sizeof m_positionId];
    std::memcpy(previous, m_positionId, sizeof previous);
    // Zeroing the whole buffer ends the id after at most 63 characters and lets memcmp compare all
    // 64 bytes without leftovers of a longer id. The argument must not be the pointer that
    // positionId() returns, since its text would be gone before the copy.
    std::memset(m_positionId, 0, sizeof m_positionId);
    if (positionId && positionId[0] != '\0')
        std::memcpy(m_positionId, positionId, strnlen(positionId, sizeof m_positionId - 1));
    // ticks belong to the holdings of one position: another position starts unticked, or a
    // tick would carry over to the same code there and "划转" would move it
    if (std::memcmp(previous, m_positionId, sizeof previous) != 0)
        m_model->clearModelData();
    // The current position cannot be its own target, so a box still showing it is emptied.
    if (m_positionId[0] != '\0' && m_cmbAdjustInPos->currentText() == QString::fromLatin1(m_positionId))
        m_cmbAdjustInPos->clear();
    loadRecords();
}

void TZ_QryHold::refresh()
{
    // Ticks are saved as codes because the clear below drops the rows. A ticked code that is no
    // longer held after the reload is simply forgotten.
    QSet<QByteArray> tickedCodes;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->getItemChecked(row))
            tickedCodes.insert(codeOf(m_model->getItemData(row)));
    }
    m_model->clearModelData();
    loadRecords();
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_model->checkRow(row, tickedCodes.contains(codeOf(m_model->getItemData(row))));
}

void TZ_QryHold::onPositionDeleted(bool all, const char* positionId)
{
    // A null or empty id counts as all positions. Deleting a position other than the one shown
    // leaves the choice alone.
    if (all || !positionId || !positionId[0] || m_cmbAdjustInPos->currentText() == QString::fromLatin1(positionId))
        m_cmbAdjustInPos->clear();
}

PosHoldRecord TZ_QryHold::holdRecord(const ComTradeHoldInfo& holding, const CTZDCM_struStockMarketData* snapshots,
                                     int snapshotCount)
{
    PosHoldRecord row;
    // Zeroing first ends the texts, since each copy leaves at least the last byte alone, and keeps
    // both prices at 0 when no snapshot is accepted.
    std::memset(&row, 0, sizeof row);
    std::memcpy(row.code, holding.code, strnlen(holding.code, sizeof row.code - 1));
    // at most 23 bytes, cut on a character boundary
    win32::copyGbk(row.name, 24, holding.name, int(sizeof holding.name));
    row.direction = holding.direction;
    row.quantity = holding.quantity;
    row.costPrice = holding.costPrice;
    row.marketValue = holding.marketValue;
    row.profit = holding.profit;
    row.tradeType = holding.tradeType;
    std::memcpy(row.fundAccount, holding.fundAccount, strnlen(holding.fundAccount, sizeof row.fundAccount - 1));
    std::memcpy(row.holderId, holding.holderId, strnlen(holding.holderId, sizeof row.holderId - 1));
    row.exchange = holding.exchange;
    // Prices are taken from exactly one snapshot with the same code. With two cached, or one for
    // another code, the row keeps 0.
    if (snapshots && snapshotCount == 1 && std::strncmp(snapshots[0].code, row.code, sizeof row.code) == 0) {
        row.lastPrice = snapshots[0].last;
        row.preClose = snapshots[0].preClose;
    }
    return row;
}

void TZ_QryHold::loadRecords()
{
    if (m_positionId[0] == '\0') {
        m_model->clearModelData();
        return;
    }
    // Gives back an array left by an earlier load that returned early, before the fetch below
    // overwrites the pointer.
    TZ_COMPOS_ReleasePtr(&m_holdings, 1);
    m_holdingCount = 0;
    // A failed call and a position without holdings are treated alike: the table is emptied, and
    // its ticks go with it.
    if (!m_calls.holdings(ARB_POS_TYPE, std::string(m_positionId), &m_holdings, &m_holdingCount) || !m_holdings
        || m_holdingCount <= 0) {
        m_model->clearModelData();
        return;
    }
    std::vector<PosHoldRecord> rows;
    rows.reserve(std::size_t(m_holdingCount));
    for (int i = 0; i < m_holdingCount; ++i) {
        ComTradeHoldInfo holding;
        // The array is raw bytes with one record after another, so record i starts at i times the
        // record size. Copying it out avoids reading a struct through a char pointer.
        std::memcpy(&holding, m_holdings + std::size_t(i) * sizeof holding, sizeof holding);
        // the cache only: this tab asks for no snapshot
        GetMarketSnapShot(holding.code, CTZ_TradeManager::TradeExchangeToMarketExchange(holding.exchange));
        // Built right after the lookup for this holding, because the next pass looks up another
        // code in the same members.
        rows.push_back(holdRecord(holding, m_pSnapShot ? snapshots() : nullptr, m_nSnapShotCount));
    }
    // The rows hold copies, so the array is no longer needed.
    TZ_COMPOS_ReleasePtr(&m_holdings, 1);
    m_holdingCount = 0;
    // The model is not cleared first, unlike in refresh(): its old rows let it carry the ticks
    // over by code.
    m_model->setByteData(reinterpret_cast<const char*>(rows.data()), int(rows.size()));
    update();
}

void TZ_QryHold::refreshTargetBox()
{
    // Read before the clear, which would lose the user's choice.
    const QString kept = m_cmbAdjustInPos->currentText();
    m_cmbAdjustInPos->clear();
    char* records = nullptr;
    int count = 0;
    if (m_calls.positions(ARB_POS_TYPE, 0, &records, &count) && records && count > 0) {
        CombModule::sorter().TZ_qSort(records, count, int(sizeof(ArbPositionRecord)), 14, 0, 0);
        const QString current = QString::fromLatin1(m_positionId);
        for (int i = 0; i < count; ++i) {
            const QString id = idText(records + std::size_t(i) * sizeof(ArbPositionRecord), sizeof(ArbPositionRecord::id));
            // The current position is left out because holdings cannot move into the position they
            // are in.
            if (id != current)
                m_cmbAdjustInPos->addItem(id);
        }
        // If the kept position is gone, findText gives -1 and the box shows no choice, so a
        // transfer then asks for a target.
        if (!kept.isEmpty())
            m_cmbAdjustInPos->setCurrentIndex(m_cmbAdjustInPos->findText(kept));
    }
    TZ_COMPOS_ReleasePtr(&records, 1);
}

void TZ_QryHold::notify(const QString& text, int width)
{
    OnMessageBoxWnd(this, QStringLiteral("提示"), text, QSize(width, 150), QRect(25, 0, 25, 0), QColor(240, 240, 240));
}

// The first combination of a position and its status; false when it has none.
bool TZ_QryHold::firstCombination(const std::string& positionId, std::string& comId, int* status)
{
    char* records = nullptr;
    int count = 0;
    // Success alone is not enough: the array must exist and hold a record before the first one is
    // read.
    const bool found = m_calls.combinations(ARB_POS_TYPE, positionId, 1, &records, &count) && records && count >= 1;
    if (found) {
        ComInfoRecord record;
        std::memcpy(&record, records, sizeof record);
        comId.assign(record.id, strnlen(record.id, sizeof record.id));
        // Optional, because transferHoldings judges the source by its position's status and passes
        // null here.
        if (status)
            *status = record.status;
    }
    // Reached whether or not a combination was found, so the array is given back either way.
    TZ_COMPOS_ReleasePtr(&records, 1);
    return found;
}

// The target's first combination; one is made with the current fund account when it has none.
bool TZ_QryHold::targetCombination(const std::string& targetId, std::string& comId)
{
    int status = 0;
    if (firstCombination(targetId, comId, &status)) {
        if (status >= kClosingStatus) {
            notify(QStringLiteral("开始平仓的头寸不可以调入委托！"), 280);
            return false;
        }
        return true;
    }
    // The new combination's id comes back in comId, which the account call below and later the
    // transfer need.
    if (!m_calls.createCombination(ARB_POS_TYPE, targetId, 1, comId, std::string())) {
        notify(QStringLiteral("创建目的头寸组合失败！"));
        return false;
    }
    if (!m_calls.setAccount(ARB_POS_TYPE, targetId, comId, currentAccountEntry())) {
        notify(QStringLiteral("设置账户信息失败！"));
        return false;
    }
    return true;
}

// One code-and-market item per ticked row of a copy of the table.
bool TZ_QryHold::transferItems(std::vector<ComCancelItem>& items, QStringList& named)
{
    QByteArray rows;
    m_model->getListData(rows);
    // Whole records in the copy: 468 bytes at 156 each are 3 rows.
    const int count = rows.size() / int(sizeof(PosHoldRecord));
    if (count <= 0) {
        notify(QStringLiteral("当前无可划转数据！"));
        return false;
    }
    // Data comes from the copy and ticks from the model under the same row number, so the loop
    // stays within both.
    for (int row = 0; row < count && row < m_model->rowCount(); ++row) {
        if (!m_model->getItemChecked(row))
            continue;
        PosHoldRecord record;
        std::memcpy(&record, rows.constData() + std::size_t(row) * sizeof record, sizeof record);
        ComCancelItem item;
        // Zeroing ends the code and leaves no random bytes in fields not set here.
        std::memset(&item, 0, sizeof item);
        std::memcpy(item.code, record.code, strnlen(record.code, sizeof item.code - 1));
        item.market = CTZ_TradeManager::TradeExchangeToMarketExchange(record.exchange);
        // the holding of one component: a code held in both directions moves only this one
        item.direction = record.direction;
        items.push_back(item);
        const std::int64_t quantity = record.quantity;
        // The code and the name fill %1 and %2 together, then the quantity takes the remaining %3.
        // The name is stored as GBK, hence the conversion.
        named << QStringLiteral("%1 %2 %3股")
                     .arg(QString::fromLatin1(item.code),
                          win32::fromGbk(record.name, int(strnlen(record.name, sizeof record.name))))
                     .arg(quantity);
    }
    // Rows exist but none is ticked, which gets a different message from the empty table above.
    if (items.empty()) {
        notify(QStringLiteral("没有可划转的数据！"));
        return false;
    }
    return true;
}

bool TZ_QryHold::confirmTransfer(const QString& targetId, const QStringList& named)
{
    // the holdings that move, by code and quantity: what the question is about
    constexpr int kShown = 8;
    QString moving;
    // The box text is HTML, so names are escaped before they are joined in.
    for (int i = 0; i < named.size() && i < kShown; ++i)
        moving += QStringLiteral("<br>划转：") + named[i].toHtmlEscaped();
    if (named.size() > kShown)
        moving += QStringLiteral("<br>……共%1只").arg(named.size());
    const QString text = QStringLiteral("<p style='line-height:120%'>") + QStringLiteral("<br>当前头寸：")
                         + QString::fromLatin1(m_positionId).toHtmlEscaped() + QStringLiteral("<br>划入头寸：")
                         + targetId.toHtmlEscaped() + moving + QStringLiteral("</p>");
    // Counts the lines added to the text, to size the box: 3 holdings give 3 lines and a height of
    // 226, 10 give 8 plus the total line and a height of 358.
    const int lines = std::min(int(named.size()), kShown) + (named.size() > kShown ? 1 : 0);
    TZQBiz_MessageBoxDlg box(this);
    box.SetWndSize(lines > 0 ? 320 : 280, 160 + 22 * lines);
    box.SetShowLabelPadding(0, 0, 0, 50);
    box.ShowMessage(text, QStringLiteral("划转"), TZQBiz_MessageBoxDlg::TanKind, 1);
    // Runs an event loop, so the refresh timer can reload the table while the question is open.
    // The items to move were copied before and do not change with it.
    return box.exec() == QDialog::Accepted;
}

void TZ_QryHold::transferHoldings()
{
    if (m_positionId[0] == '\0')
        return;
    const std::string sourceId(m_positionId);
    ArbPositionRecord source;
    // The store call writes the record through a plain char pointer, so it starts out zeroed.
    std::memset(&source, 0, sizeof source);
    if (!m_calls.position(ARB_POS_TYPE, sourceId, reinterpret_cast<char*>(&source))) {
        notify(QStringLiteral("获取头寸信息失败！"));
        return;
    }
    if (source.status >= kClosingStatus) {
        notify(QStringLiteral("开始平仓后品种不可以调出委托！"), 280);
        return;
    }
    std::string sourceComId;
    if (!firstCombination(sourceId, sourceComId, nullptr)) {
        notify(QStringLiteral("获取源组合信息失败！"));
        return;
    }
    const QString target = m_cmbAdjustInPos->currentText();
    if (target.isEmpty()) {
        notify(QStringLiteral("请选择划入头寸！"));
        return;
    }
    // Compared once more at the moment of use, although refreshTargetBox and setPosition already
    // keep the current position out of the box.
    if (target == QString::fromLatin1(m_positionId)) {
        notify(QStringLiteral("请选择非当前头寸调入！"));
        return;
    }
    std::vector<ComCancelItem> items;
    QStringList named;
    // Comes before targetCombination, so a press with nothing ticked creates no combination in the
    // target.
    if (!transferItems(items, named))
        return;
    // Reverses the Latin-1 reading in idText, so the store gets back the same bytes it gave as the
    // id.
    const std::string targetId = target.toLatin1().toStdString();
    std::string targetComId;
    if (!targetCombination(targetId, targetComId))
        return;
    if (!confirmTransfer(target, named))
        return;
    // On failure the ticks stay, so the same selection can be tried again.
    if (!m_calls.transfer(ARB_POS_TYPE, sourceId, sourceComId, targetId, targetComId, items)) {
        notify(QStringLiteral("划入头寸失败！"));
        return;
    }
    // Unticked before the reload, because the model would otherwise carry the ticks over to codes
    // that are still listed.
    m_model->checkAllRow(false);
    loadRecords();
}

void TZ_QryHold::showEvent(QShowEvent* event)
{
    CombQueryTab::showEvent(event);
    // The timer skips a hidden tab, so the rows may be old by now.
    loadRecords();
}

void TZ_QryHold::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_refreshTimer.timerId()) {
        // m_busy drops a tick that arrives while a load started by an earlier tick is still
        // running.
        if (!isVisible() || m_busy)
            return;
        m_busy = true;
        loadRecords();
        m_busy = false;
    } else if (event->timerId() == m_accountTimer.timerId()) {
        GetMarketAccountInfo();
        // Asks again every 500 ms until the account list, its count and a server id are all
        // present, then stops for good.
        if (m_pMarketAccountInfo && m_nMarketAccountInfoCount > 0 && m_nMarketServerId > 0)
            m_accountTimer.stop();
    } else {
        // Timers other than the two started here belong to the base class.
        CombQueryTab::timerEvent(event);
    }
}

} // namespace comb
