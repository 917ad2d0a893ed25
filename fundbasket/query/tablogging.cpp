#include "fundbasket/query/tablogging.h"

#include "fundbasket/common/clocktimer.h"
#include "fundbasket/query/tcetftablemodel.h"
#include "fundbasket/workers/settings/oemsetmanager.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/win32/CodePage.h"
#include "viewkit/record/TZTableView.h"
#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <deque>

namespace {

// The log kinds of the worker's lines that position lines are shown as.
constexpr int KindOrderSent = 2;
constexpr int KindOrderAnswer = 7;

int shownKind(int positionKind)
{
    switch (positionKind) {
    case 0:
    case 2:
    case 4:
        return KindOrderSent;
    case 1:
    case 3:
        return KindOrderAnswer;
    default:
        return positionKind;
    }
}

} // namespace

TabLogging::TabLogging(QWidget* parent)
    : QWidget(parent)
    , m_positionLogReader(
          [](const std::string& key, const std::string& id, char** records, int* count) {
              return TZ_COMPOS_GetAllComTradeLogInfo_1(key, id, records, count);
          })
{
    setObjectName(QStringLiteral("TabLogging"));
    resize(386, 204);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_pTableView = new TZTableView(this);
    m_pTableView->setObjectName(QStringLiteral("tableView"));
    verticalLayout->addWidget(m_pTableView);

    m_pTimer = new ClockTimer(this);
    connect(m_pTimer, &ClockTimer::timeout, this, &TabLogging::onTimer);
    m_pTimer->start(ReloadMs);

    auto* model = new TcEtfTableModel(m_pTableView);
    m_pTableView->setTcTableModel(model);
    model->setTcRowByteSize(int(sizeof(LogTabLine)));
    constexpr int Right = Qt::AlignRight | Qt::AlignVCenter;
    constexpr int Centre = Qt::AlignCenter;
    constexpr int Left = Qt::AlignLeft | Qt::AlignVCenter;
    m_pTableView->setTcColumnSet({
        {QStringLiteral("序号"), 50, Centre, 0, 0, 0, TZShow_RowNumber},
        {QStringLiteral("日期"), 80, Right, 0, 4, TZ_Date, 0},
        {QStringLiteral("时间"), 80, Right, 4, 4, TZ_Int, MilliTime},
        {QStringLiteral("类型"), 80, Centre, 268, 4, TZ_Int, LogKind},
        {QStringLiteral("日志信息"), 500, Left, 8, 256, TZ_Text, LogText},
    });
    m_pTableView->tableSortByColumn(2, 1);   // newest first
    // the date and the time show whole in whatever font the system gives
    const QFontMetrics cellFont(m_pTableView->font());
    m_pTableView->setColumnWidth(1, std::max(80, cellFont.horizontalAdvance(QStringLiteral("0000/00/00")) + CellPadding));
    m_pTableView->setColumnWidth(2, std::max(80, cellFont.horizontalAdvance(QStringLiteral("00:00:00.000")) + CellPadding));

    auto* menu = new QMenu(m_pTableView);
    connect(menu->addAction(QStringLiteral("复制")), &QAction::triggered, this,
            [this] { m_pTableView->copyAllDataToClipboard(QModelIndex(), QModelIndex()); });
    m_pTableView->setContextMenu(menu);
}

TabLogging::~TabLogging()
{
    releasePositionLog();
}

void TabLogging::setDataManager(DataManager* hub)
{
    m_pDataManager = hub;
}

void TabLogging::setLogSource(LogSource source)
{
    m_logSource = std::move(source);
}

void TabLogging::setPositionSource(PositionSource source)
{
    m_positionSource = std::move(source);
}

void TabLogging::setPositionLogReader(PositionLogReader reader)
{
    m_positionLogReader = std::move(reader);
}

void TabLogging::setTransactionKey(const std::string& key)
{
    m_transactionKey = key;
}

void TabLogging::releasePositionLog()
{
    TZ_COMPOS_ReleasePtr(&m_pPositionLog, true);
    m_nPositionLog = 0;
}

LogTabLine TabLogging::lineOf(const ComTradeLogRecord& record)
{
    LogTabLine line;
    std::memset(&line, 0, sizeof line);
    line.date = record.date;
    line.time = record.time;
    line.kind = shownKind(record.kind);
    const QByteArray utf8 = win32::fromGbk(record.text, int(strnlen(record.text, sizeof record.text))).toUtf8();
    std::memcpy(line.text, utf8.constData(), std::size_t(std::min<int>(utf8.size(), TextBytes)));
    return line;
}

void TabLogging::refresh()
{
    ++m_nReloads;
    std::deque<LogTabLine> lines;
    if (m_logSource) {
        const QByteArray block = m_logSource();
        const int count = block.size() / int(sizeof(LogTabLine));
        for (int i = 0; i < count; ++i) {
            LogTabLine line;
            std::memcpy(&line, block.constData() + i * sizeof(LogTabLine), sizeof line);
            lines.push_back(line);
        }
    }
    const QStringList positions = m_positionSource ? m_positionSource() : QStringList();
    const std::string key = m_transactionKey.empty() ? OemSetManager::etfTransactionId() : m_transactionKey;
    for (const QString& id : positions) {
        releasePositionLog();
        if (!m_positionLogReader(key, id.toStdString(), &m_pPositionLog, &m_nPositionLog) || !m_pPositionLog
            || m_nPositionLog <= 0)
            continue;
        const auto* records = reinterpret_cast<const ComTradeLogRecord*>(m_pPositionLog);
        for (int i = 0; i < m_nPositionLog; ++i)
            lines.push_front(lineOf(records[i]));
    }
    m_vShown.assign(lines.begin(), lines.end());
    TZTableModel* model = m_pTableView->getTcTableModel();
    if (m_vShown.empty())
        model->clearModelData();
    else
        model->setByteData(reinterpret_cast<const char*>(m_vShown.data()), int(m_vShown.size()));
    // the message column widens to the longest line, so that prices at a line's end can be read
    const QAbstractItemModel* shown = m_pTableView->model();
    const QFontMetrics cellFont(m_pTableView->font());
    int widest = m_pTableView->columnWidth(MessageColumn);
    for (int r = 0; shown && r < shown->rowCount(); ++r)
        widest = std::max(widest, cellFont.horizontalAdvance(shown->index(r, MessageColumn).data().toString()) + CellPadding);
    if (widest != m_pTableView->columnWidth(MessageColumn))
        m_pTableView->setColumnWidth(MessageColumn, widest);
}

void TabLogging::onTimer()
{
    if (isVisible())
        refresh();
    m_pTimer->start(ReloadMs);
}

void TabLogging::showEvent(QShowEvent* event)
{
    refresh();
    QWidget::showEvent(event);
}
