#pragma once

#include <QBasicTimer>
#include <QWidget>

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

    TcTableView* tableView() const { return m_view; }
    TZ_QListView* model() const { return m_model; }
    int recordCount() const { return m_count; }
    int pollTimerId() const { return m_timer.timerId(); }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    int modelRowOf(const QModelIndex& viewIndex) const;
    void activateRow(const QModelIndex& viewIndex);
    bool ask(const QString& text);

    TcTableView* m_view;
    TZ_QListView* m_model;
    char* m_records = nullptr;   // the store's array, released before each query
    int m_count = 0;
    QBasicTimer m_timer;
    bool m_busy = false;
};

} // namespace comb
