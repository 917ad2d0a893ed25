#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

class RecordField;

// The texts and colours the record tables share: times, dates, fixed-point numbers and prices,
// the looked-up status texts and the red of rises and buying, the green of falls and selling.
class RecordValueFormat
{
public:
    // Column codes whose value is a looked-up text, the same in both record tables.
    enum Lookup {
        Exchange = 262,
        TradeType = 263,
        BusinessStatus = 264,
        ReportType = 265,
        EntrustStatus = 266,
        PriceType = 267,
    };

    static QString timeText(int hhmmss);     // 9:30:05
    static QString dateText(int yyyymmdd);   // 2022/01/05
    static QString boolText(bool value);
    static QString fixedText(double value, int decimals);
    static QString priceText(qint64 tenThousandths);   // two decimals
    // The text of a lookup column for its field; no value for a code that is no lookup.
    static QVariant lookupText(int lookup, const RecordField& field);

    static QColor textColour();
    static QColor riseColour();
    static QColor fallColour();
    static QColor changeColour(double change);
    static QColor tradeTypeColour(int tradeType);
    static QColor reportTypeColour(int reportStatus);
    static QColor backgroundColour();
};
