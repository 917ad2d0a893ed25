/*
 * Builds the simulation's instrument tables for one trading day from tab-separated files in a
 * folder. load() clears the object and runs one loader per file in a fixed order, since bonds,
 * funds, indices, options and holdings look up instruments that earlier loaders stored. Each
 * instrument goes through add(), which rejects unusable and duplicate entries. Errors stop the
 * load with a message in error, while rows that can be left out are skipped with a line in
 * warnings. After a failed load the object holds whatever was read up to that point.
 */
#include "ReferenceData.h"

#include "OptionMath.h"
#include "PriceRules.h"
#include "TabFile.h"
#include "TradingClock.h"
#include "platform/win32/ProgramFolder.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace sim {

namespace {

std::int64_t yuan(double value)
{
    // Scales first and then rounds to a whole unit, so a decimal such as 11.615, which has no
    // exact binary form, still lands on the intended integer.
    return PriceRules::toPrice(value * static_cast<double>(kPriceScale));
}

int decimalsOf(double tick)
{
    int decimals = 0;
    // Multiplies by ten until the tick is whole: 0.02 becomes 0.2, then 2, giving 2 decimals,
    // while 5 gives 0. The tolerance absorbs binary noise from the multiplications, and the count
    // stops at 4, the finest step that prices x10000 can hold.
    while (decimals < 4 && std::fabs(tick - std::round(tick)) > 1e-9) {
        tick *= 10;
        ++decimals;
    }
    return decimals;
}

// The optional marks of a share, space-separated: "nolimit" (no price limits, a STAR
// listing's first days), "rule=10" or "rule=17" (limits derived from the previous close),
// "flags=XXXX" (four 'Y'/'N'). False for anything else.
bool applyMarks(Instrument& in, const std::string& marks)
{
    std::size_t at = 0;
    while (at < marks.size()) {
        // When no further space is found, find() returns npos and min() turns it into the end of
        // the text. The start then moves one past the end, which finishes the loop. Doubled spaces
        // give an empty mark, which is skipped.
        const std::size_t end = std::min(marks.find(' ', at), marks.size());
        const std::string mark = marks.substr(at, end - at);
        at = end + 1;
        if (mark.empty())
            continue;
        // This overwrites the ratio that classifyShare() set, so marks must be applied after
        // classifying and before applyLimits(), which turns a zero ratio into zero limits.
        if (mark == "nolimit")
            in.limitRatio = 0;
        else if (mark == "rule=10" || mark == "rule=17")
            in.limitRule = std::stoi(mark.substr(5));
        else if (mark.size() == 10 && mark.compare(0, 6, "flags=") == 0
                 && mark.find_first_not_of("YN", 6) == std::string::npos)
            in.listingFlags = mark.substr(6);
        else
            return false;
    }
    return true;
}

std::string where(const TabFile& file, const TabFile::Row& row)
{
    // Common prefix of the row messages, so that an error or warning points to the file and line
    // to correct.
    return file.path() + " line " + std::to_string(row.line());
}

} // namespace

// The program folder's, wherever the program was started from.
std::string ReferenceData::defaultFolder()
{
    return win32::programFile(std::string("simmarket"));
}

bool ReferenceData::load(const std::string& folder, int tradingDate, double hkdRate, std::string& error,
                         std::vector<std::string>& warnings)
{
    *this = ReferenceData();
    // Date and rate are set after the reset, which would otherwise wipe them. The loaders read
    // both: the date for option expiry and default issue dates, the rate for the cash value of
    // Hong Kong components.
    m_date = tradingDate;
    m_hkdRate = hkdRate;
    // The order matters, and && stops at the first failure. Stocks come before bonds and indices,
    // stocks and Hong Kong shares before the fund components, funds before the options written on
    // them, and holdings last because they may name any instrument.
    return loadStocks(folder, error) && loadHongKong(folder, error) && loadBonds(folder, error)
        && loadEtfs(folder, error, warnings) && loadIndices(folder, error, warnings)
        && loadFutures(folder, error) && loadOptions(folder, error, warnings)
        && loadNewIssues(folder, error) && loadHoldings(folder, error, warnings);
}

