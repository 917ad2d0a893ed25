/*
 * Shows the stock fills in a table that a code box and a type box narrow down. Requests carry this
 * window's handle, and the answer comes back as a native message: nativeEvent accepts it, has the
 * list fetched and calls applyFilter, which copies the matching records into shownRows and hands
 * them to the table. While no trade server is known, a timer repeats the request.
 */
#include "equitydesk/query/CTZStk_BusinessQuery.h"

#include "equitydesk/EquityDeskValues.h"

#include "ui_CTZStk_BusinessQuery.h"

#include "deskwidgets/record/TcColumnSetItem.h"
#include "equitydesk/TZ_QListView.h"
#include "equitydesk/query/QueryViewSupport.h"
#include "include/AnswerHead.h"
#include "platform/win32/WindowMessages.h"
#include <QAction>
#include <QMenu>

namespace {

constexpr int kAccountRetryMs = 1000;
// The fills request asks for every fill of the day, cancellation fills included.
constexpr char kAllFills = '1';

using Q = QueryViewSupport;

// Each row gives title, width, alignment, then byte offset and size of the field in the fill
// record, and how to show it. "委托数量" reads 8 bytes at 424 and "委托价格" the next 8 at 432, so a
// change to the record layout must be carried over here. The row number reads no field.
const Q::Column kColumns[] = {
    {"序号", 50, Q::kRight, 0, 0, Tc_RowNumber},
    {"时间", 90, Q::kCentre, 420, 4, Tc_Time},
    {"类别", 90, Q::kCentre, 408, 4, Tc_TradeType},
    {"合同号", 90, Q::kCentre, 206, 24, Tc_Text},
    {"代码", 90, Q::kCentre, 92, 24, Tc_Code},
    {"证券名称", 90, Q::kCentre, 116, 40, Tc_Name},
    {"成交状态", 90, Q::kCentre, 407, 1, Tc_BusinessStatus},
    {"委托数量", 90, Q::kRight, 424, 8, Tc_Int64},
    {"委托价格", 90, Q::kRight, 432, 8, Tc_Price},
    {"成交数量", 90, Q::kRight, 440, 8, Tc_Int64},
    {"成交价格", 90, Q::kRight, 448, 8, Tc_Price},
    {"撤单数量", 90, Q::kRight, 456, 8, Tc_Int64},
    {"成交号", 90, Q::kRight, 382, 24, Tc_Text},
    {"市场", 90, Q::kRight, 40, 4, Tc_Exchange},
    {"日期", 100, Q::kRight, 416, 4, Tc_Date},
    {"股东代码", 120, Q::kRight, 44, 16, Tc_Text},
    {"申报号", 90, Q::kRight, 230, 16, Tc_Text},
};

} // namespace

CTZStk_BusinessQuery::CTZStk_BusinessQuery(QWidget* parent)
    : QWidget(parent), ui(new Ui::CTZStk_BusinessQuery)
{
    // Runs before the connects, so signals raised while the form is being filled don't reach
    // applyFilter.
    ui->setupUi(this);
    initTable();
    connect(ui->filterCodeEdit, &QLineEdit::textChanged, this, &CTZStk_BusinessQuery::applyFilter);
    connect(ui->filterTypeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTZStk_BusinessQuery::applyFilter);
    accountTimer.setParent(this);
    accountTimer.setObjectName(QStringLiteral("accountTimer"));
    accountTimer.setInterval(kAccountRetryMs);
    connect(&accountTimer, &QTimer::timeout, this, &CTZStk_BusinessQuery::onAccountTick);

    // Without an account the first request is left to onAccountTick, one interval later.
    if (GetTradeAccountInfo() != 0)
        ReqBusinessData(win32::handleOf(this), 0, kAllFills);
    else
        accountTimer.start();
}

CTZStk_BusinessQuery::~CTZStk_BusinessQuery()
{
    delete ui;
}

