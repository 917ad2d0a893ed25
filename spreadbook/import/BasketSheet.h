#pragma once

#include "platform/listkeeper/BasketRecords.h"
#include <QList>
#include <QStringList>
#include <vector>

namespace comb {

// Turns the rows of a basket sheet into basket detail records: the first row is the header;
// then code, quantity per copy, an unused number and the direction text; later cells are ignored.
class BasketSheet
{
public:
    // The direction code of a sheet text ("买入" 0, "卖出" 1, ... "备兑平仓" 9); -1 for "-",
    // an empty cell and any other text.
    static int TradeKindFromText(const QString& text);

    // Codes a sheet stored as numbers get their leading zeros back: 1 -> "000001"; any
    // other text stays as it is.
    static QString PaddedCode(const QString& text);

    // One record per data row. One record is reused for all rows, zero-filled once, so a row
    // with fewer cells keeps the previous row's values in the missing fields (a used range
    // gives every row the same width, so this shows only for sheets of fewer than four columns).
    static std::vector<BasketDetailRecord> ParseBasketSheet(const QList<QStringList>& rows);
};

} // namespace comb
