#pragma once

#include "deskwidgets/market/BoardRowData.h"
#include <QWidget>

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

    QLabel* typeLabel = nullptr;
    QLabel* priceLabel = nullptr;
    QLabel* volumeLabel = nullptr;
    QLabel* changeLabel = nullptr;
    int decimals = 2;
};
