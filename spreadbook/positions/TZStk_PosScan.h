#pragma once

#include <QBasicTimer>
#include <QByteArray>
#include <QWidget>
#include <string>

class TcTableView;

namespace comb {

class TZ_QListView;

// The position list: every combination position of the module, reloaded each second while on
// screen; delete one or all, refresh, copy, and a double click makes a position current.
class TZStk_PosScan : public QWidget
{
public:
    explicit TZStk_PosScan(QWidget* parent = nullptr);
    ~TZStk_PosScan() override;

    void refresh();        // clear and reload
    void reload();
    void deleteSelected();
    void deleteAll();
    // Highlights the row of the position the module made current (none: no row), without
    // announcing it again; the highlight stays on that position across reloads.
    void highlightPosition(const char* positionId);

    TcTableView* tableView() const { return m_view; }
    TZ_QListView* model() const { return m_model; }
    int recordCount() const { return m_count; }
    int pollTimerId() const { return m_timer.timerId(); }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    int modelRowOf(const QModelIndex& viewIndex) const;
    void activateRow(const QModelIndex& viewIndex);
    void announceRow(const QModelIndex& viewIndex);
    void applyHighlight();
    bool ask(const QString& text, const QSize& size = QSize(250, 150));
    static int pendingOrders(const std::string& positionId);
    static QString pendingNote(int orders);

    TcTableView* m_view;
    TZ_QListView* m_model;
    char* m_records = nullptr;   // the store's array, released before each query
    int m_count = 0;
    QBasicTimer m_timer;
    bool m_busy = false;
    QByteArray m_highlighted;    // id of the position the query tabs show
    bool m_quiet = false;        // set while the highlight is moved by the list itself
};

} // namespace comb
