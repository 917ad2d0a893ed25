#pragma once

#include "spreadbook/tabs/TZ_BasketTrade.h"
#include <string>

namespace comb {

// Batch adjust ("批量调整"): a basket, chosen and priced as in the basket trade window, traded
// into a combination position that exists already (or an empty one made with "新建头寸") as
// adjustment orders of its combination.
class TZ_BasketAdjust : public TZ_BasketTrade
{
    Q_OBJECT
public:
    explicit TZ_BasketAdjust(QWidget* parent = nullptr);
    ~TZ_BasketAdjust() override;

    // The shell's calls.
    void activatePosition(const ArbPositionRecord& record) override { ActivatePosition(record); }
    void onPositionDeleted(bool all, const char* positionId) override { OnPositionDeleted(all, positionId); }

    void ActivatePosition(const ArbPositionRecord& record);
    void OnPositionDeleted(bool all, const char* positionId);
    void OnPositionChosen(int index);
    // Refills the position box with the open positions; the one shown before stays chosen
    // when it is still open.
    void LoadPositionList();
    // Makes an empty position, named after the basket when one is chosen, and chooses it.
    void OnBtnNewPos();
    // Adds the basket's orders to the chosen position's combination, after the checks and
    // the user's confirmation; the position is announced whatever the outcome.
    void OnBtnAdjust();

    // What the tests read: the open positions in the order of the position box.
    const std::vector<ArbPositionRecord>& openPositions() const { return m_positions; }

protected:
    void onTradeButton() override { OnBtnAdjust(); }
    void showEvent(QShowEvent* event) override;

private:
    void buildPositionRows();
    void announcePosition(const QString& positionId, LPARAM front);
    void emptyPositions();
    void showClosedTip(const QString& positionId);
    bool placeAdjustment(const QString& positionId, const QString& name, const std::vector<ComEntrustItem>& orders);

    QPushButton* m_btnNewPos = nullptr;
    QLabel* m_labelTip = nullptr;
    TZ_QComboBox* m_cmbSelectPos = nullptr;
    std::vector<ArbPositionRecord> m_positions;
};

} // namespace comb
