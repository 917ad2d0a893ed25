/*
 * Shows the day's orders in a table and cancels one of them on request. Requests carry this
 * widget's window handle, and the answers come back as window messages to nativeEvent, which
 * fetches the data into the inherited arrays. applyFilter copies the matching orders into
 * shownRows and hands those to the table, so a change of filter needs no new request. A
 * cancellation starts from a table row, is matched against a separately fetched list of
 * cancellable orders, and is logged once when sent and again when answered.
 */
#include "equitydesk/query/CTZStk_EntrustQuery.h"

#include "ui_CTZStk_EntrustQuery.h"

#include "deskwidgets/record/TcColumnSetItem.h"
#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/TZ_QListView.h"
#include "equitydesk/query/QueryViewSupport.h"
#include "include/AnswerHead.h"
#include "platform/tradehub/CTZ_LogManager.h"
#include "platform/win32/WindowMessages.h"
#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <cstring>

namespace {

// The pause between two attempts to find the trading account while none is known.
constexpr int kAccountRetryMs = 1000;

using Q = QueryViewSupport;

// The two numbers before the cell kind are the byte offset and size of the value in
// CTZStockAnsFun0304: the code starts at 92 and takes 24 bytes, so the name starts at 116. A
// change to that record's layout has to be followed here and in kRowSize.
const Q::Column kColumns[] = {
    {"序号", 50, Q::kRight, 0, 0, Tc_RowNumber},
    {"时间", 90, Q::kCentre, 396, 4, Tc_Time},
    {"类别", 90, Q::kCentre, 384, 4, Tc_TradeType},
    {"审单状态", 90, Q::kCentre, 580, 4, Tc_ReportType},
    {"合同号", 90, Q::kCentre, 206, 24, Tc_Text},
    {"代码", 90, Q::kCentre, 92, 24, Tc_Code},
    {"证券名称", 90, Q::kCentre, 116, 40, Tc_Name},
    {"委托状态", 90, Q::kCentre, 383, 1, Tc_EntrustStatus},
    {"委托数量", 90, Q::kRight, 400, 8, Tc_Int64},
    {"价格类型", 135, Q::kRight, 388, 4, Tc_PriceType},
    {"委托价格", 90, Q::kRight, 408, 8, Tc_Price},
    {"成交数量", 90, Q::kRight, 416, 8, Tc_Int64},
    {"成交价格", 90, Q::kRight, 424, 8, Tc_Price},
    {"撤单数量", 90, Q::kRight, 432, 8, Tc_Int64},
    {"市场", 90, Q::kRight, 40, 4, Tc_Exchange},
    {"股东代码", 90, Q::kRight, 44, 16, Tc_Text},
    {"日期", 90, Q::kRight, 392, 4, Tc_Date},
};

} // namespace

CTZStk_EntrustQuery::CTZStk_EntrustQuery(QWidget* parent)
    : QWidget(parent), ui(new Ui::CTZStk_EntrustQuery)
{
    ui->setupUi(this);
    initTable();
    connect(ui->tableView, &QAbstractItemView::doubleClicked, this, &CTZStk_EntrustQuery::onTableDoubleClicked);
    connect(ui->filterCodeEdit, &QLineEdit::textChanged, this, &CTZStk_EntrustQuery::applyFilter);
    connect(ui->filterTypeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTZStk_EntrustQuery::applyFilter);
    accountTimer.setParent(this);
    accountTimer.setObjectName(QStringLiteral("accountTimer"));
    accountTimer.setInterval(kAccountRetryMs);
    connect(&accountTimer, &QTimer::timeout, this, &CTZStk_EntrustQuery::onAccountTick);

    // Without an account nothing can be asked yet; the timer then repeats the attempt until
    // onAccountTick sees one.
    if (GetTradeAccountInfo() != 0)
        ReqEntrustData(win32::handleOf(this), 0, '0');
    else
        accountTimer.start();
}

CTZStk_EntrustQuery::~CTZStk_EntrustQuery()
{
    // This frees only the generated struct of pointers. The widgets are children of this one and
    // go in the QWidget destructor, after the members, so the layout keeper still finds its table.
    delete ui;
}

