/*
 * Converts the simulated exchange's instruments, ETF baskets, convertible bonds and new issues
 * into fixed-size API records. Each conversion starts from a zeroed record, fills it from the one
 * exchange object it is given, in some cases with a few extra values from the caller, and returns
 * it by value; nothing is remembered between calls. Text goes through copyAscii, copyName or
 * copyUtf8, depending on the encoding the field carries. Exchange prices arrive as integers scaled
 * by 10000: some fields get the real price through price(), others keep the scaled integer, often
 * narrowed by clamped(). ReferenceRequests calls these conversions while it builds an answer.
 */
#include "platform/quotewire/simulation/ReferenceRecords.h"

#include "platform/simexchange/SimExchange.h"
#include "platform/win32/CodePage.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>

namespace quotewire {

namespace {

// Exchange prices are integers in ten-thousandths, so 123400 stands for 12.34. The option
// volatility is scaled up by the same factor.
constexpr double PRICE_SCALE = 10000.0;

// Gives a record whose unassigned fields read as zero and whose unassigned texts are empty, so a
// conversion may leave fields out. The memset overwrites the object's bytes directly, so Record
// must be a plain data struct without virtual functions or members that own memory.
template <typename Record>
Record zeroed()
{
    Record record;
    std::memset(&record, 0, sizeof(record));
    return record;
}

// An ASCII text into a field, cut to leave the terminating zero.
void copyAscii(char* field, std::size_t size, const std::string& text)
{
    // Clearing the whole field first supplies the terminator and leaves no stray bytes behind a
    // short text. The size must be at least 1, because size - 1 is unsigned and would wrap around
    // for 0. A field of 7 bytes keeps the first 6 characters of an 8-character code.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// A UTF-8 text of the exchange as GBK into a field, cut on a character boundary.
void copyName(char* field, std::size_t size, const std::string& utf8)
{
    // The text is decoded to Unicode first, because GBK cannot be derived from the UTF-8 bytes
    // directly. The size is that of the field in GBK bytes; a common Chinese character takes 2
    // there against 3 in UTF-8.
    win32::copyGbk(field, static_cast<int>(size), QString::fromStdString(utf8));
}

// A UTF-8 text kept as UTF-8, cut before a character that would not fit whole.
void copyUtf8(char* field, std::size_t size, const std::string& utf8)
{
    // Three 3-byte characters make 9 bytes; for a field of 8 the first cut is at 7. Byte 7 is a
    // continuation byte (10xxxxxx), so the loop steps back to 6, where the third character starts,
    // and two whole characters are copied.
    std::size_t length = std::min(utf8.size(), size - 1);
    // The byte tested is the first one left out: if it continues a character, that character was
    // split. A text that fits whole has length equal to its size and skips the loop, so nothing is
    // read past its end.
    while (length > 0 && length < utf8.size() && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80)
        --length;
    std::memset(field, 0, size);
    std::memcpy(field, utf8.data(), length);
}

// Narrows a 64-bit exchange value to a 32-bit field by saturating: 3000000000 becomes 2147483647
// instead of wrapping to a negative number.
std::int32_t clamped(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Undoes the exchange's scaling for fields that hold the real price. Don't use it for fields that
// keep the scaled integer, or they end up 10000 times too small.
double price(std::int64_t scaled)
{
    return static_cast<double>(scaled) / PRICE_SCALE;
}

// Board name as a UTF-8 literal, to be written with copyName. The instrument kind is tested before
// the security type, so an index, ETF or bond gets its own name and never reaches the share boards
// below.
const char* boardOf(const sim::Instrument& instrument)
{
    switch (instrument.kind) {
    case sim::InstrumentKind::Index: return "指数";
    case sim::InstrumentKind::Etf: return "基金";
    case sim::InstrumentKind::Bond: return "债券";
    default: break;
    }
    if (instrument.securityType == sim::kSecChiNext)
        return "创业板";
    if (instrument.securityType == sim::kSecStar)
        return "科创板";
    // Whatever matched neither a kind nor one of the two special security types counts as the main
    // board.
    return "主板";
}

// Looks at the kind alone, so shares of all boards fall into the same category. The texts differ
// from those of boardOf for ETFs and bonds, so the two functions are not interchangeable.
const char* categoryOf(const sim::Instrument& instrument)
{
    switch (instrument.kind) {
    case sim::InstrumentKind::Index: return "指数";
    case sim::InstrumentKind::Etf: return "ETF";
    case sim::InstrumentKind::Bond: return "可转债";
    default: return "A股";
    }
}

char yesNo(bool value)
{
    return value ? 'Y' : 'N';
}

// Puts the exchange's letters before a code: 600000 in Shanghai becomes SH600000. Any market other
// than Shanghai gets SZ, so call it only for codes of these two exchanges.
std::string prefixed(const std::string& code, int market)
{
    return (market == sim::kMarketShanghai ? "SH" : "SZ") + code;
}

} // namespace

// The code-list entry of a tradable instrument. Both of its codes go out, code and code2, and the
// security type is passed on as the item's kind.
MarketCodeItem ReferenceRecords::codeItem(const sim::Instrument& instrument)
{
    auto item = zeroed<MarketCodeItem>();
    item.market = instrument.market;
    copyAscii(item.code, sizeof(item.code), instrument.code);
    copyAscii(item.code2, sizeof(item.code2), instrument.code2);
    copyName(item.name, sizeof(item.name), instrument.name);
    item.kind = instrument.securityType;
    item.decimals = instrument.decimals;
    return item;
}

// The item carries the purchase code and purchase name, not those of the share being issued. A new
// issue has no instrument behind it here, so the kind and the two decimals are fixed, and code2
// stays empty.
MarketCodeItem ReferenceRecords::codeItem(const sim::NewIssue& issue)
{
    auto item = zeroed<MarketCodeItem>();
    item.market = issue.market;
    copyAscii(item.code, sizeof(item.code), issue.purchaseCode);
    copyName(item.name, sizeof(item.name), issue.purchaseName);
    item.kind = sim::kSecNewIssue;
    item.decimals = 2;
    return item;
}

// Serves every instrument of the Shenzhen and Shanghai markets, so shares, indices, ETFs and bonds
// share this layout. Several values go out twice: as real prices through price(), and again as
// scaled integers in the fields ending in X.
MDAPI_StockBasicInfo ReferenceRecords::stockBasic(const sim::Instrument& instrument, int tradingDate,
                                                  const sim::ConvertibleBond* bond)
{
    auto record = zeroed<MDAPI_StockBasicInfo>();
    // An upper limit of zero means that the instrument trades without price limits. This one flag
    // decides limitType, priceLimitFlag and both protection prices, so that they cannot contradict
    // each other.
    const bool limited = instrument.limitUp > 0;
    const bool star = instrument.securityType == sim::kSecStar;
    record.market = instrument.market;
    record.securityType = instrument.securityType;
    record.decimals = instrument.decimals;
    record.listDate = instrument.listDate;
    copyAscii(record.exchange, sizeof(record.exchange), instrument.market == sim::kMarketShanghai ? "SSE" : "SZSE");
    copyAscii(record.code, sizeof(record.code), instrument.code);
    copyName(record.name, sizeof(record.name), instrument.name);
    // Board, category and names contain Chinese text and need the GBK conversion; copyAscii would
    // store their UTF-8 bytes unchanged.
    copyName(record.board, sizeof(record.board), boardOf(instrument));
    copyAscii(record.currency, sizeof(record.currency), "CNY");
    copyAscii(record.status, sizeof(record.status), instrument.suspended ? "S" : "N");
    copyAscii(record.dayTrade, sizeof(record.dayTrade), instrument.tPlusZero ? "1" : "0");
    record.prevClose = price(instrument.prevClose);
    record.lotSize = clamped(instrument.lotSize);
    record.tickSize = price(instrument.tickSize);
    record.minQty = instrument.minQty;
    record.limitType = limited ? 1 : 0;
    record.buyQtyFloor = instrument.minQty;
    record.maxMarketQty = instrument.maxMarketQty;
    record.minLimitBuyQty = instrument.minQty;
    record.maxLimitBuyQty = instrument.maxQty;
    record.suspended = instrument.suspended ? 1 : 0;
    record.priceTick = price(instrument.tickSize);
    // N marks an instrument with price limits and P one without, in step with the 1 and 0 of
    // limitType.
    record.priceLimitFlag = limited ? 'N' : 'P';
    // Market orders are protected within the day's price range; without limits the
    // range reaches from one tick to ten times the previous close.
    record.highProtectPrice = static_cast<std::uint32_t>(limited ? instrument.limitUp : instrument.prevClose * 10);
    // Both protection prices stay scaled by 10000. Without limits, a previous close of 100000
    // (10.00) and a tick of 100 (0.01) give a range from 100 to 1000000, which is 0.01 to 100.00.
    record.lowProtectPrice = static_cast<std::uint32_t>(limited ? instrument.limitDown : instrument.tickSize);
    record.limitRatio = instrument.limitRatio;
    record.conversionPrice = price(instrument.conversionPrice);
    record.marketOrderAllowed = yesNo(instrument.kind != sim::InstrumentKind::Index);
    record.starFlag = yesNo(star);
    // This must come before the limit-rule byte is written, since copyAscii clears the whole
    // field. With no underlying code the field is then all zeros, and the single byte stored next
    // is followed by zeros.
    copyAscii(record.underlyingCode, sizeof(record.underlyingCode), instrument.underlyingCode);
    // A share has no underlying: the field's first byte carries its limit-rule code.
    if (instrument.underlyingCode.empty())
        record.underlyingCode[0] = static_cast<char>(instrument.limitRule);
    record.minMarketBuyQty = instrument.minQty;
    record.maxMarketBuyQty = instrument.maxMarketQty;
    record.limitDownX = instrument.limitDown;
    record.tickSizeX = instrument.tickSize;
    record.multiplier = 1;
    // Fills the field to its last position, so it holds no terminating zero and must not be read
    // as a C string. Listing flags of Y and N give Y, N and then N up to the end; flags beyond the
    // field's size are dropped.
    for (std::size_t i = 0; i < sizeof(record.flags); ++i)
        record.flags[i] = i < instrument.listingFlags.size() ? instrument.listingFlags[i] : 'N';
    copyName(record.category, sizeof(record.category), categoryOf(instrument));
    copyName(record.fullName, sizeof(record.fullName), instrument.name);
    return record;
}

// Prices are split here: tickSize is a real price, while prevSettleX, limitUpX and limitDownX keep
// the factor of 10000. Quantities are clamped because the record holds them in 32 bits.
MDAPI_FutureBasicInfo ReferenceRecords::futureBasic(const sim::Instrument& instrument, int tradingDate)
{
    auto record = zeroed<MDAPI_FutureBasicInfo>();
    copyAscii(record.code, sizeof(record.code), instrument.code);
    record.market = instrument.market;
    copyName(record.name, sizeof(record.name), instrument.name);
    copyAscii(record.exchange, sizeof(record.exchange), instrument.exchangeCode);
    copyAscii(record.product, sizeof(record.product), instrument.product);
    record.productClass = '1';
    record.expiryDate = instrument.expiryDate;
    // The expiry date is a number of the form YYYYMMDD. For 20250620 the division by 10000 gives
    // the year 2025; dividing by 100 gives 202506, whose remainder by 100 is the month 6.
    record.deliveryYear = instrument.expiryDate / 10000;
    record.deliveryMonth = instrument.expiryDate / 100 % 100;
    record.maxMarketQty = clamped(instrument.maxMarketQty);
    record.minMarketQty = 1;
    record.maxLimitQty = clamped(instrument.maxQty);
    record.minLimitQty = clamped(instrument.minQty);
    record.tickSize = price(instrument.tickSize);
    record.multiplier = clamped(instrument.multiplier);
    record.tradingDate = tradingDate;
    // The exchange data has one date per contract, so delivery starts and ends on the expiry day.
    record.startDeliveryDate = instrument.expiryDate;
    record.endDeliveryDate = instrument.expiryDate;
    record.prevOpenInterest = clamped(instrument.prevOpenInterest);
    record.lifePhase = '1';
    record.isTrading = instrument.suspended ? 0 : 1;
    record.positionType = '2';
    record.positionDateType = '2';
    // One margin ratio serves both directions.
    record.longMarginRatio = instrument.marginRatio;
    record.shortMarginRatio = instrument.marginRatio;
    record.marginAlgorithm = '1';
    copyAscii(record.underlying, sizeof(record.underlying), instrument.product);
    record.underlyingMultiple = 1;
    record.combinationType = '0';
    record.prevSettleX = clamped(instrument.prevSettle);
    record.limitUpX = clamped(instrument.limitUp);
    record.limitDownX = clamped(instrument.limitDown);
    // The code the contract has at its own exchange comes from code2, while record.code above
    // holds the primary code.
    copyAscii(record.exchangeInstId, sizeof(record.exchangeInstId), instrument.code2);
    record.dayTrade = instrument.tPlusZero ? '1' : '0';
    return record;
}

// The underlying's previous close is passed in because the option's own instrument does not carry
// it; the caller looks it up. It is scaled by 10000 like the other prices, and an unknown
// underlying ends up as 0.0 in the record.
MDAPI_OptionBasicInfo ReferenceRecords::optionBasic(const sim::Instrument& instrument, int tradingDate,
                                                    std::int64_t underlyingPrevClose)
{
    auto record = zeroed<MDAPI_OptionBasicInfo>();
    record.market = instrument.market;
    record.securityType = instrument.securityType;
    copyAscii(record.code, sizeof(record.code), instrument.code);
    copyAscii(record.tradingCode, sizeof(record.tradingCode), instrument.code2);
    copyName(record.name, sizeof(record.name), instrument.name);
    copyAscii(record.underlyingType, sizeof(record.underlyingType), "EBS");
    copyAscii(record.underlyingCode, sizeof(record.underlyingCode), instrument.underlyingCode);
    copyAscii(record.exerciseType, sizeof(record.exerciseType), "E");
    record.callPut = instrument.callPut;
    record.adjustFlag = 'N';
    record.multiplier = clamped(instrument.multiplier);
    record.strikeX = clamped(instrument.strike);
    record.listDate = instrument.listDate;
    // Expiry, exercise and delivery all fall on the same day.
    record.expiryDate = instrument.expiryDate;
    record.exerciseDate = instrument.expiryDate;
    record.deliveryDate = instrument.expiryDate;
    record.underlyingMarket = instrument.underlyingMarket;
    record.lotSize = clamped(instrument.lotSize);
    record.priceLimitType = 'N';
    record.minLimitQty = clamped(instrument.minQty);
    record.maxLimitQty = clamped(instrument.maxQty);
    record.minMarketQty = 1;
    record.status = instrument.suspended ? '1' : '0';
    record.limitUpX = clamped(instrument.limitUp);
    record.limitDownX = clamped(instrument.limitDown);
    record.prevSettle = price(instrument.prevSettle);
    record.underlyingPrevClose = price(underlyingPrevClose);
    record.tickSize = price(instrument.tickSize);
    record.maxMarketQty = clamped(instrument.maxMarketQty);
    record.prevOpenInterest = clamped(instrument.prevOpenInterest);
    // Adding 0.5 before the cast rounds to the nearest unit, where the cast alone would cut off:
    // 0.23456 becomes 2345.6, then 2346.1, and is stored as 2346.
    record.volatilityX = clamped(static_cast<std::int64_t>(instrument.volatility * PRICE_SCALE + 0.5));
    // Takes year and month as YYMM from the expiry date: 20250625 / 100 is 202506, and its
    // remainder by 10000 is 2506.
    copyAscii(record.monthCode, sizeof(record.monthCode), std::to_string(instrument.expiryDate / 100 % 10000));
    record.tradingDate = tradingDate;
    return record;
}

// Hong Kong records have their own layout with fixed currency, board and segment texts. The single
// instrument name fills the name, shortName and fullName fields, each cut to its own size.
MDAPI_HKStockBasicInfo ReferenceRecords::hkBasic(const sim::Instrument& instrument)
{
    auto record = zeroed<MDAPI_HKStockBasicInfo>();
    record.market = instrument.market;
    record.securityType = instrument.securityType;
    copyAscii(record.code, sizeof(record.code), instrument.code);
    copyAscii(record.board, sizeof(record.board), "MAIN");
    copyName(record.name, sizeof(record.name), instrument.name);
    copyName(record.shortName, sizeof(record.shortName), instrument.name);
    copyName(record.fullName, sizeof(record.fullName), instrument.name);
    copyAscii(record.currency, sizeof(record.currency), "HKD");
    copyAscii(record.segment, sizeof(record.segment), "MAIN");
    copyAscii(record.kind, sizeof(record.kind), "EQTY");
    copyAscii(record.status, sizeof(record.status), instrument.suspended ? "S" : "N");
    record.decimals = instrument.decimals;
    record.prevClose = price(instrument.prevClose);
    copyAscii(record.shortSell, sizeof(record.shortSell), "N");
    // The tick depends on the price level, so it is worked out from the previous close and not
    // taken from instrument.tickSize as in the other conversions. hkTickSize takes the scaled
    // price and its result is scaled too.
    record.tickSize = price(sim::SimExchange::hkTickSize(instrument.prevClose));
    record.listDate = instrument.listDate;
    record.roundLot = clamped(instrument.lotSize);
    copyAscii(record.isin, sizeof(record.isin), "HK" + instrument.code);
    record.szConnect = instrument.szConnect ? 1 : 0;
    record.shConnect = instrument.shConnect ? 1 : 0;
    return record;
}

// The head of one fund in the Shenzhen layout; the components are converted one by one with
// szEtfComponent and travel separately.
MDAPI_SZETFHead ReferenceRecords::szEtfHead(const sim::EtfBasket& basket)
{
    auto head = zeroed<MDAPI_SZETFHead>();
    head.market = basket.market;
    head.fundKind = basket.fundKind;
    copyAscii(head.code, sizeof(head.code), basket.code);
    copyName(head.name, sizeof(head.name), basket.name);
    head.creationUnit = clamped(basket.creationUnit);
    head.estimatedCash = basket.estimatedCash;
    head.maxCashRatio = basket.maxCashRatio;
    head.iopvFlag = yesNo(basket.publishIopv);
    head.creationFlag = yesNo(basket.creationOpen);
    head.redemptionFlag = yesNo(basket.redemptionOpen);
    head.recordVersion = 1;
    // Must equal the number of component records sent for this fund, since the components of all
    // funds of a market are packed one after another.
    head.componentCount = static_cast<std::int32_t>(basket.components.size());
    head.tradingDay = basket.tradingDay;
    head.prevTradingDay = basket.prevTradingDay;
    head.cashComponent = basket.cashComponent;
    head.navPerUnit = basket.navPerUnit;
    head.navPerShare = basket.navPerShare;
    copyAscii(head.creationCode, sizeof(head.creationCode), basket.creationCode);
    return head;
}

// Same basket as in szEtfHead but another struct with other field names, here fundName for the
// name. The two heads are not interchangeable, so a market's list must be built from one kind
// only.
MDAPI_SHETFHead ReferenceRecords::shEtfHead(const sim::EtfBasket& basket)
{
    auto head = zeroed<MDAPI_SHETFHead>();
    head.market = basket.market;
    head.fundKind = basket.fundKind;
    copyAscii(head.code, sizeof(head.code), basket.code);
    copyAscii(head.creationCode, sizeof(head.creationCode), basket.creationCode);
    head.creationUnit = clamped(basket.creationUnit);
    head.maxCashRatio = basket.maxCashRatio;
    head.iopvFlag = yesNo(basket.publishIopv);
    head.creationFlag = yesNo(basket.creationOpen);
    head.redemptionFlag = yesNo(basket.redemptionOpen);
    head.componentCount = static_cast<std::int32_t>(basket.components.size());
    head.estimatedCash = basket.estimatedCash;
    head.tradingDay = basket.tradingDay;
    head.prevTradingDay = basket.prevTradingDay;
    head.cashComponent = basket.cashComponent;
    head.navPerUnit = basket.navPerUnit;
    head.navPerShare = basket.navPerShare;
    copyAscii(head.version, sizeof(head.version), "2.1");
    head.recordFlag = '1';
    head.prevNavPerShare = basket.navPerShare;
    head.fundStatus = '1';
    copyName(head.fundName, sizeof(head.fundName), basket.name);
    return head;
}

// The Shenzhen layout has a single rate, filled with the premium ratio; the discount ratio of the
// component is not carried.
MDAPI_SZETFComponent ReferenceRecords::szEtfComponent(const sim::EtfComponent& component)
{
    auto record = zeroed<MDAPI_SZETFComponent>();
    record.market = component.market;
    copyAscii(record.code, sizeof(record.code), component.code);
    copyName(record.name, sizeof(record.name), component.name);
    record.quantity = clamped(component.quantity);
    record.rate = component.premiumRatio;
    record.creationAmount = component.creationAmount;
    record.redemptionAmount = component.redemptionAmount;
    record.cashFlag = component.cashFlag;
    return record;
}

// Unlike the Shenzhen record, this one has separate rates for creation (premium) and redemption
// (discount), and names the component's market both as a digit and as text.
MDAPI_SHETFComponent ReferenceRecords::shEtfComponent(const sim::EtfComponent& component)
{
    auto record = zeroed<MDAPI_SHETFComponent>();
    record.market = component.market;
    copyAscii(record.code, sizeof(record.code), component.code);
    copyName(record.name, sizeof(record.name), component.name);
    record.quantity = clamped(component.quantity);
    record.creationRate = component.premiumRatio;
    record.creationAmount = component.creationAmount;
    record.cashFlag = component.cashFlag;
    record.redemptionRate = component.discountRatio;
    record.redemptionAmount = component.redemptionAmount;
    // Clamping keeps the result a single decimal digit: market 1 gives '1', and a market of 12
    // would give '9' instead of a character beyond the digits.
    record.marketFlag = static_cast<char>('0' + std::clamp(component.market, 0, 9));
    const char* place = component.market == sim::kMarketShanghai ? "上海"
                        : component.market == sim::kMarketHongKong ? "香港"
                                                                    : "深圳";
    copyName(record.marketName, sizeof(record.marketName), place);
    return record;
}

// Codes in this list carry an exchange prefix, unlike those in the other records. The stock's
// prefix is taken from the stock's own market, not from the bond's.
MDAPI_CBItem ReferenceRecords::cbItem(const sim::ConvertibleBond& bond)
{
    auto item = zeroed<MDAPI_CBItem>();
    item.market = bond.market;
    item.kind = bond.kind;
    copyAscii(item.code, sizeof(item.code), prefixed(bond.code, bond.market));
    // copyUtf8 and not copyName: a reader of this list decodes names as UTF-8, so GBK bytes would
    // show up garbled.
    copyUtf8(item.name, sizeof(item.name), bond.name);
    copyAscii(item.stockCode, sizeof(item.stockCode), prefixed(bond.stockCode, bond.stockMarket));
    copyUtf8(item.stockName, sizeof(item.stockName), bond.stockName);
    item.conversionPrice = price(bond.conversionPrice);
    item.conversionStart = bond.conversionStart;
    return item;
}

// The purchase code and name, used to subscribe, are kept apart from the code and name of the
// security itself.
CTZDCM_PurchaseOfNewData ReferenceRecords::newIssue(const sim::NewIssue& issue)
{
    auto record = zeroed<CTZDCM_PurchaseOfNewData>();
    record.market = issue.market;
    copyAscii(record.purchaseCode, sizeof(record.purchaseCode), issue.purchaseCode);
    copyName(record.purchaseName, sizeof(record.purchaseName), issue.purchaseName);
    copyAscii(record.code, sizeof(record.code), issue.code);
    copyName(record.name, sizeof(record.name), issue.name);
    record.date = issue.date;
    // The exchange has one fixed issue price, so the range collapses to that price. Both ends stay
    // as the exchange's integer, without price().
    record.priceHigh = clamped(issue.issuePrice);
    record.priceLow = clamped(issue.issuePrice);
    record.maxQty = clamped(issue.maxQty);
    record.minQty = clamped(issue.minQty);
    return record;
}

} // namespace quotewire