bool ReferenceData::add(Instrument in, std::string& error)
{
    // A previous close of zero or less is refused because price limits and walk bounds are derived
    // from it.
    if (in.code.empty() || in.prevClose <= 0) {
        error = "instrument " + in.code + " of market " + std::to_string(in.market) + " has no code or previous close";
        return false;
    }
    // Instruments without a settlement price of their own take the previous close, so later code
    // can read either field.
    if (in.prevSettle <= 0)
        in.prevSettle = in.prevClose;
    // The key is copied before the instrument is moved into the map. The duplicate message below
    // needs it, and the moved-from object may no longer hold its code.
    const CodeRef ref = in.ref();
    if (!m_instruments.emplace(ref, std::move(in)).second) {
        error = "instrument " + ref.code + " of market " + std::to_string(ref.market) + " is listed twice";
        return false;
    }
    return true;
}

const Instrument* ReferenceData::find(const CodeRef& ref) const
{
    auto it = m_instruments.find(ref);
    return it == m_instruments.end() ? nullptr : &it->second;
}

const EtfBasket* ReferenceData::findEtf(const std::string& code, int market) const
{
    // A fund answers to both its trading code and its creation code, within one market. The result
    // points into m_etfs, or is null when neither code matches.
    for (const EtfBasket& etf : m_etfs)
        if (etf.market == market && (etf.code == code || etf.creationCode == code))
            return &etf;
    return nullptr;
}

bool ReferenceData::loadStocks(const std::string& folder, std::string& error)
{
    TabFile file;
    if (!file.load(folder + "/stocks.tsv", {"code", "market", "name", "prevClose"}, error))
        return false;
    for (const TabFile::Row& row : file.rows()) {
        Instrument in;
        in.code = row.text("code");
        in.market = static_cast<int>(row.integer("market", -1));
        in.name = row.text("name");
        // A missing market column reads as -1 and is refused here too, so a share cannot slip in
        // without a market.
        if (in.market != kMarketShenzhen && in.market != kMarketShanghai) {
            error = where(file, row) + ": a share trades in Shenzhen (0) or Shanghai (1)";
            return false;
        }
        // Needs the code and name read above, as the name can lower the ratio to 5%. It also sets
        // the tick, which applyLimits() divides by further down.
        PriceRules::classifyShare(in);
        in.prevClose = yuan(row.number("prevClose"));
        in.listDate = static_cast<int>(row.integer("listDate"));
        in.suspended = row.integer("suspended") != 0;
        in.totalShares = row.number("totalShares");
        // An unknown mark is an error and not a warning, since a misspelt "nolimit" would
        // otherwise leave the share with ordinary limits unnoticed.
        if (!applyMarks(in, row.text("marks"))) {
            error = where(file, row) + ": marks \"" + row.text("marks") + "\" are not understood";
            return false;
        }
        PriceRules::applyLimits(in);
        if (!add(std::move(in), error))
            return false;
    }
    return true;
}

bool ReferenceData::loadHongKong(const std::string& folder, std::string& error)
{
    TabFile file;
    if (!file.load(folder + "/hkstocks.tsv", {"code", "name", "lotSize", "prevClose"}, error))
        return false;
    for (const TabFile::Row& row : file.rows()) {
        Instrument in;
        in.code = row.text("code");
        in.market = kMarketHongKong;
        in.name = row.text("name");
        in.kind = InstrumentKind::HkStock;
        in.securityType = kSecHkStock;
        in.decimals = 3;
        // The board lot differs from share to share, so it comes from the file, defaulting to 100
        // and never below 1. The order bounds follow from it: a lot of 500 allows 500 to 1,500,000
        // shares.
        in.lotSize = std::max<std::int64_t>(1, row.integer("lotSize", 100));
        in.minQty = in.lotSize;
        in.maxQty = in.lotSize * 3000;
        in.tPlusZero = true;
        in.prevClose = yuan(row.number("prevClose"));
        // This is the step at the previous close only. PriceRules::tickAt() looks the step up
        // again for each price, because it changes as the price moves into another band.
        in.tickSize = PriceRules::hkTick(in.prevClose);
        const std::string connect = row.text("connect");
        if (!connect.empty() && connect != "both" && connect != "sh" && connect != "sz" && connect != "none") {
            error = where(file, row) + ": connect is both, sh, sz or none";
            return false;
        }
        // An empty connect column counts as "both", so a file without it makes the shares tradable
        // through either link, while "none" clears both flags.
        in.shConnect = connect.empty() || connect == "both" || connect == "sh";
        in.szConnect = connect.empty() || connect == "both" || connect == "sz";
        if (!add(std::move(in), error))
            return false;
    }
    return true;
}

