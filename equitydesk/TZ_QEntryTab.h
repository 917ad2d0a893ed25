#pragma once

// What the main window hands to the entry dialog of its current entry tab (the quick order
// and the sweep dialog implement it): a holding the positions view activated.
class TZ_QEntryTab
{
public:
    virtual ~TZ_QEntryTab() = default;
    // record: the positions view's copy of the 271-byte holding record, valid during the call.
    virtual void fillFromHolding(const char* record) = 0;
};
