#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// The securities a basket may hold, from the code lists of the market-data library (Shanghai
// and Shenzhen through the stock server, Hong Kong through its own server).
class CBasketCodeTable
{
public:
    struct Security
    {
        QString code;
        QString name;
        std::int32_t market = -1;      // TZ_ENUM_MARKET
        std::int32_t kind = 0;         // security kind of the code table
        std::int32_t marketType = 0;   // BASKET_MARKET_*
    };

    // Reads the code lists of every logged-in stock and Hong Kong server; false when none
    // handed one out (no market-data link yet).
    bool Load();
    bool IsEmpty() const { return m_securities.empty(); }
    int Size() const { return static_cast<int>(m_securities.size()); }
    void Add(const Security& security) { m_securities.push_back(security); }

    // The securities of a code; "600000.SH", "000001.SZ" and "00700.HK" name the exchange.
    // Tradable Shanghai and Shenzhen shares and funds come first, indices last.
    std::vector<Security> Find(const QString& text) const;

    // The basket market type of an exchange and security kind.
    static std::int32_t MarketTypeOf(std::int32_t market, std::int32_t kind);

private:
    std::vector<Security> m_securities;
};