bool ReferenceData::loadBonds(const std::string& folder, std::string& error)
{
    TabFile file;
    if (!file.load(folder + "/bonds.tsv", {"code", "market", "name", "stockCode", "stockMarket", "conversionPrice", "prevClose"}, error))
        return false;
    for (const TabFile::Row& row : file.rows()) {
        ConvertibleBond bond;
        bond.code = row.text("code");
        bond.market = static_cast<int>(row.integer("market", -1));
        bond.name = row.text("name");
        bond.stockCode = row.text("stockCode");
        bond.stockMarket = static_cast<int>(row.integer("stockMarket", -1));
        bond.conversionPrice = yuan(row.number("conversionPrice"));
        bond.conversionStart = static_cast<int>(row.integer("conversionStart"));
        // The stock must already be loaded. A bond without it is an error, unlike an option
        // without its underlying, which is only skipped.
        const Instrument* stock = find({bond.stockCode, bond.stockMarket});
        if (!stock) {
            error = where(file, row) + ": the underlying stock " + bond.stockCode + " is not listed";
            return false;
        }
        bond.stockName = stock->name;

        Instrument in;
        in.code = bond.code;
        in.market = bond.market;
        in.name = bond.name;
        in.kind = InstrumentKind::Bond;
        in.securityType = kSecConvertible;
        in.decimals = 3;
        // A tick of 10 is 0.001 yuan, matching the 3 decimals. With the 20% ratio below, a close
        // of 120.000 gives limits of 144.000 and 96.000.
        in.tickSize = 10;
        in.lotSize = 10;
        in.minQty = 10;
        in.maxQty = 100000;
        in.limitRatio = 0.20;
        in.tPlusZero = true;
        in.underlyingCode = bond.stockCode;
        in.underlyingMarket = bond.stockMarket;
        in.conversionPrice = bond.conversionPrice;
        in.prevClose = yuan(row.number("prevClose"));
        PriceRules::applyLimits(in);
        if (!add(std::move(in), error))
            return false;
        // Recorded only after add() has accepted the instrument, so each bond in this list also
        // has its entry in the instrument map.
        m_bonds.push_back(bond);
    }
    return true;
}

