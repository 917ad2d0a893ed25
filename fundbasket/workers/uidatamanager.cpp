/*
 * Keeps the current selection, basket settings, per-constituent order records and fee rates in
 * memory, and signals some of the changes so that listeners can fetch the new state. A basket-wide
 * change is pushed down into the order records already stored, while setStockTradeSet edits one
 * side of a single record. Fee rates come from ConfigManager, once at construction and again
 * whenever it reports a change. The not-traded codes exist as two independent lists, one unlocked
 * and one locked, and updating one leaves the other as it was.
 */
#include "fundbasket/workers/uidatamanager.h"

#include "fundbasket/common/constants.h"
#include "fundbasket/workers/settings/configmanager.h"
#include <algorithm>
#include <cstring>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The fee index of each position of a market's record (Shenzhen; Shanghai adds 12); -1 the
// position that always holds 0.0.
constexpr int FeeIndexOfPosition[FeeRateSet::Count] = {0, 1, -1, 10, 11, 2, 3, 4, 5, 6, 7, 8, 9};

} // namespace

UiDataManager::UiDataManager(QObject* parent)
    : QObject(parent)
{
    // The signal reports only later changes, so the constructor must also load once itself.
    connect(ConfigManager::instance(), &ConfigManager::currentFeeChanged, this, &UiDataManager::loadFeeRates);
    loadFeeRates();
}

UiDataManager::~UiDataManager() = default;

QByteArray UiDataManager::currentEtfCode() const
{
    Lock lock(m_mtxData);
    return m_baEtfCode;
}

void UiDataManager::setCurrentEtfCode(const QByteArray& code)
{
    // This copy lets the emit run unlocked without reading the member again, which another thread
    // may have replaced by then.
    QByteArray stored;
    {
        Lock lock(m_mtxData);
        m_baEtfCode = code;
        // currentEtfCodeChanged is the only notice of this stock change, and the stored stock
        // amount keeps its former value.
        m_baStockCode = code;
        stored = m_baEtfCode;
    }
    emit currentEtfCodeChanged(stored);
}

QByteArray UiDataManager::currentStockCode() const
{
    Lock lock(m_mtxData);
    return m_baStockCode;
}

// Returns -1 until setCurrentStockCodeAndAmount first stores an amount; setting the stock code
// alone leaves it unchanged.
qlonglong UiDataManager::currentStockAmount() const
{
    Lock lock(m_mtxData);
    return m_nStockAmount;
}

bool UiDataManager::isCashCode(const QByteArray& code)
{
    // A prefix test also matches a NUL-padded code field, which a comparison for equality would
    // miss. An empty code does not match, so it can clear the current stock.
    return code.startsWith(CashComponentCode);
}

void UiDataManager::setCurrentStockCode(const QByteArray& code)
{
    if (isCashCode(code))
        return;
    {
        Lock lock(m_mtxData);
        m_baStockCode = code;
    }
    emit currentStockCodeChanged(code);
}

void UiDataManager::setCurrentStockCodeAndAmount(const QByteArray& code, qlonglong amount)
{
    if (isCashCode(code))
        return;
    {
        Lock lock(m_mtxData);
        m_baStockCode = code;
        m_nStockAmount = amount;
    }
    // The signal carries the matching pair, whereas two separate getter calls may straddle an
    // update.
    emit currentStockCodeAndAmountChanged(code, amount);
}

EtfFullInfo UiDataManager::currentEtfInfo() const
{
    Lock lock(m_mtxData);
    return m_etfInfo;
}

CTZMD_struETFRedemptionHead UiDataManager::currentEtfHead() const
{
    Lock lock(m_mtxData);
    return m_etfInfo.head;
}

void UiDataManager::setCurrentEtfInfo(const EtfFullInfo& info, bool imported)
{
    {
        // The list and its imported flag change under one lock. The signal has no payload, so
        // listeners read the new values back through the getters.
        Lock lock(m_mtxData);
        m_etfInfo = info;
        m_bImported = imported;
    }
    emit currentEtfInfoChanged();
}

bool UiDataManager::basketImported() const
{
    Lock lock(m_mtxData);
    return m_bImported;
}

UiBasketSet UiDataManager::basketSet() const
{
    Lock lock(m_mtxData);
    return m_basketSet;
}

int UiDataManager::currentEtfCount() const
{
    Lock lock(m_mtxData);
    return m_basketSet.units;
}

// Only records already in m_mapCodeTradeSets are adjusted; a code without a record gains none
// here.
void UiDataManager::setBasketSet(const UiBasketSet& set, bool isRefresh)
{
    bool unitsChanged = false;
    {
        Lock lock(m_mtxData);
        unitsChanged = m_basketSet.units != set.units;
        // This is a reference, not a copy, so m_basketSet must be assigned after the loop.
        // Assigned earlier, old and new would compare equal and no switch would reach the records.
        const UiBasketSet& old = m_basketSet;
        for (auto& entry : m_mapCodeTradeSets) {
            StockTradeSet& record = entry.second;
            if (!isRefresh) {
                // the constituent follows the basket's price choice again
                record.buy.priceMode = 2;
                record.buy.priceType = set.buyPriceType;
                record.buy.floatTicks = set.buyFloatTicks;
                record.buy.price = 0;
                record.sell.priceMode = 2;
                record.sell.priceType = set.sellPriceType;
                record.sell.floatTicks = set.sellFloatTicks;
                record.sell.price = 0;
            }
            // A switch is passed down only when the basket's own value changed, so a constituent's
            // differing choice survives a save that alters something else, such as the units.
            if (set.useStock != old.useStock)
                record.buy.useStock = set.useStock;
            if (set.noBuyLimitDown != old.noBuyLimitDown)
                record.buy.limitRule = set.noBuyLimitDown;
            // The sell block keeps the basket's sellByUsable choice in its useStock field.
            if (set.sellByUsable != old.sellByUsable)
                record.sell.useStock = set.sellByUsable;
            if (set.noSellLimitUp != old.noSellLimitUp)
                record.sell.limitRule = set.noSellLimitUp;
        }
        m_basketSet = set;
    }
    // Other setting changes send no signal; they are seen by calling basketSet().
    if (unitsChanged)
        emit currentEtfCountChanged();
}