void CTZStk_EntrustQuery::initTable()
{
    // Despite its name TZ_QListView is the model of the table, not a view.
    auto* model = new TZ_QListView(ui->tableView);
    ui->tableView->setTcTableModel(model);
    model->setViewKind(TZ_QListView::KIND_ORDERS);
    model->setCheckCompareColumn(0);
    model->setTcItemSize(kRowSize);
    ui->tableView->setTcColumnSet(Q::columnSet("CTZStk_EntrustQuery", kColumns));
    layoutKeeper.keep(ui->tableView, QStringLiteral("EntrustQuery"));
    // the row numbers keep the order in which the trading core listed the orders
    ui->tableView->sortByColumn(0, Qt::AscendingOrder);

    auto* menu = new QMenu(ui->tableView);
    connect(menu->addAction(tr("撤单")), &QAction::triggered, this, &CTZStk_EntrustQuery::cancelCurrent);
    connect(menu->addAction(tr("刷新")), &QAction::triggered, this, &CTZStk_EntrustQuery::refresh);
    connect(menu->addAction(tr("复制")), &QAction::triggered, this, &CTZStk_EntrustQuery::copyToClipboard);
    ui->tableView->setContextMenu(menu);
}

TZ_QListView* CTZStk_EntrustQuery::listModel() const
{
    return qobject_cast<TZ_QListView*>(ui->tableView->getTcTableModel());
}

void CTZStk_EntrustQuery::askForList(int functionId)
{
    // The lambda holds functionId by reference, so it must not be kept beyond this call.
    Q::askWithAccount(*this, [&] {
        if (functionId == TRADE_FUNC_STOCK_ORDERS)
            ReFreshReqData(win32::handleOf(this), functionId);
        else
            ReqEntrustData(win32::handleOf(this), 0, '0');
    });
}

void CTZStk_EntrustQuery::onAccountTick()
{
    // The two tests are separate because askForList may find the account in this very tick, which
    // then also stops the timer. If showEvent found it earlier, the tick only stops the timer and
    // sends no second request.
    if (m_nTradeServerId == -1)
        askForList(0);
    if (m_nTradeServerId != -1)
        accountTimer.stop();
}

void CTZStk_EntrustQuery::showEvent(QShowEvent* event)
{
    askForList(0);
    QWidget::showEvent(event);
}

bool CTZStk_EntrustQuery::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    AnswerHead head;
    bool hasHead = false;
    // There are three outcomes: other messages go on to Qt, a trade answer without a head is
    // swallowed, and one with a head is dispatched by its function id.
    if (!Q::readTradeAnswer(eventType, message, head, hasHead))
        return QWidget::nativeEvent(eventType, message, result);
    if (!hasHead)
        return true;
    // Neither the result nor the visibility is tested here, unlike for the list below, so a failed
    // cancellation or one answered while the tab is hidden can still reach the log.
    if (head.id == TRADE_FUNC_STOCK_CANCEL) {
        if (equitydesk::answerFetched(GetEntrustCancelAns(head.requestKey), head))
            CTZ_LogManager::TZ_AddStockCancelAnsLog(equitydesk::kModuleLogId, m_pCancelAns, m_nCancelAnsCount);
    } else if (head.id == TRADE_FUNC_STOCK_ORDERS && head.result == 0 && isVisible()) {
        // a hidden tab drops the list; showing it asks again
        if (equitydesk::answerFetched(GetEntrustData(), head))
            applyFilter();
    }
    return true;
}

void CTZStk_EntrustQuery::applyFilter()
{
    shownRows.clear();
    const QString filterCode = ui->filterCodeEdit->text();
    const int typeIndex = ui->filterTypeBox->currentIndex();
    // With no data fetched the loop does not run, and showRecords is still called with 0 rows, so
    // an old list does not stay on screen.
    for (int i = 0; m_pEntrustData && i < m_nEntrustDataCount; ++i) {
        const CTZStockAnsFun0304& order = m_pEntrustData[i];
        if (Q::keeps(order.code, sizeof order.code, order.exchange, order.tradeType, filterCode, typeIndex))
            shownRows.push_back(order);
    }
    Q::showRecords(ui->tableView, shownRows.data(), int(shownRows.size()));
}

