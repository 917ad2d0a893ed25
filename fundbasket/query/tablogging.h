#pragma once

#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ClockTimer;
class DataManager;
class TZTableView;
struct ComTradeLogRecord;

// One shown line of the operation log, laid out as the trade worker's log lines.
#pragma pack(push, 1)
struct LogTabLine
{
    std::int32_t date;   // 0 yyyymmdd
    std::int32_t time;   // 4 hhmmssmmm
    char text[256];      // 8 UTF-8, NUL-terminated
    std::int32_t logId;  // 264
    std::int32_t kind;   // 268 log kind
};
#pragma pack(pop)
static_assert(sizeof(LogTabLine) == 272);
static_assert(offsetof(LogTabLine, kind) == 268);

// The "日志" tab of the ETF module's bottom query area: the window's operation log as the
// trade worker keeps it, with the log lines of every combination position the worker opened,
// newest first. Reloaded every 2000 ms while visible and whenever it is shown. GUI thread.
class TabLogging : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ReloadMs = 2000;
    static constexpr int TextBytes = 255;

    // The worker's log lines, newest first, as one block of 272-byte lines.
    using LogSource = std::function<QByteArray()>;
    // The identifiers of the combination positions the worker opened.
    using PositionSource = std::function<QStringList()>;
    // The position manager's log read: key, position, out array and count; true when read.
    using PositionLogReader = std::function<bool(const std::string&, const std::string&, char**, int*)>;

    explicit TabLogging(QWidget* parent = nullptr);
    ~TabLogging() override;

    void setDataManager(DataManager* hub);
    void setLogSource(LogSource source);
    void setPositionSource(PositionSource source);
    // The position manager's own call unless a test hands another.
    void setPositionLogReader(PositionLogReader reader);
    // The module's transaction key with the position manager; the module's own by default.
    void setTransactionKey(const std::string& key);

    // Reloads the table from the worker's current log and the positions' logs.
    void refresh();

    const std::vector<LogTabLine>& shownLines() const { return m_vShown; }
    TZTableView* tableView() const { return m_pTableView; }
    static constexpr int MessageColumn = 4;
    static constexpr int CellPadding = 16;   // the cell's margins around its text
    int reloadCount() const { return m_nReloads; }

    // A position line as a shown line: kinds of sent orders and cancels become "发送委托",
    // answers "下单应答", others stay; the local 8-bit text becomes UTF-8 of at most 255 bytes.
    static LogTabLine lineOf(const ComTradeLogRecord& record);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onTimer();
    void releasePositionLog();

    TZTableView* m_pTableView = nullptr;
    ClockTimer* m_pTimer = nullptr;
    DataManager* m_pDataManager = nullptr;
    LogSource m_logSource;
    PositionSource m_positionSource;
    PositionLogReader m_positionLogReader;
    std::string m_transactionKey;
    std::vector<LogTabLine> m_vShown;
    char* m_pPositionLog = nullptr;
    int m_nPositionLog = 0;
    int m_nReloads = 0;
};
