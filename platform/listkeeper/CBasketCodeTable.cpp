/*
 * Builds a list of securities in memory from the market-data library's code lists and answers code
 * lookups from it. Load walks the servers, appendList turns each raw record into a Security, and
 * MarketTypeOf derives the type by which Find later ranks its matches. The class takes no lock, so
 * a Load must not overlap a Find on the same object from another thread.
 */
#include "platform/listkeeper/CBasketCodeTable.h"

#include "include/MarketRecords.h"
#include "include/MarketTypes.h"
#include "platform/listkeeper/BasketRecords.h"
#include "platform/win32/CodePage.h"
#include "quotefeed/TZDCMarketApi.h"
#include <algorithm>
#include <cstring>

namespace {

// Appends the records of one code list; the library hands out STTZ_SecurityCode records.
void appendList(int serverId, int dataType, std::vector<CBasketCodeTable::Security>& out)
{
    char* records = nullptr;
    int count = 0;
    TZ_DCMarketGetMaintianData(serverId, dataType, records, count, 0, nullptr, 0, TICKDATA_DEFAULT);
    for (int i = 0; records && i < count; ++i) {
        STTZ_SecurityCode record;
        // The list arrives as plain bytes, so each record is copied into an aligned local; the
        // stride is sizeof(record), which therefore has to equal the library's record size.
        std::memcpy(&record, records + static_cast<std::size_t>(i) * sizeof(record), sizeof(record));
        CBasketCodeTable::Security security;
        // strnlen stops at the field's end, so a code that fills its field without a terminator
        // does not run into the next one.
        security.code = QString::fromLatin1(record.code, static_cast<int>(strnlen(record.code, sizeof(record.code))));
        security.name = win32::fromGbk(record.name, static_cast<int>(sizeof(record.name)));
        security.market = record.market;
        security.kind = record.kind;
        security.marketType = CBasketCodeTable::MarketTypeOf(record.market, record.kind);
        if (!security.code.isEmpty())
            out.push_back(security);
    }
    // Everything needed has been copied into Qt strings by now; the texts must not point into this
    // buffer after its release.
    void* buffer = records;
    TZ_MarketReleaseData(buffer, true);
}

int exchangeOfSuffix(const QString& suffix)
{
    if (suffix == QLatin1String("SZ"))
        return TZ_MARKET_SZ;
    if (suffix == QLatin1String("SH"))
        return TZ_MARKET_SH;
    if (suffix == QLatin1String("HK"))
        return TZ_MARKET_HK;
    // Kept apart from -1, which Find uses for "no suffix given": an unknown suffix must match
    // nothing, not every exchange.
    return -2;
}

} // namespace

bool CBasketCodeTable::Load()
{
    std::vector<Security> loaded;
    CTZDCMarketServerAccountInfo* servers = nullptr;
    int count = 0;
    TZ_DCMarketGetServerAccoutInfo(servers, count, 0);
    for (int i = 0; servers && i < count; ++i) {
        if (servers[i].marketType == TZDCMARKET_STOCK)
            appendList(servers[i].serverId, DATATYPE_STOCK_CODELIST, loaded);
        else if (servers[i].marketType == TZDCMARKET_HKSTOCK)
            appendList(servers[i].serverId, DATATYPE_HKSTOCK_CODELIST, loaded);
    }
    void* buffer = servers;
    TZ_MarketReleaseData(buffer, true);
    // An empty result leaves the earlier list in place, so a reload during a lost link does not
    // wipe a usable table.
    if (loaded.empty())
        return false;
    m_securities = std::move(loaded);
    return true;
}

std::vector<CBasketCodeTable::Security> CBasketCodeTable::Find(const QString& text) const
{
    QString code = text.trimmed().toUpper();
    int exchange = -1;
    const int dot = code.lastIndexOf(QLatin1Char('.'));
    // "600000.SH" splits into code 600000 and the Shanghai market. A dot in first place is no
    // separator, so ".SH" is looked up whole.
    if (dot > 0) {
        exchange = exchangeOfSuffix(code.mid(dot + 1));
        if (exchange == -2)
            return {};
        code = code.left(dot);
    }
    std::vector<Security> found;
    for (const Security& security : m_securities) {
        if (security.code.compare(code, Qt::CaseInsensitive) == 0 && (exchange < 0 || security.market == exchange))
            found.push_back(security);
    }
    // Without a suffix, 000001 can match both a Shanghai index and a Shenzhen share; the share
    // ranks 0 and the index 2, so a caller taking the first match gets the tradable one. The
    // stable sort keeps the load order within a rank.
    std::stable_sort(found.begin(), found.end(), [](const Security& a, const Security& b) {
        auto rank = [](const Security& s) {
            return s.marketType == BASKET_MARKET_STOCK ? 0 : (s.marketType == BASKET_MARKET_INDEX ? 2 : 1);
        };
        return rank(a) < rank(b);
    });
    return found;
}

std::int32_t CBasketCodeTable::MarketTypeOf(std::int32_t market, std::int32_t kind)
{
    switch (market) {
    case TZ_MARKET_SZ:
    case TZ_MARKET_SH:
        if (kind < 16)
            return BASKET_MARKET_INDEX;   // kinds 0-15 are not traded
        // Only the high half of the low byte decides: 0x43 masks to 0x40 and is a bond, 0x30 stays
        // 0x30 and falls through to stock.
        if ((kind & 0xF0) == 0x40)
            return BASKET_MARKET_BOND;
        return BASKET_MARKET_STOCK;       // shares of every board, and funds (0x30)
    case TZ_MARKET_CFFEX:
    case TZ_MARKET_SHFE:
    case TZ_MARKET_CZCE:
    case TZ_MARKET_DCE:
        return BASKET_MARKET_FUTURE;
    case TZ_MARKET_SH_OPTION:
    case TZ_MARKET_SZ_OPTION:
        return BASKET_MARKET_OPTION;
    case TZ_MARKET_HK:
        return BASKET_MARKET_HKSTOCK;
    default:
        return BASKET_MARKET_UNKNOWN;
    }
}