bool ReferenceData::loadEtfs(const std::string& folder, std::string& error, std::vector<std::string>& warnings)
{
    TabFile heads;
    if (!heads.load(folder + "/etfs.tsv", {"code", "market", "name", "creationCode", "creationUnit", "prevClose"}, error))
        return false;
    TabFile parts;
    if (!parts.load(folder + "/etf_components.tsv", {"etf", "etfMarket", "code", "market", "quantity", "cashFlag"}, error))
        return false;
    const int prevDay = TradingClock::addDays(m_date, -1);
    for (const TabFile::Row& row : heads.rows()) {
        EtfBasket etf;
        etf.code = row.text("code");
        etf.market = static_cast<int>(row.integer("market", -1));
        etf.name = row.text("name");
        etf.creationCode = row.text("creationCode");
        etf.fundKind = static_cast<int>(row.integer("fundKind", kEtfListSingleMarket));
        etf.creationUnit = row.integer("creationUnit");
        etf.cashComponent = row.number("cashComponent");
        // Without an estimate in the file, the known cash component stands in for it.
        etf.estimatedCash = row.number("estimatedCash", etf.cashComponent);
        etf.maxCashRatio = row.number("maxCashRatio", 0.5);
        etf.navPerUnit = row.number("navPerUnit");
        etf.navPerShare = row.number("prevClose");
        etf.tradingDay = m_date;
        etf.prevTradingDay = prevDay;
        // Creations and redemptions are counted in whole units, so a zero or missing unit would
        // leave nothing to count by.
        if (etf.creationUnit <= 0) {
            error = where(heads, row) + ": an ETF needs a creation unit";
            return false;
        }

        Instrument in;
        in.code = etf.code;
        in.market = etf.market;
        in.name = etf.name;
        in.kind = InstrumentKind::Etf;
        in.securityType = static_cast<int>(row.integer("securityKind", kSecEtf));
        in.decimals = 3;
        in.tickSize = 10;
        in.limitRatio = row.number("limitRatio", 0.10);
        in.tPlusZero = etf.fundKind == kEtfListCrossBorder;   // cross-border ETFs turn over on the day
        in.prevClose = yuan(row.number("prevClose"));
        PriceRules::applyLimits(in);
        if (!add(std::move(in), error))
            return false;
        m_etfs.push_back(std::move(etf));
    }
    // Components are attached in a second pass, once all funds exist, so the order of rows in the
    // two files does not have to agree.
    for (const TabFile::Row& row : parts.rows()) {
        const std::string etfCode = row.text("etf");
        const int etfMarket = static_cast<int>(row.integer("etfMarket", -1));
        // Matches the trading code and market only; a component row that gives the creation code
        // finds no fund and is skipped.
        auto it = std::find_if(m_etfs.begin(), m_etfs.end(),
                               [&](const EtfBasket& e) { return e.code == etfCode && e.market == etfMarket; });
        if (it == m_etfs.end()) {
            warnings.push_back(where(parts, row) + ": no ETF " + etfCode + ", component skipped");
            continue;
        }
        EtfComponent c;
        c.code = row.text("code");
        c.market = static_cast<int>(row.integer("market", -1));
        c.quantity = row.integer("quantity");
        const std::string flag = row.text("cashFlag");
        // Only the first character counts, and an empty column means that cash may replace the
        // shares.
        c.cashFlag = flag.empty() ? kCashAllowed : flag[0];
        c.premiumRatio = row.number("premiumRatio");
        c.discountRatio = row.number("discountRatio");
        c.creationAmount = row.number("creationAmount");
        c.redemptionAmount = row.number("redemptionAmount");
        const Instrument* stock = find({c.code, c.market});
        // A cash line ("159900" 申赎现金 of the Shenzhen lists) names no security: it is always
        // paid with its amount.
        const bool cashLine = !stock && c.mustCash() && c.quantity >= 0 && c.creationAmount > 0;
        // A listed component needs a positive quantity, while a cash line may have zero because
        // its amount is what counts. The flag must lie between '0' and '8'. One bad row costs the
        // fund that component, not the whole load.
        if ((!stock && !cashLine) || (stock && c.quantity <= 0) || c.cashFlag < '0' || c.cashFlag > '8') {
            warnings.push_back(where(parts, row) + ": component " + c.code + " unknown or malformed, skipped");
            continue;
        }
        // A name in the file wins over the listed one. A cash line has no instrument to take a
        // name from, so it uses the column even when that is empty.
        c.name = row.has("name") || !stock ? row.text("name") : stock->name;
        // Here stock cannot be null: a row without one passed the check above only with a positive
        // creation amount. The missing amount is worked out from the previous close, in yuan. For
        // 200 Hong Kong shares at 50 and a rate of 0.92 the value is 9200; a premium ratio of 0.1
        // makes the creation amount 10120, and redemption uses the plain 9200.
        if (c.cashOnly() && c.creationAmount <= 0) {
            const double rate = c.market == kMarketHongKong ? m_hkdRate : 1.0;
            const double value = static_cast<double>(c.quantity) * static_cast<double>(stock->prevClose) / kPriceScale * rate;
            c.creationAmount = value * (1 + c.premiumRatio);
            c.redemptionAmount = value;
        }
        it->components.push_back(std::move(c));
    }
    return true;
}

std::vector<CodeRef> ReferenceData::membersOf(const std::string& rule, std::vector<std::string>& warnings) const
{
    std::vector<CodeRef> members;
    // Shared filter for the "@" rules. It admits only instruments of kind Stock, so Hong Kong
    // shares, bonds and funds stay out even where their market or code would fit.
    auto byRule = [&](auto keep) {
        for (const auto& [ref, in] : m_instruments)
            if (in.kind == InstrumentKind::Stock && keep(in))
                members.push_back(ref);
    };
    if (rule == "@SH")
        byRule([](const Instrument& in) { return in.market == kMarketShanghai; });
    else if (rule == "@SZ")
        byRule([](const Instrument& in) { return in.market == kMarketShenzhen; });
    else if (rule == "@300")
        byRule([](const Instrument& in) { return in.securityType == kSecChiNext; });
    else if (rule == "@688")
        byRule([](const Instrument& in) { return in.securityType == kSecStar; });
    else if (rule == "@002")
        byRule([](const Instrument& in) { return in.code.rfind("002", 0) == 0; });
    else {
        // Anything else is read as a list of code.market items: "600000.1,000001.0" names one
        // Shanghai and one Shenzhen share. An item without a dot gets market -1. An unknown "@"
        // rule also ends up here and is reported as an unlisted member.
        std::istringstream in(rule);
        std::string item;
        while (std::getline(in, item, ',')) {
            const std::size_t dot = item.find('.');
            CodeRef ref{item.substr(0, dot), dot == std::string::npos ? -1 : std::atoi(item.c_str() + dot + 1)};
            if (find(ref))
                members.push_back(ref);
            else
                warnings.push_back("index member " + item + " is not listed, skipped");
        }
    }
    return members;
}

