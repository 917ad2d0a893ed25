#pragma once

#include "equitydesk/TableLayoutKeeper.h"
#include "platform/log/Log.h"
#include <QTimer>
#include <QWidget>
#include <vector>

namespace Ui {
class CTZWnd_LogQuery;
}
class TZ_QListView;

// The "日志" tab of the stock module: the operation log entries this module wrote, read from
// the log every 2 seconds (visible or not) and when the tab is shown. Every read that found
// some passes them on through newLogSignal, which the main window shows in its one-line
// display. GUI thread.
class CTZWnd_LogQuery : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPollMs = 2000;
    static constexpr int kReadLimit = 2000;

    explicit CTZWnd_LogQuery(QWidget* parent = nullptr);
    ~CTZWnd_LogQuery() override;

    // Reads the log anew, shows this module's entries and passes them on.
    void refresh();
    const std::vector<TZ_struLog>& entries() const { return ownEntries; }
    TZ_QListView* listModel() const;
    QTimer& timer() { return pollTimer; }

signals:
    void newLogSignal(std::vector<TZ_struLog> vecFliterLogData);

protected:
    void showEvent(QShowEvent* event) override;
    // The log's hand-out of its newest entries (TZ_GetLogInfo); the block is given back with
    // TZ_LogReleasePtr.
    virtual int getLogInfo(char*& records, int& count, int limit);

private:
    void initTable();
    void copyToClipboard();

    Ui::CTZWnd_LogQuery* ui;
    QTimer pollTimer;
    TZ_struLog* logBlock = nullptr;
    int logCount = 0;
    std::vector<TZ_struLog> ownEntries;
    TableLayoutKeeper layoutKeeper;   // last: it writes the layout while the table still lives
};
