/*
 * Holds the fixed texts, colours and price tables shared by the module, with conversions between
 * list rows and the values they stand for. The conversions work by position, so the order of
 * entries is part of their meaning. Invalid input is answered with -1, except in floatTicksOfRow,
 * which returns 0.
 */
#include "fundbasket/common/constants.h"

// After the automatic entry the list runs from the highest price to the lowest: limit up, asks 10
// to 1, latest, bids 1 to 10, limit down.
const QStringList PriceTypeNames = {
    QStringLiteral("自动盘口"), QStringLiteral("涨停价"),
    QStringLiteral("卖⑩"), QStringLiteral("卖⑨"), QStringLiteral("卖⑧"), QStringLiteral("卖⑦"), QStringLiteral("卖⑥"),
    QStringLiteral("卖⑤"), QStringLiteral("卖④"), QStringLiteral("卖③"), QStringLiteral("卖②"), QStringLiteral("卖①"),
    QStringLiteral("最新"),
    QStringLiteral("买①"), QStringLiteral("买②"), QStringLiteral("买③"), QStringLiteral("买④"), QStringLiteral("买⑤"),
    QStringLiteral("买⑥"), QStringLiteral("买⑦"), QStringLiteral("买⑧"), QStringLiteral("买⑨"), QStringLiteral("买⑩"),
    QStringLiteral("跌停价"),
};

// The same sequence with one more entry in front, so an index here is one higher than in
// PriceTypeNames: "卖①" is 12 here and 11 there.
const std::array<QString, 25> OrderPriceNames = {
    QStringLiteral("对手盘"), QStringLiteral("自动盘口"), QStringLiteral("涨停价"),
    QStringLiteral("卖⑩"), QStringLiteral("卖⑨"), QStringLiteral("卖⑧"), QStringLiteral("卖⑦"), QStringLiteral("卖⑥"),
    QStringLiteral("卖⑤"), QStringLiteral("卖④"), QStringLiteral("卖③"), QStringLiteral("卖②"), QStringLiteral("卖①"),
    QStringLiteral("最新价"),
    QStringLiteral("买①"), QStringLiteral("买②"), QStringLiteral("买③"), QStringLiteral("买④"), QStringLiteral("买⑤"),
    QStringLiteral("买⑥"), QStringLiteral("买⑦"), QStringLiteral("买⑧"), QStringLiteral("买⑨"), QStringLiteral("买⑩"),
    QStringLiteral("跌停价"),
};

// Runs parallel to floatTicks below: index 0 is 20 ticks up, index 5 no float, index 10 is 20
// ticks down. A change to one needs the same change in the other.
const std::array<QString, 11> FloatTypeNameArray = {
    QStringLiteral("上浮20"), QStringLiteral("上浮10"), QStringLiteral("上浮5"), QStringLiteral("上浮2"),
    QStringLiteral("上浮1"), QStringLiteral("不浮动"), QStringLiteral("下浮1"), QStringLiteral("下浮2"),
    QStringLiteral("下浮5"), QStringLiteral("下浮10"), QStringLiteral("下浮20"),
};

// Must stay below the array it copies, because objects in one source file are initialised from top
// to bottom.
const QStringList FloatTypeNames(FloatTypeNameArray.begin(), FloatTypeNameArray.end());

const QStringList BoardBuyLevelNames = {
    QStringLiteral("买一"), QStringLiteral("买二"), QStringLiteral("买三"), QStringLiteral("买四"), QStringLiteral("买五"),
    QStringLiteral("买六"), QStringLiteral("买七"), QStringLiteral("买八"), QStringLiteral("买九"), QStringLiteral("买十"),
};
// Runs opposite to the buy levels: the best ask is the last entry, index 9, while the best bid is
// index 0.
const QStringList BoardSellLevelNames = {
    QStringLiteral("卖十"), QStringLiteral("卖九"), QStringLiteral("卖八"), QStringLiteral("卖七"), QStringLiteral("卖六"),
    QStringLiteral("卖五"), QStringLiteral("卖四"), QStringLiteral("卖三"), QStringLiteral("卖二"), QStringLiteral("卖一"),
};
const QString BoardLimitUpLabel = QStringLiteral("涨停");
const QString BoardLimitDownLabel = QStringLiteral("跌停");
const QString BoardLotLabel = QStringLiteral("每手");
const QString BoardBookLabel = QStringLiteral("按盘");

namespace QuoteColors {
const QColor Black(0, 0, 0);
const QColor DarkGrey(44, 44, 44);
const QColor Green(0, 199, 64);
const QColor Magenta(192, 0, 192);
const QColor LightGrey(193, 193, 193);
const QColor Yellow(255, 255, 0);
const QColor Red(255, 50, 50);
const QColor Olive(193, 193, 0);
const QColor White(255, 255, 255);
} // namespace QuoteColors

const char* const CashComponentCode = "159900";
const char* const HkSecurityType = "EQTY";

const QString RegistryTitle = QStringLiteral("ETF趋势套利(beta版)");
const QString WindowTitle = QStringLiteral("ETF趋势套利beta版");
const QString SettingsFilePath = QStringLiteral("/Data/QtEtfConfig.data");

namespace {

// Every value occurs once, so rowOfFloatTicks can find exactly one row for it.
const int floatTicks[11] = {20, 10, 5, 2, 1, 0, -1, -2, -5, -10, -20};

} // namespace

// Row 0 stands for the automatic price, whose code is the highest one; the other rows are shifted
// by one, so row 1 gives 0 and row 12 gives 11.
int priceTypeOfRow(int row)
{
    if (row < 0 || row > AutoPriceType)
        return -1;
    return row == 0 ? AutoPriceType : row - 1;
}

// The inverse of priceTypeOfRow: code 11 gives row 12, and AutoPriceType goes back to row 0.
int rowOfPriceType(int priceType)
{
    if (priceType < 0 || priceType > AutoPriceType)
        return -1;
    return priceType == AutoPriceType ? 0 : priceType + 1;
}

int floatTicksOfRow(int row)
{
    // A row outside the table gives 0, the same answer as row 5, so a caller cannot tell the two
    // apart.
    return row >= 0 && row < 11 ? floatTicks[row] : 0;
}

// Only exact values match: -5 gives row 8, while 3 is not in the table and gives -1.
int rowOfFloatTicks(int ticks)
{
    for (int row = 0; row < 11; ++row) {
        if (floatTicks[row] == ticks)
            return row;
    }
    return -1;
}
