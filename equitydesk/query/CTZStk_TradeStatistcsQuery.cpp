/*
 * Drives a request-and-answer cycle: executeStatistics and refresh set refreshPending and send a
 * request, and nativeEvent takes the answer, adds its securities to the snapshot request list and
 * computes if a request is still pending. The sums are made by TradeStatisticsBook, which is
 * handed the fills, the cached snapshots and the ETF codes; the table and the totals are then
 * drawn from it. Fills, request list and snapshots sit in members inherited from the trade and
 * market bases, so each step relies on the fetch made before it.
 */
#include "equitydesk/query/CTZStk_TradeStatistcsQuery.h"

#include "equitydesk/EquityDeskValues.h"

#include "ui_CTZStk_TradeStatistcsQuery.h"

#include "deskwidgets/record/TcColumnSetItem.h"
#include "equitydesk/TZ_QListView.h"
#include "equitydesk/query/QueryViewSupport.h"
#include "include/AnswerHead.h"
#include "include/ETFRecords.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QAction>
#include <QMenu>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kAllFills = '1';
constexpr std::size_t kStartBuckets = 8;
// Totals closer to 0 than this show black.
constexpr double kProfitZero = 0.0000005;

using Q = QueryViewSupport;

// The two numbers after the alignment are byte offset and size within one record of kRowSize
// bytes, so they must follow the layout of TradeStatisticsRow: the last column reads bytes 136 to
// 143 of 160.
const Q::Column kColumns[] = {
    {"序号", 50, Q::kRight, 0, 0, Tc_RowNumber},
    {"类别", 90, Q::kCentre, 68, 4, Tc_TradeType},
    {"代码", 90, Q::kCentre, 0, 24, Tc_Code},
    {"证券名称", 90, Q::kCentre, 24, 40, Tc_Name},
    {"撤单数量", 90, Q::kRight, 96, 8, Tc_Int64},
    {"成交数量", 90, Q::kRight, 104, 8, Tc_Int64},
    {"成交均价", 90, Q::kRight, 112, 8, Tc_Price},
    {"成交总额", 90, Q::kRight, 120, 8, Tc_Amount},
    {"成交盈亏", 90, Q::kRight, 136, 8, Tc_Change},
};

} // namespace

CTZStk_TradeStatistcsQuery::CTZStk_TradeStatistcsQuery(QWidget* parent)
    : QWidget(parent), ui(new Ui::CTZStk_TradeStatistcsQuery)
{
    quotedCodes.max_load_factor(1.0f);
    quotedCodes.rehash(kStartBuckets);
    ui->setupUi(this);
    initTable();
    GetTradeAccountInfo();
    GetMarketAccountInfo();
    connect(ui->pushButtonExeCuteStatistics, &QPushButton::clicked, this,
            &CTZStk_TradeStatistcsQuery::executeStatistics);
}

CTZStk_TradeStatistcsQuery::~CTZStk_TradeStatistcsQuery()
{
    // Base destructors run after this body, so the inherited pointer and counts are reset to leave
    // them no freed array to see.
    delete[] m_pReqList;
    m_pReqList = nullptr;
    m_nReqListCount = 0;
    m_nReqListCapacity = 0;
    // Frees only the holder of the widget pointers; the table is a child of this widget and goes
    // in the QWidget destructor, after layoutKeeper has been destroyed.
    delete ui;
}

void CTZStk_TradeStatistcsQuery::initTable()
{
    auto* model = new TZ_QListView(ui->tableView);
    ui->tableView->setTcTableModel(model);
    model->setViewKind(TZ_QListView::KIND_STATISTICS);
    model->setCheckCompareColumn(1);
    model->setTcItemSize(kRowSize);
    ui->tableView->setTcColumnSet(Q::columnSet("CTZStk_TradeStatistcsQuery", kColumns));
    ui->tableView->sortByColumn(0, Qt::AscendingOrder);
    layoutKeeper.keep(ui->tableView, QStringLiteral("TradeStatistics"));

    auto* menu = new QMenu(ui->tableView);
    connect(menu->addAction(tr("刷新")), &QAction::triggered, this, &CTZStk_TradeStatistcsQuery::refresh);
    connect(menu->addAction(tr("复制")), &QAction::triggered, this, &CTZStk_TradeStatistcsQuery::copyToClipboard);
    ui->tableView->setContextMenu(menu);
}

