#pragma once

#include "platform/prefstore/PrefStore.h"
#include <mutex>
#include <string>
#include <vector>

// The trade settings as read from the settings file: the hot keys of the trading modules and
// the largest quantity of one order request, the order price check and the fee values. A missing or broken file, or a broken entry,
// leaves the defaults in place with a log line.
class CTradeSettings
{
public:
    static CTradeSettings& instance();

    void setFile(const std::string& path);
    std::string file() const;
    // Reads the file again; false when it was missing or unreadable (defaults then).
    bool load();

    std::vector<TZ_struHotKey> hotKeys() const;
    int maxEntrustAmount() const;
    TradeSetPriceBlock priceCheck() const;
    TradeSetFeeBlock fees() const;

    static std::vector<TZ_struHotKey> defaultHotKeys();
    // The fee values the shipped settings file carries too.
    static TradeSetFeeBlock defaultFees();

private:
    CTradeSettings() = default;

    mutable std::mutex m_lock;
    std::string m_file;
    std::vector<TZ_struHotKey> m_hotKeys = defaultHotKeys();
    int m_maxEntrustAmount = TRADESET_DEFAULT_MAX_ENTRUST_AMOUNT;
    TradeSetPriceBlock m_priceCheck{};
    TradeSetFeeBlock m_fees = defaultFees();
};
