#pragma once

#include "spreadbook/common/CombRecords.h"
#include <QWidget>
#include <vector>

namespace comb {

// What the shell calls on a tab of the query area. Position tabs show one combination
// position; the samples tab shows basket items. Each tab copies what it is given.
class CombQueryTab : public QWidget
{
public:
    using QWidget::QWidget;
    // A position id (at most 63 characters are read), or null for none.
    virtual void setPosition(const char* positionId) {}
    virtual void refresh() {}
    // The query area's refresh request for the shown tab.
    virtual void refreshOnRequest() { refresh(); }
    // all: every position went; else the id of the one that went.
    virtual void onPositionDeleted(bool all, const char* positionId) {}
    virtual void setSamples(const std::vector<BasketItemRecord>& items) {}
};

} // namespace comb
