/*
 * Turns one site record into the server record a connection takes. Both builders clear the whole
 * record first, copy each text through copySiteText with a byte limit of its own, then copy the
 * numbers. The speed fields are set to -1 last, because the zero left by the clearing is itself a
 * rating in the site list table.
 */
#include "serverpick/SiteServerRecords.h"

#include "platform/win32/CodePage.h"
#include <algorithm>
#include <cstring>

namespace {

// A site text into a record field of at most maxBytes bytes before its terminating NUL.
template <std::size_t FieldSize, std::size_t SiteSize>
void copySiteText(char (&field)[FieldSize], std::size_t maxBytes, const char (&text)[SiteSize])
{
    static_assert(FieldSize > 0);
    // The limit counts text bytes, so one more is added for the NUL: 19 gives a size of 20.
    // FieldSize caps the sum, so the size passed on never exceeds the field.
    const std::size_t size = std::min(maxBytes + 1, FieldSize);
    win32::copyGbk(field, static_cast<int>(size), text, static_cast<int>(SiteSize));
}

} // namespace

CTZDCMarketServerInfo MarketServerRecord(const TZ_MarketInfo& site, int marketType)
{
    CTZDCMarketServerInfo record;
    std::memset(&record, 0, sizeof record);
    copySiteText(record.address, 127, site.Address);
    copySiteText(record.name, 127, site.Name);
    copySiteText(record.text260, 19, site.Reserved);
    record.port = site.Port;
    record.domainFlag = site.DomainFlag;
    record.marketType = marketType;
    record.usingType = -1;    // no speed test's rating and delay yet
    record.preConnect = -1;
    return record;
}

CTZDCTradeServerInfo TradeServerRecord(const TZ_TradeInfo& site)
{
    CTZDCTradeServerInfo record;
    std::memset(&record, 0, sizeof record);
    copySiteText(record.address, 127, site.Address);
    copySiteText(record.name, 127, site.Name);
    copySiteText(record.reserved, 19, site.Reserved);
    record.port = site.Port;
    record.domainFlag = site.DomainFlag;
    record.accountType = site.AccountType;
    copySiteText(record.qsid, 15, site.qsid);
    copySiteText(record.tradingCenter, 15, site.TradingCenter);
    copySiteText(record.serverRoom, 31, site.ServerRoom);
    record.rating = -1;
    record.delay = -1;
    return record;
}
