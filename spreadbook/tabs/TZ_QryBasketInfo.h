#pragma once

#include "spreadbook/tabs/CombQueryTab.h"
#include <vector>

class TcTableView;

namespace comb {

class TZ_QListView;

// The samples tab ("样本信息"): the basket items that the current trade tab priced. The check
// column marks items not to be traded; each change goes back to the trade tab at once.
class TZ_QryBasketInfo : public CombQueryTab
{
public:
    explicit TZ_QryBasketInfo(QWidget* parent = nullptr);

    // Keeps a copy of the items with their order value; shown now only while the tab is
    // visible, else at its next show.
    void setSamples(const std::vector<BasketItemRecord>& items) override;
    // Rebuilds the table from the kept items; the ticks stay with their row positions.
    void refresh() override;

    const std::vector<BasketItemRecord>& samples() const { return m_items; }
    TcTableView* tableView() const { return m_view; }
    TZ_QListView* model() const { return m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onCellClicked(const QModelIndex& viewIndex);
    void onHeaderPressed(int section);
    void sendToggled(int row);

    TcTableView* m_view;
    TZ_QListView* m_model;
    std::vector<BasketItemRecord> m_items;
};

} // namespace comb
