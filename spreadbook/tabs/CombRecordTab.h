#pragma once

#include "deskwidgets/record/TcColumnSetItem.h"
#include "spreadbook/tabs/CombQueryTab.h"
#include <QBasicTimer>
#include <QList>
#include <string>

class TcTableView;

namespace comb {

class TZ_QListView;

// One of the read-only record tabs of a position (orders, fills, cancellable orders, log):
// what differs between them is the record they show and the query that reads it.
struct CombRecordTabKind
{
    using Query = bool (*)(const std::string& key, const std::string& positionId, char** records, int* count);
    static constexpr int Right = Qt::AlignRight | Qt::AlignVCenter;
    static constexpr int Centre = Qt::AlignCenter;
    static constexpr int Left = Qt::AlignLeft | Qt::AlignVCenter;

    const char* className;   // object name and window title unless the creator names the tab
    int tableKind;           // TZ_QListView::Kind
    int recordSize;
    Query query;
    const char* viewName;
    QList<TcColumnSetItem> columns;
};

// The shared body of those tabs: asks the position manager for the current position's whole
// array, hands it to the table in one block and asks again every two seconds while on screen.
class CombRecordTab : public CombQueryTab
{
public:
    static constexpr int PollMs = 2000;

    CombRecordTab(const CombRecordTabKind& kind, QWidget* parent = nullptr);
    ~CombRecordTab() override;

    // At most 63 characters of the id are kept; null or empty: no position.
    void setPosition(const char* positionId) override;
    void refresh() override;   // empty the table, then load
    void loadRecords();

    const char* positionId() const { return m_positionId; }
    TcTableView* tableView() const { return m_view; }
    TZ_QListView* model() const { return m_model; }
    int pollTimerId() const { return m_timer.timerId(); }

protected:
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    const CombRecordTabKind m_kind;
    TcTableView* m_view;
    TZ_QListView* m_model;
    char m_positionId[64] = {};
    char* m_records = nullptr;   // the position manager's array, released before each query
    int m_count = 0;
    QBasicTimer m_timer;
    bool m_busy = false;
};

} // namespace comb
