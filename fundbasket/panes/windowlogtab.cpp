/*
 * Keeps a three-column table of log lines in step with the trade worker by polling. The timer and
 * the attaching of a worker both lead to one refresh, which compares the worker's line count with
 * the count shown last and rebuilds the rows only when they differ. Until a worker is attached the
 * timer ticks without effect.
 */
#include "fundbasket/panes/windowlogtab.h"

#include "fundbasket/workers/tradeoperate.h"
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

WindowLogTab::WindowLogTab(QWidget* parent)
    : QWidget(parent)
    , m_pTable(new QTableWidget(this))
    , m_pTimer(new QTimer(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pTable->setColumnCount(3);
    m_pTable->setHorizontalHeaderLabels({QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("内容")});
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    m_pTable->verticalHeader()->setVisible(false);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_pTable);
    connect(m_pTimer, &QTimer::timeout, this, &WindowLogTab::refresh);
    m_pTimer->start(RefreshIntervalMs);
}

WindowLogTab::~WindowLogTab() = default;

void WindowLogTab::setTradeOperate(TradeOperate* tradeOperate)
{
    m_pTradeOperate = tradeOperate;
    // No count equals -1, so the refresh below fills the table even when the new worker holds as
    // many lines as the previous one.
    m_nShownLines = -1;
    refresh();
}

void WindowLogTab::refresh()
{
    if (!m_pTradeOperate)
        return;
    // lines are only ever added, so an unchanged count means nothing new
    if (m_pTradeOperate->logRecordCount() == m_nShownLines)
        return;
    const std::vector<TradeLogRecord> lines = m_pTradeOperate->logRecords();
    // Taken from the fetched lines and not from the count compared above, so it matches the rows
    // drawn even if a line arrives between the two calls.
    m_nShownLines = static_cast<int>(lines.size());
    m_pTable->setRowCount(m_nShownLines);
    for (int row = 0; row < m_nShownLines; ++row) {
        const TradeLogRecord& line = lines[row];
        // Drops the last three digits: 93005123 becomes 93005, which the two-digit padding shows
        // as 09:30:05.
        const int time = line.time / 1000;
        m_pTable->setItem(row, 0, new QTableWidgetItem(QString::number(line.date)));
        m_pTable->setItem(row, 1, new QTableWidgetItem(QStringLiteral("%1:%2:%3")
                                                            .arg(time / 10000, 2, 10, QLatin1Char('0'))
                                                            .arg(time / 100 % 100, 2, 10, QLatin1Char('0'))
                                                            .arg(time % 100, 2, 10, QLatin1Char('0'))));
        m_pTable->setItem(row, 2, new QTableWidgetItem(QString::fromUtf8(line.text)));
    }
}
