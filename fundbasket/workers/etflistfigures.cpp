/*
 * Turns the answers of the market server into rows of the ETF monitor list, in steps that the
 * caller runs in order. fillRows makes or refreshes a row per code with its book values,
 * computeFees derives fees and profits from them, and applySnapshot adds the prices. applyEntry
 * has to come after both, because it multiplies the last price by the creation unit and sets the
 * profits of some rows to zero. splitLists then hands out copies by market. No state is kept
 * between calls: everything lives in the rows passed in.
 */
#include "fundbasket/workers/etflistfigures.h"

#include "fundbasket/common/constants.h"
#include <cstring>
#include <unordered_map>

namespace {

// Copies a text of at most limit characters into a field, NUL-terminated.
template <size_t N>
void copyText(char (&field)[N], const char* text, size_t limit)
{
    // strnlen stops at limit, so a source field without a terminator is not read past its width. A
    // text of N or more characters is cut to N - 1, and the cleared field supplies the terminating
    // NUL.
    const size_t length = strnlen(text, limit);
    std::memset(field, 0, N);
    std::memcpy(field, text, length < N ? length : N - 1);
}

std::string codeText(const char* code, size_t width)
{
    return std::string(code, strnlen(code, width));
}

void setBookValues(ETFMonitor& row, const CTZDCM_struETFArbMonitorData& record)
{
    copyText(row.name, record.name, 31);
    row.market = record.market;
    row.etfPremiumBookValue = record.premiumEtfValue / 10000.0;
    row.stockPremiumBookValue = record.premiumBasketValue / 10000.0;
    row.etfDiscountBookValue = record.discountEtfValue / 10000.0;
    row.stockDiscountBookValue = record.discountBasketValue / 10000.0;
    row.cashReplaceEffect = record.ninthFigure / 10000.0;
}

} // namespace

void EtfListFigures::fillRows(std::vector<ETFMonitor>& rows, const CTZDCM_struETFArbMonitorData* records, int count)
{
    if (!records || count <= 0) {
        rows.clear();
        return;
    }
    // The map holds positions, not pointers, because push_back may move the rows. Rows from
    // earlier answers are found again and keep their place; a code that comes twice in one answer
    // updates a single row, and the later record wins.
    std::unordered_map<std::string, size_t> rowOfCode;
    rowOfCode.reserve(rows.size() + static_cast<size_t>(count));
    for (size_t i = 0; i < rows.size(); ++i)
        rowOfCode.emplace(codeText(rows[i].code, sizeof rows[i].code), i);
    for (int i = 0; i < count; ++i) {
        const CTZDCM_struETFArbMonitorData& record = records[i];
        const std::string code = codeText(record.code, 23);
        const auto found = rowOfCode.find(code);
        if (found != rowOfCode.end()) {
            setBookValues(rows[found->second], record);
            continue;
        }
        ETFMonitor row;
        std::memset(&row, 0, sizeof row);
        copyText(row.code, record.code, 23);
        setBookValues(row, record);
        rowOfCode.emplace(code, rows.size());
        rows.push_back(row);
    }
}

void EtfListFigures::computeFees(ETFMonitor& row, const MarketFees& shenzhen, const MarketFees& shanghai)
{
    if (row.market != 0 && row.market != 1)
        return;
    const MarketFees& fees = row.market == 0 ? shenzhen : shanghai;
    // Rates are per mille. With an ETF value of 1,000,000 at rate 0.5 and a basket value of
    // 995,000 at rate 0.2 the fee is 500 + 199 = 699, and the premium profit is 5,000 - 699 =
    // 4,301.
    row.premiumFee = row.etfPremiumBookValue * fees.etfSellRate / 1000
                     + row.stockPremiumBookValue * fees.componentBuyRate / 1000;
    row.premiumProfit = row.etfPremiumBookValue - row.stockPremiumBookValue - row.premiumFee;
    row.discountFee = row.etfDiscountBookValue * fees.etfBuyRate / 1000
                      + row.stockDiscountBookValue * (fees.componentSellRate + fees.componentSellRate2) / 1000;
    row.discountProfit = row.stockDiscountBookValue - row.etfDiscountBookValue - row.discountFee;
}

