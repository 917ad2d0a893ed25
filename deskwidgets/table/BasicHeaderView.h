#pragma once

#include "deskwidgets/table/InternalClass.h"
#include "viewkit/table/BaseHeaderView.h"

// The header of BasicTableView: it starts with no sort state whatever the sort indicator
// shows, so its first click on any column sorts descending.
class DESKWIDGETS_INTERNAL BasicHeaderView : public BaseHeaderView
{
    Q_OBJECT

public:
    explicit BasicHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};