void CTZStk_EntrustQuery::refresh()
{
    // The rows already held are put back at once, so the table is not blank while the new list is
    // on its way.
    if (TZ_QListView* model = listModel())
        model->clearModelData();
    Q::showRecords(ui->tableView, shownRows.data(), int(shownRows.size()));
    askForList(TRADE_FUNC_STOCK_ORDERS);
}

void CTZStk_EntrustQuery::copyToClipboard()
{
    ui->tableView->copyAllDataToClipboard(QModelIndex(), QModelIndex());
}

void CTZStk_EntrustQuery::onTableDoubleClicked(const QModelIndex& index)
{
    // The table can be sorted, so a row of the view is not the row of the model and has to be
    // mapped. An invalid index becomes -1, which cancelModelRow rejects.
    const QModelIndex source = ui->tableView->modelDataIndex(index);
    cancelModelRow(source.isValid() ? source.row() : -1);
}

void CTZStk_EntrustQuery::cancelCurrent()
{
    QItemSelectionModel* selection = ui->tableView->selectionModel();
    if (!selection)
        return;
    // This takes the current cell, not the selection; with none current the mapping ends in -1 and
    // nothing happens.
    const QModelIndex source = ui->tableView->modelDataIndex(selection->currentIndex());
    cancelModelRow(source.isValid() ? source.row() : -1);
}

const CTZStockAnsFun0304* CTZStk_EntrustQuery::cancellableOf(const CTZStockAnsFun0304& order) const
{
    // The comparisons are bounded by the field sizes, so a field without a terminator does not run
    // into the next one. The returned pointer leads into m_pCancelData and is good only until that
    // array is fetched again.
    for (int i = 0; m_pCancelData && i < m_nCancelDataCount; ++i) {
        const CTZStockAnsFun0304& record = m_pCancelData[i];
        if (std::strncmp(record.code, order.code, sizeof order.code) == 0
            && std::strncmp(record.contractNo, order.contractNo, sizeof order.contractNo) == 0
            && record.exchange == order.exchange)
            return &record;
    }
    return nullptr;
}

void CTZStk_EntrustQuery::cancelModelRow(int row)
{
    TZ_QListView* model = listModel();
    if (!model || row < 0 || row >= model->rowCount())
        return;
    // The order is taken before the question: its box runs a nested event loop in which an
    // orders answer may rebuild the table, and the row would then hold another order.
    const char* data = model->getItemData(row);
    if (!data)
        return;
    CTZStockAnsFun0304 order;
    std::memcpy(&order, data, sizeof order);
    if (!Q::messageBox(this, tr("确定对选中的委托进行撤单操作?"), 300))
        return;

    // The list is fetched after the user's answer, since orders can be filled or cancelled while
    // the box is open. From here to PrepareData0201 a box appears only on paths that return, so no
    // event loop can replace the array behind record.
    GetCancelData();
    if (!m_pCancelData || m_nCancelDataCount <= 0) {
        Q::messageBox(this, tr("没有可撤单数据,无法进行撤单"), 280);
        return;
    }
    const CTZStockAnsFun0304* record = cancellableOf(order);
    if (!record) {
        Q::messageBox(this, tr("未找到该笔委托对应的可撤单数据,无法进行撤单"), 400);
        return;
    }
    if (Q::isUncancellableKind(record->tradeType)) {
        Q::messageBox(this, tr("该类型交易无法撤单，请重新选择"), 300);
        return;
    }
    if (PrepareData0201(record, 1) == 0) {
        Q::messageBox(this, tr("委托撤单数据准备失败,无法进行撤单"), 320);
        return;
    }
    // A negative value means that nothing was sent. The request is logged only after a successful
    // send; its answer is logged in nativeEvent.
    if (SendCancelEntrustRequest(win32::handleOf(this)) < 0)
        Q::messageBox(this, tr("发送委托撤单数据失败"), 250);
    else
        CTZ_LogManager::TZ_AddStockCancelReqLog(equitydesk::kModuleLogId, m_pCancelReq, m_nCancelReqCount);
}