bool ReferenceData::loadIndices(const std::string& folder, std::string& error, std::vector<std::string>& warnings)
{
    TabFile file;
    if (!file.load(folder + "/indices.tsv", {"code", "market", "name", "prevClose", "members"}, error))
        return false;
    for (const TabFile::Row& row : file.rows()) {
        Instrument in;
        in.code = row.text("code");
        in.market = static_cast<int>(row.integer("market", -1));
        in.name = row.text("name");
        in.kind = InstrumentKind::Index;
        in.securityType = kSecIndex;
        in.decimals = 2;
        in.tickSize = 1;
        // An index is quoted but not traded, so it has no lot and no order quantities.
        in.lotSize = in.minQty = in.maxQty = 0;
        in.prevClose = yuan(row.number("prevClose"));
        // Resolved before the index itself is added, so the lookup sees only instruments that are
        // already loaded.
        const std::vector<CodeRef> members = membersOf(row.text("members"), warnings);
        if (members.empty())
            warnings.push_back(where(file, row) + ": index " + in.code + " has no members; it will walk");
        // The key is taken before the move, because the member list is filed under it afterwards.
        // An index with no members still gets an entry, an empty one.
        const CodeRef ref = in.ref();
        if (!add(std::move(in), error))
            return false;
        m_indexMembers[ref] = members;
    }
    return true;
}

bool ReferenceData::loadFutures(const std::string& folder, std::string& error)
{
    TabFile file;
    if (!file.load(folder + "/futures.tsv", {"code", "market", "name", "multiplier", "tickSize", "prevSettle"}, error))
        return false;
    for (const TabFile::Row& row : file.rows()) {
        Instrument in;
        in.code = row.text("code");
        in.market = static_cast<int>(row.integer("market", -1));
        in.name = row.text("name");
        in.kind = InstrumentKind::Future;
        in.securityType = kSecFuture;
        in.product = row.text("product");
        in.exchangeCode = row.text("exchange");
        in.code2 = in.code;
        in.multiplier = std::max<std::int64_t>(1, row.integer("multiplier", 1));
        const double tick = row.number("tickSize", 1);
        // The tick is kept at 1 or more, since rounding and grid checks divide by it.
        in.tickSize = std::max<std::int64_t>(1, yuan(tick));
        in.decimals = decimalsOf(tick);
        in.lotSize = in.minQty = 1;
        in.maxQty = 500;
        in.tPlusZero = true;
        // The settlement is put on the contract's grid before the limits are derived from it. With
        // a tick of 0.2, stored as 2000, a figure of 3500.3 is 17501.5 steps and becomes 3500.4.
        in.prevSettle = PriceRules::roundToStep(static_cast<double>(yuan(row.number("prevSettle"))), in.tickSize);
        // The file gives only a settlement price, so it also serves as the previous close, which
        // add() requires.
        in.prevClose = in.prevSettle;
        in.limitRatio = row.number("limitRatio", 0.10);
        in.marginRatio = row.number("marginRatio", 0.12);
        in.prevOpenInterest = row.integer("prevOpenInterest");
        in.expiryDate = static_cast<int>(row.integer("expiryDate"));
        // Tested as a range, so the futures markets must keep consecutive numbers from CFFEX to
        // DCE. A missing market, read as -1, fails as well.
        if (in.market < kMarketCffex || in.market > kMarketDce) {
            error = where(file, row) + ": futures trade in markets 2 to 5";
            return false;
        }
        PriceRules::applyLimits(in);
        if (!add(std::move(in), error))
            return false;
    }
    return true;
}