std::map<int, BasketSideSet> UiDataManager::stockTradeSets() const
{
    Lock lock(m_mtxData);
    return m_mapSideSets;
}

void UiDataManager::setStockTradeSets(const std::map<int, BasketSideSet>& sets)
{
    Lock lock(m_mtxData);
    m_mapSideSets = sets;
}

StockTradeSet UiDataManager::stockTradeSet(const std::string& code) const
{
    Lock lock(m_mtxData);
    const auto found = m_mapCodeTradeSets.find(code);
    if (found != m_mapCodeTradeSets.end())
        return found->second;
    StockTradeSet none;
    // Zero-filling the bytes requires StockTradeSet to stay a plain data type. The code is then
    // empty too, so passing this record unchanged to setStockTradeSet stores nothing.
    std::memset(&none, 0, sizeof none);
    return none;
}

void UiDataManager::setStockTradeSet(const StockTradeSet* record, int side)
{
    if (!record)
        return;
    // The length is bounded because a code may fill the whole field without a terminating NUL.
    const std::string code(record->code, strnlen(record->code, sizeof record->code));
    if (code.empty())
        return;
    Lock lock(m_mtxData);
    const auto found = m_mapCodeTradeSets.find(code);
    if (found == m_mapCodeTradeSets.end())
        m_mapCodeTradeSets.emplace(code, *record);
    else if (side == 1)
        found->second.buy = record->buy;
    else
        found->second.sell = record->sell;
}

std::map<std::string, StockTradeSet> UiDataManager::codeTradeSets() const
{
    Lock lock(m_mtxData);
    return m_mapCodeTradeSets;
}

void UiDataManager::clearCodeTradeSets()
{
    Lock lock(m_mtxData);
    m_mapCodeTradeSets.clear();
}

void UiDataManager::addUntradedCode(const QByteArray& code)
{
    m_listUntradedCodes.append(code);
}

void UiDataManager::removeUntradedCode(const QByteArray& code)
{
    // Removes every copy, since addUntradedCode appends without checking for duplicates.
    m_listUntradedCodes.removeAll(code);
}

void UiDataManager::setUntradedCodes(const QByteArrayList& codes)
{
    m_listUntradedCodes = codes;
}

void UiDataManager::clearUntradedCodes()
{
    m_listUntradedCodes.clear();
}

bool UiDataManager::isUntradedCode(const QByteArray& code) const
{
    return m_listUntradedCodes.contains(code);
}

void UiDataManager::addUntradedCodeString(const std::string& code)
{
    Lock lock(m_mtxData);
    if (std::find(m_vUntradedCodes.begin(), m_vUntradedCodes.end(), code) == m_vUntradedCodes.end())
        m_vUntradedCodes.push_back(code);
}

void UiDataManager::removeUntradedCodeString(const std::string& code)
{
    Lock lock(m_mtxData);
    const auto found = std::find(m_vUntradedCodes.begin(), m_vUntradedCodes.end(), code);
    // Erases the first match only, which suffices for codes added through addUntradedCodeString,
    // as that keeps them unique.
    if (found != m_vUntradedCodes.end())
        m_vUntradedCodes.erase(found);
}

void UiDataManager::setUntradedCodeStrings(const std::vector<std::string>& codes)
{
    Lock lock(m_mtxData);
    m_vUntradedCodes = codes;
}

void UiDataManager::clearUntradedCodeStrings()
{
    Lock lock(m_mtxData);
    m_vUntradedCodes.clear();
}

bool UiDataManager::hasUntradedCodeString(const std::string& code) const
{
    Lock lock(m_mtxData);
    return std::find(m_vUntradedCodes.begin(), m_vUntradedCodes.end(), code) != m_vUntradedCodes.end();
}

std::vector<std::string> UiDataManager::untradedCodeStrings() const
{
    Lock lock(m_mtxData);
    return m_vUntradedCodes;
}

FeeRateSet UiDataManager::feeRates(int market) const
{
    Lock lock(m_mtxData);
    const auto found = m_mapFeeRates.find(market);
    return found != m_mapFeeRates.end() ? found->second : FeeRateSet{};
}

void UiDataManager::setFeeRates(int market, const FeeRateSet& rates)
{
    Lock lock(m_mtxData);
    // Replaces the market's whole record; the next loadFeeRates overwrites it for markets 0 and 1.
    m_mapFeeRates[market] = rates;
}

void UiDataManager::loadFeeRates()
{
    const ConfigManager* store = ConfigManager::instance();
    for (int market : {0, 1}) {
        FeeRateSet rates;
        for (int position = 0; position < FeeRateSet::Count; ++position) {
            const int index = FeeIndexOfPosition[position];
            // Position 3 maps to index 10, so it reads fee 10 for market 0 and fee 22 for market
            // 1. The sign must be tested before the offset is added: -1 + 12 would give 11, a
            // valid fee of the other market.
            rates.values[position] = index < 0 ? 0.0 : store->feeRate(static_cast<unsigned>(index + 12 * market));
        }
        // The record is filled locally and stored in one step, so readers never see it half built.
        setFeeRates(market, rates);
    }
}
