#pragma once

#include "viewkit/dialogs/MessageDialog.h"
#include <QStringList>

// The warning shown instead of sending when new orders could trade against the account's own
// pending orders: those orders, one line each, under a red notice, and the one button "确定".
// It only informs; nobody reads its result.
class SelfBusinessDialog : public MessageDialog
{
    Q_OBJECT

public:
    explicit SelfBusinessDialog(QWidget* parent = nullptr);
    ~SelfBusinessDialog() override;

    // Appends every non-empty line, in order, as a paragraph of plain text (the lines carry
    // codes and names of the market data).
    void setOrders(const QStringList& lines);

private:
    struct Ui;
    Ui* ui = nullptr;
};
