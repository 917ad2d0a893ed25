#pragma once

#include "fundbasket/common/etfrecords.h"
#include <QList>

class BasketDelegate;
class BasketModel;
class BasketView;
class QWidget;

namespace baskettest {

// A constituent with a code and a name (UTF-8, stored as GBK), a normal quote at 10.00 and
// nothing to trade.
BasketListInfo basketRow(const char* code, const char* name = "");
// count constituents with the codes 600000, 600001, ...
QList<BasketListInfo> basketRows(int count);
// A basket of a large-cap ETF with live-looking prices, books and holdings.
QList<BasketListInfo> fixtureBasket();
// An ETF of the monitor list with a code and a name (UTF-8, stored as GBK).
ETFMonitor etfRow(const char* code, const char* name, int market);

// The basket table as the basket pane sets it up: marks in column 1 identified by the code of
// column 2, row numbers in column 0, filtering on, the basket delegate, the 30 columns and
// nine frozen columns.
struct BasketTable
{
    BasketView* view;
    BasketModel* model;
    BasketDelegate* delegate;
};
BasketTable makeBasketTable(QWidget* parent = nullptr);

} // namespace baskettest
