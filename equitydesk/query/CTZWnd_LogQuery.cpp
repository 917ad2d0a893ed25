/*
 * Polls the operation log and shows the entries that carry one of this module's two writer ids.
 * Timer and showEvent both lead to refresh, which swaps the held log block for a new one, copies
 * the matching entries into ownEntries, emits them and fills the table. The block belongs to the
 * log library and is returned through TZ_LogReleasePtr, at the next read or in the destructor.
 */
#include "equitydesk/query/CTZWnd_LogQuery.h"

#include "ui_CTZWnd_LogQuery.h"

#include "deskwidgets/record/TcColumnSetItem.h"
#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/TZ_QListView.h"
#include "equitydesk/query/QueryViewSupport.h"
#include <QAction>
#include <QMenu>
#include <cstring>

namespace {

using Q = QueryViewSupport;

// Offsets and sizes address bytes of TZ_struLog: time at 4, text from 8 to 263, type at 268. A
// change to that struct must be matched here.
const Q::Column kColumns[] = {
    {"序号", 40, int(Qt::AlignRight | Qt::AlignVCenter), 0, 0, Tc_RowNumber},
    {"时间", 200, int(Qt::AlignRight), 4, 4, Tc_Int},
    {"类型", 120, int(Qt::AlignHCenter | Qt::AlignVCenter), 268, 4, Tc_MessageType},
    {"日志信息", 600, int(Qt::AlignLeft), 8, 256, Tc_Text},
};

} // namespace

CTZWnd_LogQuery::CTZWnd_LogQuery(QWidget* parent)
    : QWidget(parent), ui(new Ui::CTZWnd_LogQuery)
{
    ui->setupUi(this);
    initTable();
    pollTimer.setObjectName(QStringLiteral("pollTimer"));
    connect(&pollTimer, &QTimer::timeout, this, &CTZWnd_LogQuery::refresh);
    // The first timed read comes one interval later, when construction is over, so an override of
    // getLogInfo is reached.
    pollTimer.start(kPollMs);
}

CTZWnd_LogQuery::~CTZWnd_LogQuery()
{
    TZ_LogReleasePtr(logBlock, true);
    delete ui;
}

void CTZWnd_LogQuery::initTable()
{
    auto* model = new TZ_QListView(ui->tableViewLoaQuery);
    ui->tableViewLoaQuery->setTcTableModel(model);
    // with this kind the "时间" column shows the entry's date and time
    model->setViewKind(TZ_QListView::KIND_LOG);
    model->setTcItemSize(int(sizeof(TZ_struLog)));
    ui->tableViewLoaQuery->setTcColumnSet(Q::columnSet("CTZWnd_LogQuery", kColumns));
    ui->tableViewLoaQuery->sortByColumn(0, Qt::AscendingOrder);
    layoutKeeper.keep(ui->tableViewLoaQuery, QStringLiteral("LogQuery"));

    auto* menu = new QMenu(ui->tableViewLoaQuery);
    connect(menu->addAction(tr("复制")), &QAction::triggered, this, &CTZWnd_LogQuery::copyToClipboard);
    ui->tableViewLoaQuery->setContextMenu(menu);
}

TZ_QListView* CTZWnd_LogQuery::listModel() const
{
    return qobject_cast<TZ_QListView*>(ui->tableViewLoaQuery->getTcTableModel());
}

int CTZWnd_LogQuery::getLogInfo(char*& records, int& count, int limit)
{
    return TZ_GetLogInfo(records, count, limit);
}

void CTZWnd_LogQuery::showEvent(QShowEvent* event)
{
    refresh();
    QWidget::showEvent(event);
}

void CTZWnd_LogQuery::refresh()
{
    // The previous block goes back before the next is fetched, so at most one is held at a time.
    TZ_LogReleasePtr(logBlock, true);
    logCount = 0;
    char* block = nullptr;
    getLogInfo(block, logCount, kReadLimit);
    logBlock = reinterpret_cast<TZ_struLog*>(block);

    ownEntries.clear();
    // A null block or a count of 0 skips the loop and ends in the empty case below.
    for (int i = 0; logBlock && i < logCount; ++i) {
        TZ_struLog entry;
        std::memcpy(&entry, block + std::size_t(i) * sizeof entry, sizeof entry);
        // the module writes under two ids: the sweep's and the trigger engine's orders have their own
        if (entry.writerId == equitydesk::kModuleLogId || entry.writerId == equitydesk::kSweepAndTriggerLogId)
            ownEntries.push_back(entry);
    }
    // With no own entries the table is emptied and no signal is sent, so receivers are not told
    // that the list became empty.
    if (ownEntries.empty()) {
        if (TZ_QListView* model = listModel())
            model->clearModelData();
        return;
    }
    // Passes the whole filtered list, not just what is new since the last read; receivers get the
    // same entries again on each poll.
    emit newLogSignal(ownEntries);
    Q::showRecords(ui->tableViewLoaQuery, ownEntries.data(), int(ownEntries.size()));
}

void CTZWnd_LogQuery::copyToClipboard()
{
    ui->tableViewLoaQuery->copyAllDataToClipboard(QModelIndex(), QModelIndex());
}