bool ReferenceData::loadOptions(const std::string& folder, std::string& error, std::vector<std::string>& warnings)
{
    TabFile file;
    if (!file.load(folder + "/options.tsv", {"code", "market", "name", "underlying", "underlyingMarket", "callPut", "strike", "expiryDate"}, error))
        return false;
    for (const TabFile::Row& row : file.rows()) {
        Instrument in;
        in.code = row.text("code");
        in.market = static_cast<int>(row.integer("market", -1));
        in.name = row.text("name");
        in.code2 = row.text("tradingCode");
        in.kind = InstrumentKind::Option;
        in.securityType = kSecOption;
        in.exchangeCode = in.market == kMarketShOption ? "SSE" : "SZSE";
        in.underlyingCode = row.text("underlying");
        in.underlyingMarket = static_cast<int>(row.integer("underlyingMarket", -1));
        in.product = in.underlyingCode;
        const std::string cp = row.text("callPut");
        // An empty column means a call. Any other letter than C or P makes the row be skipped
        // below.
        in.callPut = cp.empty() ? 'C' : cp[0];
        in.strike = yuan(row.number("strike"));
        in.expiryDate = static_cast<int>(row.integer("expiryDate"));
        in.multiplier = std::max<std::int64_t>(1, row.integer("multiplier", 10000));
        in.volatility = row.number("volatility", 0.2);
        in.decimals = 4;
        in.tickSize = 1;
        in.lotSize = in.minQty = 1;
        in.maxQty = 100;
        in.tPlusZero = true;
        // Looks among everything loaded so far, so the underlying may be a share or a fund; its
        // previous close is the basis for both the option's value and its limits.
        const Instrument* underlying = find({in.underlyingCode, in.underlyingMarket});
        if (!underlying || (in.callPut != 'C' && in.callPut != 'P')) {
            warnings.push_back(where(file, row) + ": option " + in.code + " without a listed underlying, skipped");
            continue;
        }
        // Calendar days over 365, so 73 days are 0.2 years. A contract past its expiry counts as 0
        // years, for which OptionMath::price() returns the bare payoff.
        const double years = std::max(0, TradingClock::daysBetween(m_date, in.expiryDate)) / 365.0;
        const double value = OptionMath::price(in.callPut == 'C', static_cast<double>(underlying->prevClose) / kPriceScale,
                                               static_cast<double>(in.strike) / kPriceScale, years, in.volatility);
        // The file carries no option price, so the model value becomes yesterday's close. Far out
        // of the money it can round to 0, which add() would refuse and so fail the whole load; one
        // tick is therefore the least.
        in.prevClose = std::max<std::int64_t>(1, yuan(value));
        in.prevSettle = in.prevClose;
        // Must follow the two assignments above, as the limits are measured from the previous
        // settlement.
        PriceRules::applyOptionLimits(in, underlying->prevClose);
        if (!add(std::move(in), error))
            return false;
    }
    return true;
}

bool ReferenceData::loadNewIssues(const std::string& folder, std::string& error)
{
    TabFile file;
    if (!file.load(folder + "/newissues.tsv", {"market", "purchaseCode", "code", "issuePrice"}, error))
        return false;
    for (const TabFile::Row& row : file.rows()) {
        NewIssue issue;
        issue.market = static_cast<int>(row.integer("market", -1));
        issue.purchaseCode = row.text("purchaseCode");
        issue.purchaseName = row.text("purchaseName");
        issue.code = row.text("code");
        issue.name = row.text("name");
        // An issue without a date is open on the trading day being loaded. Issues go into a list
        // of their own and not into the instrument map, so the code need not be listed.
        issue.date = static_cast<int>(row.integer("date", m_date));
        issue.issuePrice = yuan(row.number("issuePrice"));
        issue.maxQty = row.integer("maxQty");
        issue.minQty = std::max<std::int64_t>(1, row.integer("minQty", 500));
        m_newIssues.push_back(issue);
    }
    return true;
}

bool ReferenceData::loadHoldings(const std::string& folder, std::string& error, std::vector<std::string>& warnings)
{
    TabFile file;
    if (!file.load(folder + "/holdings.tsv", {"account", "code", "market", "quantity", "costPrice"}, error))
        return false;
    for (const TabFile::Row& row : file.rows()) {
        InitialHolding h;
        h.account = row.text("account");
        h.ref = CodeRef{row.text("code"), static_cast<int>(row.integer("market", -1))};
        const std::string direction = row.text("direction");
        // Only an exact "S" makes a short holding; an empty or different text counts as long.
        h.direction = direction == "S" ? 'S' : 'L';
        h.quantity = row.integer("quantity");
        h.costPrice = yuan(row.number("costPrice"));
        // The quantity is positive for short holdings too, since the direction carries the sign. A
        // holding in an instrument that was skipped earlier, such as an option without its
        // underlying, is dropped here with a warning.
        if (!find(h.ref) || h.quantity <= 0) {
            warnings.push_back(where(file, row) + ": holding of " + h.ref.code + " unknown or empty, skipped");
            continue;
        }
        m_holdings.push_back(h);
    }
    return true;
}

} // namespace sim
