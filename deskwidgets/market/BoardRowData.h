#pragma once

#include <QColor>
#include <cstdint>

// What one level row of the quote board shows.
struct BoardRowData
{
    int priceType = -1;           // PRICETYPE of the row
    double price = 0;             // in currency units
    std::int64_t volume = 0;      // as shown
    int change = 0;               // change of the volume since the previous snapshot
    int decimals = 2;
    QColor priceColor;
    QColor volumeColor;
    QColor changeColor;
};