TZ_QListView* CTZStk_TradeStatistcsQuery::listModel() const
{
    return qobject_cast<TZ_QListView*>(ui->tableView->getTcTableModel());
}

void CTZStk_TradeStatistcsQuery::showEvent(QShowEvent* event)
{
    // Without an account nothing is sent and refreshPending keeps its value; the next showing
    // tries again.
    Q::askWithAccount(*this, [this] { executeStatistics(); });
    QWidget::showEvent(event);
}

void CTZStk_TradeStatistcsQuery::executeStatistics()
{
    // Set before the request goes out, so that the flag already stands when the answer arrives;
    // answers that come while it is false only extend the quote codes.
    refreshPending = true;
    ReqBusinessData(win32::handleOf(this), 0, kAllFills);
}

void CTZStk_TradeStatistcsQuery::refresh()
{
    refreshPending = true;
    ReFreshReqData(win32::handleOf(this), TRADE_FUNC_STOCK_FILLS);
}

void CTZStk_TradeStatistcsQuery::copyToClipboard()
{
    ui->tableView->copyAllDataToClipboard(QModelIndex(), QModelIndex());
}

// Every trade answer message is consumed here, including those that are ignored because of their
// result, function id or a hidden tab; all other messages go on to QWidget.
bool CTZStk_TradeStatistcsQuery::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    AnswerHead head;
    bool hasHead = false;
    if (!Q::readTradeAnswer(eventType, message, head, hasHead))
        return QWidget::nativeEvent(eventType, message, result);
    // a hidden tab ignores the answer and stays pending for the next one
    if (hasHead && head.result == 0 && head.id == TRADE_FUNC_STOCK_FILLS && isVisible()
        && equitydesk::answerFetched(GetBusinessData(false), head)) {
        // Runs on each accepted answer, pending or not, and before the computation, so that new
        // securities are requested as early as possible.
        collectQuoteCodes();
        if (refreshPending) {
            computeStatistics();
            refreshPending = false;
        }
    }
    return true;
}

void CTZStk_TradeStatistcsQuery::collectQuoteCodes()
{
    // With no market server the codes are not even remembered: once in the set they would no
    // longer count as added, and their request would not be triggered when the server appears.
    if (!m_pBusinessData || m_nBusinessDataCount <= 0 || m_nMarketServerId == -1)
        return;
    bool added = false;
    for (int i = 0; i < m_nBusinessDataCount; ++i) {
        const StockFillRecord& fill = m_pBusinessData[i];
        // strnlen bounds the read for a code that fills its field without a terminator. Code
        // 600000 on exchange 1 gives the key "600000_1".
        std::string key(fill.code, strnlen(fill.code, sizeof fill.code));
        key += '_';
        key += std::to_string(fill.exchange);
        added |= quotedCodes.insert(std::move(key)).second;
    }
    // A request is sent only when this answer brought a security not seen before; it then covers
    // the whole set, not just the new ones.
    if (!added || quotedCodes.empty())
        return;
    const int needed = int(quotedCodes.size());
    // The array only grows, and its old contents need no copying because the list is rebuilt from
    // the set below.
    if (m_nReqListCapacity < needed) {
        delete[] m_pReqList;
        m_pReqList = new STTZ_SecurityCode[static_cast<std::size_t>(needed)];
        m_nReqListCapacity = needed;
    }
    // Zeroing first supplies the terminator for the codes copied below, which take at most one
    // byte less than their field.
    std::memset(m_pReqList, 0, sizeof(STTZ_SecurityCode) * static_cast<std::size_t>(m_nReqListCapacity));
    int count = 0;
    for (const std::string& key : quotedCodes) {
        const std::size_t separator = key.find('_');
        if (separator == std::string::npos)
            continue;
        STTZ_SecurityCode& entry = m_pReqList[count++];
        std::memcpy(entry.code, key.data(), std::min(separator, sizeof entry.code - 1));
        // For "600000_1" the separator is at 6, so the number is read from position 7; the trade
        // side's exchange number is then mapped to the market side's.
        entry.market = CTZ_TradeManager::TradeExchangeToMarketExchange(std::atoi(key.c_str() + separator + 1));
    }
    m_nReqListCount = count;
    // the answers are not awaited: the next computation reads what has been cached by then
    if (count > 0)
        ReqMarketSnapShot(win32::handleOf(this));
}

