/*
 * Turns stored numbers and codes into the texts and colours shown by record tables, through
 * functions that keep no state. Times, dates and prices are taken apart by plain arithmetic.
 * Status texts take a longer path: lookupText reads the code from its field in the right width and
 * passes it to the shared TZTableDefine. The colour functions fall back to textColour for codes
 * and changes that have no colour of their own.
 */
#include "viewkit/record/RecordValueFormat.h"
#include "viewkit/record/RecordField.h"
#include "viewkit/record/TZTableDefine.h"

QString RecordValueFormat::timeText(int hhmmss)
{
    // The operators group from left to right: 93005 gives 93005 / 10000 = 9, then 3005 / 100 = 30,
    // then 5. Only minutes and seconds are padded to two digits.
    return QString::asprintf("%d:%02d:%02d", hhmmss / 10000, hhmmss % 10000 / 100, hhmmss % 100);
}

QString RecordValueFormat::dateText(int yyyymmdd)
{
    return QString::asprintf("%04d/%02d/%02d", yyyymmdd / 10000, yyyymmdd % 10000 / 100,
                             yyyymmdd % 100);
}

QString RecordValueFormat::boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString RecordValueFormat::fixedText(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString RecordValueFormat::priceText(qint64 tenThousandths)
{
    // 123456 becomes 12.3456 and is shown as 12.35.
    return fixedText(double(tenThousandths) / 10000.0, 2);
}

QVariant RecordValueFormat::lookupText(int lookup, const RecordField& field)
{
    // These two codes are characters stored in one byte, the other lookups are int32. The width
    // must match the record, because a read that leaves the field gives no value.
    const bool byteCode = lookup == BusinessStatus || lookup == EntrustStatus;
    const QVariant stored = field.value(byteCode ? RecordField::Int8 : RecordField::Int32);
    // Stops before toInt would turn a missing value into code 0, which is a real entry among the
    // price types.
    if (!stored.isValid())
        return {};
    const int code = stored.toInt();
    const TZTableDefine* define = TZTableDefine::getInstance();
    switch (lookup) {
    case Exchange:
        return define->exchangeTypeToString(code);
    case TradeType:
        return define->tradeTypeToString(code);
    case BusinessStatus:
        return define->businessStatusToString(char(code));
    case ReportType:
        return define->reportTypeToString(code);
    case EntrustStatus:
        return define->entrustStatusToString(char(code));
    case PriceType:
        return define->priceTypeToString(code);
    default:
        return {};
    }
}

QColor RecordValueFormat::textColour()
{
    return QColor(0, 0, 0);
}

QColor RecordValueFormat::riseColour()
{
    return QColor(255, 0, 30);
}

QColor RecordValueFormat::fallColour()
{
    return QColor(0, 128, 0);
}

QColor RecordValueFormat::changeColour(double change)
{
    // Changes within 0.0005 of zero count as unchanged, so floating-point noise such as 0.0001
    // stays in the text colour. NaN fails both comparisons and ends there too.
    if (change > 0.0005)
        return riseColour();
    if (change < -0.0005)
        return fallColour();
    return textColour();
}

QColor RecordValueFormat::tradeTypeColour(int tradeType)
{
    switch (tradeType) {
    case 1:    // buy
    case 11:   // margin buy
    case 13:   // buy to return securities
        return riseColour();
    case 2:    // sell
    case 12:   // short sell
    case 14:   // sell to repay
        return fallColour();
    default:
        return textColour();
    }
}

QColor RecordValueFormat::reportTypeColour(int reportStatus)
{
    switch (reportStatus) {
    case 2:   // approved
        return fallColour();
    case 3:   // rejected
        return QColor(243, 0, 0);
    case 4:   // cancelled
        return QColor(128, 128, 128);
    default:
        return textColour();
    }
}

QColor RecordValueFormat::backgroundColour()
{
    return QColor(240, 153, 153);
}