void EtfListFigures::applySnapshot(ETFMonitor& row, const CTZDCM_struStockMarketData& snapshot)
{
    if (row.name[0] == '\0')
        copyText(row.name, snapshot.name, 31);
    // prices are unsigned in the snapshot; falls and discounts need signed differences
    const std::int64_t last = snapshot.last;
    const std::int64_t preClose = snapshot.preClose;
    // Without a trade yet the previous close stands in and the change is zero. Otherwise last
    // 10500 against a close of 10000 gives a change of 0.05 and 5 percent.
    if (last > 0) {
        row.lastPrice = snapshot.last;
        row.change = (last - preClose) / 10000.0;
        row.changePercent = preClose != 0 ? double(last - preClose) / double(preClose) * 100 : 0.0;
    } else {
        row.lastPrice = snapshot.preClose;
        row.change = 0;
        row.changePercent = 0;
    }
    std::int32_t iopv = 0;
    // The value is taken from a fixed byte offset of the record, so a change of the record's
    // layout must be followed here. memcpy keeps the read valid whatever the alignment.
    std::memcpy(&iopv, reinterpret_cast<const char*>(&snapshot) + 384, sizeof iopv);
    row.iopv = iopv;
    row.volume = snapshot.totalVolume;
    row.bidPrice1 = static_cast<std::int32_t>(snapshot.bidPrice[0]);
    row.askPrice1 = static_cast<std::int32_t>(snapshot.askPrice[0]);
    row.premiumRate = iopv != 0 ? double(std::int64_t(row.lastPrice) - iopv) / iopv * 100 : 0.0;
}

void EtfListFigures::applyEntry(ETFMonitor& row, const EtfEntry& entry)
{
    row.arbitrageable = entry.arbitrageable;
    // A price of 25000 is 2.5, so a unit of 1,000,000 shares gives 2,500,000.
    row.minCreationValue = row.lastPrice / 10000.0 * entry.creationUnit;
    if (!entry.arbitrageable) {
        row.premiumProfit = 0;
        row.discountProfit = 0;
    }
}

namespace {

// marketOf: the market of a code of the stock code map, 0 for a code not in it.
template <typename MarketOf>
bool crossMarketBasket(const EtfFullInfo& info, MarketOf marketOf)
{
    if (info.head.market != 0)
        return false;
    // one Shanghai stock settles it, so the walk stops there
    bool cashLine = false;
    for (const CTZMD_struETFRedemptionCodeList& component : info.components) {
        const std::string code = codeText(component.code, sizeof component.code);
        if (code == CashComponentCode)
            cashLine = true;
        if (marketOf(code) == 1)
            return false;
    }
    return cashLine;
}

} // namespace

bool EtfListFigures::isCrossMarketBasket(const EtfFullInfo& info, const std::map<std::string, STTZ_SecurityCode>& codes)
{
    return crossMarketBasket(info, [&codes](const std::string& code) {
        const auto found = codes.find(code);
        return found == codes.end() ? 0 : found->second.market;
    });
}

bool EtfListFigures::isCrossMarketBasket(const EtfFullInfo& info, const std::unordered_map<std::string, int>& marketOf)
{
    return crossMarketBasket(info, [&marketOf](const std::string& code) {
        const auto found = marketOf.find(code);
        return found == marketOf.end() ? 0 : found->second;
    });
}

void EtfListFigures::splitLists(const std::vector<ETFMonitor>& rows, QList<ETFMonitor>& shenzhen,
                                QList<ETFMonitor>& shanghai)
{
    shenzhen.clear();
    shanghai.clear();
    // Each row is taken by value, so clearing rowFlag leaves the caller's rows as they were.
    for (ETFMonitor row : rows) {
        if (std::strncmp(row.code, "5116", 4) == 0 || std::strncmp(row.code, "5117", 4) == 0
            || std::strncmp(row.code, "5119", 4) == 0)
            continue;
        row.rowFlag = 0;
        if (row.market == 0)
            shenzhen.append(row);
        else if (row.market == 1)
            shanghai.append(row);
    }
}
