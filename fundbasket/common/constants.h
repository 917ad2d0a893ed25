#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>

// Texts and values shared by the module's source files; built when the module loads and
// read from any thread.

// Price levels of every price box, automatic level first; rows map to PRICETYPE values.
extern const QStringList PriceTypeNames;
// The same with the counterparty price in front and "最新价" for the last price.
extern const std::array<QString, 25> OrderPriceNames;
// Price offsets in ticks, from "上浮20" down to "下浮20".
extern const QStringList FloatTypeNames;
extern const std::array<QString, 11> FloatTypeNameArray;

// Quote board texts, top row first for the sell side.
extern const QStringList BoardBuyLevelNames;
extern const QStringList BoardSellLevelNames;
extern const QString BoardLimitUpLabel;    // "涨停"
extern const QString BoardLimitDownLabel;  // "跌停"
extern const QString BoardLotLabel;        // "每手"
extern const QString BoardBookLabel;       // "按盘"

// Colours of the quote detail pane.
namespace QuoteColors {
extern const QColor Black;
extern const QColor DarkGrey;
extern const QColor Green;
extern const QColor Magenta;
extern const QColor LightGrey;
extern const QColor Yellow;
extern const QColor Red;
extern const QColor Olive;
extern const QColor White;
} // namespace QuoteColors

// The Shenzhen code that stands for the cash part of a cross-market ETF's list; never a stock.
extern const char* const CashComponentCode;     // "159900"
// Security type of Hong Kong constituents for the business core's Hong Kong price function.
extern const char* const HkSecurityType;        // "EQTY"

// Title registered with the window registry, and the title of every module window.
extern const QString RegistryTitle;             // "ETF趋势套利(beta版)"
extern const QString WindowTitle;               // "ETF趋势套利beta版"
// The module settings file, relative to the program folder.
extern const QString SettingsFilePath;          // "/Data/QtEtfConfig.data"

// The PRICETYPE of the business core that the automatic order-book level stands for.
constexpr int AutoPriceType = 23;

// Row of a price box <-> PRICETYPE: row 0 is the automatic level 23, row r any other r - 1.
// Out of range: -1.
int priceTypeOfRow(int row);
int rowOfPriceType(int priceType);
// Row of an offset box <-> FLOATTYPE ticks (20, 10, 5, 2, 1, 0, -1, -2, -5, -10, -20). A row
// out of range gives no offset (0), since -1 is an offset itself; an offset not offered, row -1.
int floatTicksOfRow(int row);
int rowOfFloatTicks(int ticks);