// Gathers both codes of each ETF into one set, which is empty when no market server is known or
// the list call fails.
TradeStatisticsBook::FundCodes CTZStk_TradeStatistcsQuery::fundCodes() const
{
    TradeStatisticsBook::FundCodes codes;
    if (m_nMarketServerId == -1)
        return codes;
    char* heads = nullptr;
    int count = 0;
    if (TZ_DCMarketAllETFInfo(m_nMarketServerId, heads, count, 0) == 0) {
        for (int i = 0; heads && i < count; ++i) {
            // The list arrives as a plain char block, so each head is copied out instead of being
            // read through a cast pointer that might be misaligned.
            CTZMD_struETFRedemptionHead head;
            std::memcpy(&head, heads + std::size_t(i) * sizeof head, sizeof head);
            codes.emplace(head.code, strnlen(head.code, sizeof head.code));
            codes.emplace(head.redemptionCode, strnlen(head.redemptionCode, sizeof head.redemptionCode));
        }
    }
    void* block = heads;
    TZ_MarketReleaseData(block, true);
    // A head with a blank code field adds an empty string, which is no security and must not match
    // one.
    codes.erase(std::string());
    return codes;
}

void CTZStk_TradeStatistcsQuery::computeStatistics()
{
    rows.clear();
    if (!m_pBusinessData || m_nBusinessDataCount < 1) {
        redrawTable();
        return;
    }
    // only the per-category statistics exist; an entry the user typed into the box counts nothing
    if (ui->comboBoxCountType->currentIndex() != 0) {
        statistics.clear();
        showTotals(0, 0.0, 0.0);
        redrawTable();
        return;
    }
    // the snapshots of the request list as cached now; none (or a block of another record
    // size) leaves every latest price 0
    const bool haveShots = GetMarketSnapShot() > 0 && m_pSnapShot
        && m_nSnapShotSize == int(sizeof(CTZDCM_struStockMarketData));
    // Without usable snapshots the book gets a null pointer together with a count of 0, so the two
    // always agree.
    statistics.compute(m_pBusinessData, m_nBusinessDataCount, haveShots ? snapshots() : nullptr,
                       haveShots ? m_nSnapShotCount : 0, fundCodes());
    showTotals(statistics.tradedSecurities(), statistics.totalAmount(), statistics.totalProfit());
    redrawTable();
}

void CTZStk_TradeStatistcsQuery::showTotals(int tradedCount, double totalAmount, double totalProfit)
{
    ui->label_tradesNumberValue->setText(QString::number(tradedCount));
    ui->label_TradeTotalValue->setText(QString::number(totalAmount, 'f', 2));
    ui->label_TotalProfiLossValue->setText(QString::number(totalProfit, 'f', 2));
    ui->label_TotalProfiLossValue->setStyleSheet(profitStyleSheet(totalProfit));
}

QString CTZStk_TradeStatistcsQuery::profitStyleSheet(double totalProfit)
{
    if (totalProfit > kProfitZero)
        return QStringLiteral("color:rgb(255,0,0);");
    if (totalProfit < -kProfitZero)
        return QStringLiteral("color:rgb(0,128,0);");
    return QStringLiteral("color:rgb(0,0,0);");
}

// The book is the table's only source: rows is replaced by whatever the book holds after its last
// compute or clear.
void CTZStk_TradeStatistcsQuery::redrawTable()
{
    rows = statistics.rowList();
    Q::showRecords(ui->tableView, rows.data(), int(rows.size()));
}