void CTZStk_BusinessQuery::initTable()
{
    auto* model = new TZ_QListView(ui->tableView);
    ui->tableView->setTcTableModel(model);
    model->setViewKind(TZ_QListView::KIND_FILLS);
    model->setCheckCompareColumn(0);
    model->setTcItemSize(kRowSize);
    ui->tableView->setTcColumnSet(Q::columnSet("CTZStk_BusinessQuery", kColumns));
    // The index counts in kColumns, so it must change if a column is put in front of "时间".
    ui->tableView->sortByColumn(1, Qt::AscendingOrder);   // by "时间"
    layoutKeeper.keep(ui->tableView, QStringLiteral("BusinessQuery"));

    auto* menu = new QMenu(ui->tableView);
    connect(menu->addAction(tr("刷新")), &QAction::triggered, this, &CTZStk_BusinessQuery::refresh);
    connect(menu->addAction(tr("复制")), &QAction::triggered, this, &CTZStk_BusinessQuery::copyToClipboard);
    ui->tableView->setContextMenu(menu);
}

TZ_QListView* CTZStk_BusinessQuery::listModel() const
{
    return qobject_cast<TZ_QListView*>(ui->tableView->getTcTableModel());
}

// TRADE_FUNC_STOCK_FILLS takes the refresh request; any other id, such as the 0 passed by
// showEvent and the timer, takes the plain query.
void CTZStk_BusinessQuery::askForList(int functionId)
{
    Q::askWithAccount(*this, [&] {
        if (functionId == TRADE_FUNC_STOCK_FILLS)
            ReFreshReqData(win32::handleOf(this), functionId);
        else
            ReqBusinessData(win32::handleOf(this), 0, kAllFills);
    });
}

void CTZStk_BusinessQuery::onAccountTick()
{
    if (m_nTradeServerId == -1)
        askForList(0);
    // Tested again because the id may have been set during the request just made; the timer then
    // stops in the same tick, otherwise it keeps running.
    if (m_nTradeServerId != -1)
        accountTimer.stop();
}

void CTZStk_BusinessQuery::showEvent(QShowEvent* event)
{
    askForList(0);
    QWidget::showEvent(event);
}

// Every trade answer is consumed, even one that is dropped here. The tests run left to right, so
// GetBusinessData is not called for a failed answer, another function's answer or a hidden tab,
// and the rows shown before stay.
bool CTZStk_BusinessQuery::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    AnswerHead head;
    bool hasHead = false;
    if (!Q::readTradeAnswer(eventType, message, head, hasHead))
        return QWidget::nativeEvent(eventType, message, result);
    // a hidden tab drops the list; showing it asks again
    if (hasHead && head.id == TRADE_FUNC_STOCK_FILLS && head.result == 0 && isVisible()
        && equitydesk::answerFetched(GetBusinessData(false), head))
        applyFilter();
    return true;
}

// Runs on each filter change as well as on new data, and works from the list already fetched
// without asking the server. With no list or a count of zero the table becomes empty.
void CTZStk_BusinessQuery::applyFilter()
{
    shownRows.clear();
    const QString filterCode = ui->filterCodeEdit->text();
    const int typeIndex = ui->filterTypeBox->currentIndex();
    for (int i = 0; m_pBusinessData && i < m_nBusinessDataCount; ++i) {
        const StockFillRecord& fill = m_pBusinessData[i];
        if (Q::keeps(fill.code, sizeof fill.code, fill.exchange, fill.tradeType, filterCode, typeIndex))
            shownRows.push_back(fill);
    }
    Q::showRecords(ui->tableView, shownRows.data(), int(shownRows.size()));
}

void CTZStk_BusinessQuery::refresh()
{
    if (TZ_QListView* model = listModel())
        model->clearModelData();
    // Puts the last filtered rows back after the clearing, so the table isn't blank until the
    // answer to the request below replaces them.
    Q::showRecords(ui->tableView, shownRows.data(), int(shownRows.size()));
    askForList(TRADE_FUNC_STOCK_FILLS);
}

void CTZStk_BusinessQuery::copyToClipboard()
{
    ui->tableView->copyAllDataToClipboard(QModelIndex(), QModelIndex());
}
