#pragma once

#include "deskwidgets/market/BoardRowData.h"
#include <QWidget>

class QAbstractButton;
class QLabel;

// One level row of the quote board: label, price, volume and volume change side by side.
class ListRow : public QWidget
{
    Q_OBJECT

public:
    ListRow(const QString& text, QWidget* parent);

    void setRowData(BoardRowData data);
    // The label word of a PRICETYPE ("卖一", "买三", "涨停价"); empty for a value without one.
    static QString labelWord(int priceType);
    // The PRICETYPE of a label word; -1 for any other text.
    static int priceTypeOf(const QString& word);
    // Setting a style sheet re-polishes the widget: the board refreshes many times a second,
    // so text and sheet are only set when they change.
    static void setText(QLabel* label, const QString& text);
    static void setText(QAbstractButton* button, const QString& text);
    static void setSheet(QWidget* widget, const QString& sheet);

    QLabel* typeLabel = nullptr;
    QLabel* priceLabel = nullptr;
    QLabel* volumeLabel = nullptr;
    QLabel* changeLabel = nullptr;
    int decimals = 2;
};
