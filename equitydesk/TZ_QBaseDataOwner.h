#pragma once

class QDoubleSpinBox;
class QLineEdit;

// What the entry data helper calls back in the dialog that owns it (the quick order and the
// sweep order dialog): the data arrived and can be read through the helper.
class TZ_QBaseDataOwner
{
public:
    virtual ~TZ_QBaseDataOwner() = default;
    virtual void onSnapshotArrived() = 0;
    virtual void onFundArrived() = 0;
    virtual void onHoldArrived() = 0;
    // The code table was loaded for the first time: a code typed before can be checked now.
    virtual void onCodeTableArrived() {}
};

// The widgets of an owner's form that the helper touches.
struct TZ_QEntryForm
{
    QLineEdit* editStockCode = nullptr;
    QDoubleSpinBox* dSpinEntrustPrice = nullptr;   // the quick order form's entrust price
};
