/*
 * Computes the figures around an ETF creation or redemption: whether the holdings cover enough of
 * the basket, what it is worth and how much cash it still needs, the trade type, and whether
 * enough constituents are filled to trigger the next step. The three passes over the list are
 * independent and keep no state between calls; each reads the holdings at most once and adds up a
 * fresh result. Which flags, holdings field and constituents count is decided inside each pass, so
 * changing a rule in one does not change the others.
 */
#include "fundbasket/workers/creationorderfigures.h"

#include "platform/tradehub/CTZ_MarketManager.h"
#include <cstdio>
#include <cstring>

namespace {

constexpr int LevelInfo = 2;
constexpr int LevelError = 4;

// price kinds and states of the business core read here
constexpr int PriceAsk1 = 10;
constexpr int PriceLast = 11;
constexpr int SideBuy = 1;
constexpr int StateLimitUp = 1;
constexpr int StateLimitDown = 2;
constexpr int StateSuspended = 3;

constexpr int ShenzhenMarket = 0;
constexpr int ShanghaiMarket = 1;

// Stops at the first NUL or at the end of the field, so a completely filled field is read without
// running on.
std::string codeText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

template <std::size_t N>
std::string codeText(const char (&field)[N])
{
    return codeText(field, N);
}

// Prices are whole numbers of ten-thousandths of a yuan: 123400 becomes 12.34.
double yuan(std::int64_t price)
{
    return static_cast<double>(price) / 10000.0;
}

// A cash-substitution flag in [low, high].
bool flagIn(char flag, char low, char high)
{
    return flag >= low && flag <= high;
}

// The pointer leads into the vector passed in, so it is valid only while that vector lives
// unchanged. Null means the code is not held, which callers treat as zero shares; with several
// records of one code the first counts.
const CTZStockAnsFun0302* findHeld(const std::vector<CTZStockAnsFun0302>& holdings, const std::string& code)
{
    for (const CTZStockAnsFun0302& holding : holdings)
        if (codeText(holding.code) == code)
            return &holding;
    return nullptr;
}

// Arguments go straight to snprintf: strings must be passed as c_str(), and 64-bit numbers as long
// long to fit %lld. A line is cut off after 511 bytes.
template <typename... Args>
std::string formatLine(const char* format, Args... args)
{
    char line[512];
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

}   // namespace

bool CreationOrderFigures::listHasCode(const EtfFullInfo& etf, const char* code)
{
    for (const auto& item : etf.components)
        if (codeText(item.code) == code)
            return true;
    return false;
}

// Adds up the basket's value at the ask, the part settled in cash, and the value of the missing
// shares at the last price. The check then compares the missing value with what is handed in as
// shares. Constituents without a snapshot add to none of the sums.
CreationOrderFigures::HoldingsFigures CreationOrderFigures::checkHoldings(const HoldingsInputs& in, Source& source)
{
    HoldingsFigures out;
    const std::int64_t units = in.units;
    const std::vector<CTZStockAnsFun0302> holdings = source.holdings();
    for (const CTZMD_struETFRedemptionCodeList& item : in.etf.components) {
        const std::string code = codeText(item.code);
        CTZDCM_struStockMarketData snapshot{};
        if (!source.findSnapshot(code.c_str(), &snapshot))
            continue;
        if (in.szCrossMarket && in.crossMarket && in.has159900 && snapshot.market == ShanghaiMarket)
            continue;
        if (in.hasUnknown && snapshot.market == ShenzhenMarket)
            continue;
        const std::int64_t q = static_cast<std::int64_t>(item.quantity) * units;
        const double ask = yuan(CTZ_MarketManager::GetStockMarketPrice(&snapshot, PriceAsk1, 0, SideBuy, 0, 0, 0));
        const double last = yuan(CTZ_MarketManager::GetStockMarketPrice(&snapshot, PriceLast, 0, SideBuy, 0, 0, 0));
        const int state = CTZ_MarketManager::GetStockMarketStatus(&snapshot);
        const bool untraded = in.untraded.count(code) != 0;
        const bool limitDownKept = state == StateLimitDown && in.limitRule;
        out.value += ask * static_cast<double>(q);
        if (flagIn(item.cashFlag, '2', '8'))
            out.cash += item.creationAmount * static_cast<double>(units);
        if (state == StateSuspended)
            out.cash += static_cast<double>(item.quantity) * yuan(snapshot.preClose) * static_cast<double>(units);
        // Only the missing part counts for a held code: 1000 needed with 600 redeemable leaves
        // 400, at 5.00 a shortage of 2000 yuan. If the code will not be bought, by choice or by
        // the limit-down rule, the same 2000 is also counted as cash.
        if (const CTZStockAnsFun0302* held = findHeld(holdings, code)) {
            const std::int64_t shortage = q - held->redeemable;
            if (shortage <= 0)
                continue;
            out.shortage += static_cast<double>(shortage) * last;
            if (limitDownKept)
                out.cash += last * static_cast<double>(shortage);
            if (untraded)
                out.cash += last * static_cast<double>(shortage);
        } else {
            // A code not held at all is short by its full quantity, raised by its creation rate:
            // 1000 shares at 5.00 with a rate of 0.1 make 5500 yuan.
            out.shortage += last * static_cast<double>(q) * (1.0 + item.creationRate);
            if (q <= 0)
                continue;
            if (limitDownKept)
                out.cash += last * static_cast<double>(q);
            if (untraded)
                out.cash += last * static_cast<double>(q);
        }
    }
    // nothing missing passes whatever the rest; with nothing left to hand in as shares, a
    // shortage can only be paid in cash
    const double delivered = out.value - out.cash;
    // The order of the tests keeps a zero or negative divisor out of the ratio. A value of 100000
    // with 20000 in cash and a shortage of 8000 gives 8000 / 80000 = 0.1, which passes when
    // maxRatio is at least that.
    if (out.shortage <= 0)
        out.passes = true;
    else if (delivered <= 0)
        out.passes = false;
    else
        out.passes = out.shortage / delivered <= in.maxRatio;
    return out;
}

// The list kind decides first, and the market kind is looked at only for list kind 0; whatever
// matches nothing stays 3 or 4. A creation with list kind 0 and market kind 2 gives 5.
int CreationOrderFigures::tradeType(bool creation, int listKind, int marketKind, int securityKind)
{
    int type = creation ? 3 : 4;
    if (listKind == 1)
        type = creation ? 50 : 51;
    else if (listKind == 2 || listKind == 5)
        type = creation ? 5 : 6;
    else if (listKind == 0 && marketKind == 1)
        type = creation ? 50 : 51;
    else if (listKind == 0 && marketKind == 2)
        type = creation ? 5 : 6;
    // Only the low byte is compared, and a match overrides the type chosen above: a security kind
    // of 0x122 counts as 0x22 and gives 9 or 10.
    const int kind = securityKind & 0xFF;
    if (kind == 0x22 || kind == 0x27)
        type = creation ? 9 : 10;
    return type;
}

// Values the whole basket at the last price and adds up the cash still needed: the creation amount
// of flagged constituents and the cost of shares not held for the rest.
CreationOrderFigures::ConfirmationFigures CreationOrderFigures::confirmation(const ConfirmationInputs& in,
                                                                             Source& source)
{
    ConfirmationFigures out;
    const std::int64_t units = in.units;
    const std::vector<CTZStockAnsFun0302> holdings = source.holdings();
    for (const CTZMD_struETFRedemptionCodeList& item : in.etf.components) {
        const std::string code = codeText(item.code);
        CTZDCM_struStockMarketData snapshot{};
        // The result is not tested, so a constituent without a snapshot stays in the sums; its
        // price comes from priceAt, not from the snapshot.
        source.findSnapshot(code.c_str(), &snapshot);
        if (in.szCrossMarket) {
            if (in.crossMarket && in.has159900 && snapshot.market == ShanghaiMarket)
                continue;
            if (code == "159900")
                continue;
        }
        // Fund quantities are in units of ten here, so their value is ten times price by quantity:
        // 1000 at a price of 12340 is 12340 yuan, not 1234.
        const double f = source.isFundCode(code.c_str(), snapshot.market) ? 10.0 : 1.0;
        const std::int64_t wanted = static_cast<std::int64_t>(item.quantity) * units;
        const double p = static_cast<double>(source.priceAt(code.c_str(), PriceLast, 0, SideBuy, wanted));
        if (item.quantity > 0)
            out.basketValue += p * static_cast<double>(wanted) / 10000.0 * f;
        else
            out.basketValue += static_cast<double>(units) * item.creationAmount;
        // A flagged constituent is paid in cash whatever is held, and leaves here so that its
        // shares are not counted a second time.
        if (flagIn(item.cashFlag, '2', '8')) {
            out.cashNeeded += static_cast<double>(units) * item.creationAmount;
            continue;
        }
        const CTZStockAnsFun0302* held = findHeld(holdings, code);
        const std::int64_t have = held ? held->holding : 0;
        // With 1000 wanted, 400 held and a price of 50000, the missing 600 shares need 3000 yuan.
        // A surplus in one code does not offset a shortage in another.
        if (have < wanted)
            out.cashNeeded += static_cast<double>(wanted - have) * p / 10000.0 * f;
    }
    return out;
}

// Compares each constituent's need with the redeemable holdings when useStock is set, otherwise
// with the filled quantity. The counts then decide triggered, which the two closing tests can only
// take back, never set.
CreationOrderFigures::FillCount CreationOrderFigures::countFills(const FillInputs& in, Source& source,
                                                                 const LogLine& log)
{
    FillCount out;
    const std::vector<CTZStockAnsFun0302> holdings = in.useStock ? source.holdings() : std::vector<CTZStockAnsFun0302>{};
    for (const CTZMD_struETFRedemptionCodeList& item : in.etf.components) {
        const std::string code = codeText(item.code);
        CTZDCM_struStockMarketData snapshot{};
        if (!source.findSnapshot(code.c_str(), &snapshot)) {
            log(LevelError, formatLine("未获取到行情快照的证券代码不计入nCheckItem！证券代码 = [%s]", code.c_str()));
            continue;
        }
        // Counted before the exclusions below, so priced tells how many constituents have a
        // snapshot, and checked how many of those must be filled.
        ++out.priced;
        const int state = CTZ_MarketManager::GetStockMarketStatus(&snapshot);
        // Constituents at a price limit or suspended are left out of checked, so that they do not
        // hold the trigger back.
        if (state == StateLimitUp || state == StateLimitDown || state == StateSuspended)
            continue;
        // The flag range ends at '5' here, so constituents flagged '6' to '8' are still checked.
        if (in.untraded.count(code) || flagIn(item.cashFlag, '2', '5'))
            continue;
        if (in.szCrossMarket && in.crossMarket && snapshot.market == ShanghaiMarket)
            continue;
        ++out.checked;
        const long long needed = in.units < 0 ? 0 : static_cast<long long>(in.units) * item.quantity;
        if (in.useStock) {
            const CTZStockAnsFun0302* held = findHeld(holdings, code);
            const long long have = held ? held->redeemable : 0;
            const bool enough = needed <= have;
            out.succeeded += enough ? 1 : 0;
            log(LevelInfo, formatLine(enough ? "nSuccessItem++, 证券代码 = [%s], 需要数量 = [%lld], 库存数量 = [%lld]"
                                             : "nFailed++, 证券代码 = [%s], 需要数量 = [%lld], 库存数量 = [%lld]",
                                      code.c_str(), needed, have));
            continue;
        }
        const auto fill = in.fills.find(code);
        // Without a fill the code stays in checked but not in succeeded, so it counts against the
        // trigger.
        if (fill == in.fills.end())
            continue;
        const long long filled = fill->second.fillQty;
        const bool enough = needed <= filled;
        out.succeeded += enough ? 1 : 0;
        const std::string number = codeText(fill->second.contractNo);
        log(LevelInfo,
            formatLine(enough ? "nSuccessItem++, 委托编号 = [%s], 证券代码 = [%s], 需要数量 = [%lld], 成交数量 = [%lld]"
                              : "nFailed++, 委托编号 = [%s], 证券代码 = [%s], 需要数量 = [%lld], 成交数量 = [%lld]",
                       number.c_str(), code.c_str(), needed, filled));
    }
    if (in.byRatio) {
        log(LevelInfo, formatLine("nSuccessItem = [%d], nCheckItem = [%d], 触发比例 = [%.4f]", out.succeeded, out.checked,
                                  in.ratio));
        // The threshold is cut to a whole number: 50 checked at a ratio of 0.95 give 47.5, so 47
        // are enough.
        out.triggered = out.succeeded >= static_cast<int>(in.ratio * out.checked);
    } else {
        log(LevelInfo, formatLine("nSuccessItem = [%d], nCheckItem = [%d], 触发比例1.0", out.succeeded, out.checked));
        out.triggered = out.succeeded == out.checked;
    }
    // a basket none of whose constituents is priced is not watched (another ETF is shown):
    // counting nothing must not pass for a basket bought in full
    if (!in.etf.components.empty() && out.priced == 0)
        out.triggered = false;
    // Stricter than the test above: a single constituent without a snapshot is enough to hold the
    // trigger back.
    if (in.everyPriced && out.priced < static_cast<int>(in.etf.components.size()))
        out.triggered = false;
    return out;
}
