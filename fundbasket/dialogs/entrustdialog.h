#pragma once

#include "viewkit/dialogs/MessageDialog.h"
#include <QStringList>

class QColor;
class QLabel;

// The modal box in which the user confirms an order before the trade worker sends it: a bold
// coloured title line over the order's detail lines, with "下单" (result 1) and "取消" (2).
// Only the result 1 counts as confirmed; the title bar's close button ends it otherwise.
class EntrustDialog : public MessageDialog
{
    Q_OBJECT

public:
    static constexpr int PlaceOrderButton = 1;
    static constexpr int CancelOrderButton = 2;

    explicit EntrustDialog(QWidget* parent = nullptr);
    ~EntrustDialog() override;

    // The window title becomes title; the label shows it in color above the non-empty lines.
    // Title and lines carry names of the market data, so they are shown as plain text.
    void setContent(const QString& title, const QColor& color, const QStringList& lines);

private:
    struct Ui;
    Ui* ui = nullptr;
};
