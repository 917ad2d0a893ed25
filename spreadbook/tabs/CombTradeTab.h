#pragma once

#include "platform/portfoliostore/CompositionRecords.h"
#include <QWidget>

namespace comb {

// What the shell calls on a tab of the trade area.
class CombTradeTab : public QWidget
{
public:
    using QWidget::QWidget;
    virtual void activatePosition(const ArbPositionRecord& record) {}
    // A sample marked (not) to trade in the samples tab. Without a code it brackets a run of
    // marks (a press on the check header): notTraded true opens the run, false closes it, and
    // the samples are recomputed once at its end instead of once per mark.
    virtual void onSampleToggled(const char* code, bool notTraded)
    {
        if (!code) {
            m_holdRecompute = notTraded;
            if (!m_holdRecompute && m_recomputeHeld) {
                m_recomputeHeld = false;
                recomputeMarkedSamples();
            }
            return;
        }
        if (!markSample(code, notTraded))
            return;
        if (m_holdRecompute)
            m_recomputeHeld = true;
        else
            recomputeMarkedSamples();
    }
    virtual void onBasketsChanged() {}
    virtual void onPositionDeleted(bool all, const char* positionId) {}

protected:
    // The sample's take-part flag; true when a sample of the code was found.
    virtual bool markSample(const char* code, bool notTraded) { return false; }
    virtual void recomputeMarkedSamples() {}

private:
    bool m_holdRecompute = false;
    bool m_recomputeHeld = false;
};

} // namespace comb
