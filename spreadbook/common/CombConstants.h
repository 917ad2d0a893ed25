#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

namespace comb {

// The position type of every position-manager call of the module.
extern const char* const ARB_POS_TYPE;

// Colours of the direction label.
extern const QColor kBuyDirectionColour;
extern const QColor kSellDirectionColour;
extern const QColor kBasketDirectionColour;   // directions set item by item in the basket

// The name of an ArbPositionStatus value (0 to 6); "-" for any other.
QString positionStatusName(int status);

// The choice lists of the order-setting windows, in list order.
QStringList directionChoices();    // cmbEntrustType
QStringList priceKindChoices();    // cmbEntrustPrice
QStringList floatChoices();        // cmbFloatPrice
QStringList copiesChoices();       // cmbEntrustAmount
QStringList percentChoices();      // cmbEntrustPercent

} // namespace comb
