/*
 * Picks the market and trade sites a login works with and writes the choice back to the site file.
 * Both sides load the file's sites, turn them into server records and create servers from these; a
 * speed test is started separately, its answer is stored in the same records, and the choosing
 * methods then read it there. Sites are recognised by port, address and name, not by position. A
 * trade server that a logged-in account uses is not ended here, even if another site would be
 * preferred.
 */
#include "signon/CLoginSiteChoice.h"

#include "include/MarketTypes.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/win32/CodePage.h"
#include "serverpick/MarketSiteCalls.h"
#include "serverpick/SiteServerRecords.h"
#include "serverpick/TZSiteSetApi.h"
#include "signon/LoginLog.h"
#include "signon/LoginMessageBox.h"
#include "signon/SubsystemNameTable.h"
#include <cstring>

namespace {

constexpr int marketSpeedReply = 1036;   // WM_MARKET_SPEED_RESULT
constexpr int tradeSpeedReply = 1035;    // WM_TRADE_SPEED_RESULT
constexpr int speedTestMark = 2000000;

// Copies at most maxBytes bytes of a text field (up to its NUL) into a zeroed field.
template <std::size_t A, std::size_t B>
bool sameText(const char (&a)[A], const char (&b)[B], std::size_t bytes)
{
    // The comparison ends at the first NUL, so leftover bytes behind it do not make equal texts
    // differ.
    return std::strncmp(a, b, bytes) == 0;
}

bool usableRating(int rating, int delay)
{
    // Without the delay test, a site marked with a delay of -1 would beat each measured one in a
    // search for the smallest delay.
    return rating >= 1 && rating <= 3 && delay >= 0;
}

MarketRequestHead speedHead(int dataType, int count, int recordSize, int reply, HWND window)
{
    // The result does not come back from the call: it is announced later to the window by the
    // reply message, and the answer handlers expect this data type in its id.
    MarketRequestHead head;
    std::memset(&head, 0, sizeof head);
    head.size = sizeof head;
    head.dataType = dataType;
    head.codeCount = count;
    head.recordSize = recordSize;
    head.replyMessage = reply;
    head.replyWindow = window;
    head.value93 = speedTestMark;
    return head;
}

bool sameMarketSite(const CTZDCMarketServerInfo& a, const CTZDCMarketServerInfo& b)
{
    return a.port == b.port && sameText(a.address, b.address, 128) && sameText(a.name, b.name, 128);
}

bool sameTradeSite(const CTZDCTradeServerInfo& a, const CTZDCTradeServerInfo& b)
{
    return a.port == b.port && sameText(a.address, b.address, 128) && sameText(a.name, b.name, 128);
}

} // namespace

CLoginSiteChoice::CLoginSiteChoice()
    : serverRoom(defaultServerRoom())
{
}

CLoginSiteChoice::~CLoginSiteChoice()
{
    releaseTradeSites();
}

QString CLoginSiteChoice::defaultServerRoom()
{
    return QString::fromUtf8("上海机房");
}

CLoginSiteChoice::MarketList* CLoginSiteChoice::marketLists(int index)
{
    // The order must match the types in CreateMarketServers, and index 0 must stay the stock list,
    // since the speed results go there and other loops start at 1 to skip it. The index must be 0
    // to 3.
    MarketList* lists[] = {&stockList, &futuresList, &optionList, &hongKongList};
    return lists[index];
}

void CLoginSiteChoice::LoadMarketSites(const QByteArray& sitePath)
{
    char* records = nullptr;
    int count = 0;
    marketSites.clear();
    if (TZ_GetMarketSiteInfo(records, count, sitePath.constData(), false) == 0 && records) {
        const auto* sites = reinterpret_cast<const TZ_MarketInfo*>(records);
        marketSites.assign(sites, sites + count);
    } else {
        login::log(3, "读取行情站点失败[%s]", win32::gbkToUtf8(sitePath.toStdString()).c_str());
    }
    // marketSites holds copies by now, so the library's buffer is released here, after a failed
    // read as well.
    TZ_GetMarketSiteInfo(records, count, nullptr, true);
    TZ_GetMarketSiteConfig(chooseFastestMarket);
}

void CLoginSiteChoice::BuildMarketLists()
{
    stockList = MarketList();
    for (std::size_t i = 0; i < marketSites.size(); ++i) {
        stockList.servers.push_back(MarketServerRecord(marketSites[i], marketSites[i].MarketType));
        // If several sites are marked, the last one wins; if none is, start keeps the default of
        // MarketList.
        if (marketSites[i].PreConnect == 1) {
            stockList.start = static_cast<int>(i);
            marketPreferredFound = true;
        }
    }
    // These are full copies with a start of their own, so later changes to the stock list do not
    // reach them.
    futuresList = stockList;
    optionList = stockList;
    hongKongList = stockList;
}

void CLoginSiteChoice::CreateMarketServers()
{
    const TZDCMARKET_TYPE types[] = {TZDCMARKET_STOCK, TZDCMARKET_FUTURE, TZDCMARKET_OPTION, TZDCMARKET_HKSTOCK};
    for (int i = 0; i < 4; ++i) {
        MarketList& list = *marketLists(i);
        if (list.servers.empty())
            continue;
        const CTZDCMarketServerInfo& first = list.servers[static_cast<std::size_t>(list.start)];
        // Just the start site is examined; the others go to the library as they are.
        if (first.address[0] == 0 || first.port == 0) {
            login::log(3, "行情类型[%d]的起始站点无地址或端口, 不创建服务器", types[i]);
            continue;
        }
        // The library gets the whole list, not the start site alone, so the site in use can differ
        // from the start. CheckMarketStartSite finds that out later.
        serverpick::MarketSiteCalls::current().CreateServer(types[i], list.servers.data(),
                                                            static_cast<int>(list.servers.size()), list.start);
    }
}

void CLoginSiteChoice::SpeedTestMarketSites(HWND window)
{
    if (stockList.servers.empty())
        return;
    MarketRequestHead head = speedHead(DATATYPE_MARKET_SPEED, static_cast<int>(stockList.servers.size()),
                                       sizeof(CTZDCMarketServerInfo), marketSpeedReply, window);
    serverpick::MarketSiteCalls::current().SpeedServer(stockList.servers.data(),
                                                       static_cast<int>(stockList.servers.size()),
                                                       reinterpret_cast<char*>(&head));
}

void CLoginSiteChoice::OnMarketSpeedAnswer(const AnswerHead& head)
{
    if (head.result != 0 || head.id != DATATYPE_MARKET_SPEED)
        return;
    serverpick::MarketSiteCalls& calls = serverpick::MarketSiteCalls::current();
    char* data = nullptr;
    int count = 0;
    // The answer head merely announces the results; the records are fetched here and released at
    // the end.
    calls.GetSpeedData(data, count);
    const auto* results = reinterpret_cast<const SpeedTestRecord*>(data);
    for (int r = 0; data && r < count; ++r) {
        for (CTZDCMarketServerInfo& record : stockList.servers) {
            if (!sameMarketSite(record, results[r].server))
                continue;
            // From here on these two fields no longer hold the site file's values. The preferred
            // mark is therefore saved from marketSites, which the test does not touch. There is no
            // break, so duplicate entries of a site all get its result.
            record.preConnect = results[r].delay;   // the delay of the last test
            record.usingType = results[r].rating;   // its rating
        }
    }
    // ReleaseData takes its pointer by reference as void*, so a variable of exactly that type is
    // needed.
    void* raw = data;
    calls.ReleaseData(raw, true);
}

// True means that there was a list to create servers from, not that a measured site was found.
// Without a usable rating the servers are still created, on the start sites already set.
bool CLoginSiteChoice::ChooseFastestMarketSite()
{
    int fastest = -1;
    for (std::size_t i = 0; i < stockList.servers.size(); ++i) {
        const CTZDCMarketServerInfo& record = stockList.servers[i];
        if (!usableRating(record.usingType, record.preConnect))
            continue;
        // Strictly smaller, so the earlier site wins a tie: delays of 30, 12 and 12 choose the
        // second.
        if (fastest < 0 || record.preConnect < stockList.servers[static_cast<std::size_t>(fastest)].preConnect)
            fastest = static_cast<int>(i);
    }
    if (fastest >= 0) {
        stockList.start = fastest;
        const CTZDCMarketServerInfo& chosen = stockList.servers[static_cast<std::size_t>(fastest)];
        // The site is searched for in the other lists instead of reusing its index; a list without
        // it keeps its own start.
        for (int l = 1; l < 4; ++l) {
            MarketList& list = *marketLists(l);
            for (std::size_t i = 0; i < list.servers.size(); ++i) {
                if (sameMarketSite(list.servers[i], chosen)) {
                    list.start = static_cast<int>(i);
                    break;
                }
            }
        }
    }
    bool anyList = false;
    for (int l = 0; l < 4; ++l)
        anyList = anyList || !marketLists(l)->servers.empty();
    if (!anyList)
        return false;
    CreateMarketServers();
    if (!stockList.servers.empty())
        SaveMarketPreferred(stockList.servers[static_cast<std::size_t>(stockList.start)]);
    return true;
}

void CLoginSiteChoice::SaveMarketPreferred(const CTZDCMarketServerInfo& record)
{
    // Sets one mark and clears the others, so a new preferred site replaces the old one. If no
    // site matches, no mark is left.
    for (TZ_MarketInfo& site : marketSites) {
        const bool same = site.Port == record.port && sameText(site.Address, record.address, 128)
                       && sameText(site.Name, record.name, 128);
        site.PreConnect = same ? 1 : 0;
    }
    // The update takes a writable pointer, so it is given a copy and marketSites stays as set
    // above.
    std::vector<TZ_MarketInfo> copy = marketSites;
    const int written = TZ_UpdateMarketSiteInfo(copy.empty() ? nullptr : reinterpret_cast<char*>(copy.data()),
                                                static_cast<int>(copy.size()));
    TellWriteFailure(written, "首选行情站点");
}

// False means that no stock site is up yet, so the caller can ask again. True means the question
// is settled, and told is filled just when another site than the chosen one answered.
bool CLoginSiteChoice::CheckMarketStartSite(QString& told)
{
    told.clear();
    // With no valid start site there is nothing to wait for, so this counts as settled.
    if (stockList.servers.empty() || stockList.start < 0
        || stockList.start >= static_cast<int>(stockList.servers.size()))
        return true;
    serverpick::MarketSiteCalls& calls = serverpick::MarketSiteCalls::current();
    CTZDCMarketServerInfo* linked = nullptr;
    int* states = nullptr;
    int count = 0;
    bool up = false;
    CTZDCMarketServerInfo used;
    std::memset(&used, 0, sizeof used);
    if (calls.GetAllLinkServer(linked, states, count) == 0 && linked && states) {
        for (int i = 0; i < count && !up; ++i) {
            if (linked[i].marketType == TZDCMARKET_STOCK && states[i] == 1) {
                // Copied out, because the library's list is released before the site is compared.
                used = linked[i];
                up = true;
            }
        }
    }
    // Both arrays are released ahead of the returns below, so no path leaves them behind.
    void* rawLinked = linked;
    void* rawStates = states;
    calls.ReleaseData(rawLinked, true);
    calls.ReleaseData(rawStates, true);
    if (!up)
        return false;
    const CTZDCMarketServerInfo& chosen = stockList.servers[static_cast<std::size_t>(stockList.start)];
    if (sameMarketSite(chosen, used))
        return true;
    auto siteText = [](const CTZDCMarketServerInfo& site) {
        // strnlen keeps the read inside the field even if the address fills it without a NUL.
        return QString::fromUtf8("%1(%2:%3)")
            .arg(win32::fromGbk(site.name, sizeof site.name), QString::fromLatin1(site.address, int(strnlen(site.address, sizeof site.address))))
            .arg(site.port);
    };
    told = QString::fromUtf8("行情站点%1无应答，已改用%2").arg(siteText(chosen), siteText(used));
    login::log(3, "%s", told.toUtf8().constData());
    // the next start begins on the site that answered, not on the silent one again
    SaveMarketPreferred(used);
    // With the start moved to the site in use, the next check finds the two equal and does not
    // tell the user again. A list without that site keeps its start.
    for (MarketList* list : {&stockList, &futuresList, &optionList, &hongKongList}) {
        for (std::size_t i = 0; i < list->servers.size(); ++i) {
            if (sameMarketSite(list->servers[i], used))
                list->start = static_cast<int>(i);
        }
    }
    return true;
}

// Told once per dialog: the preferred sites are written at every change of the type.
void CLoginSiteChoice::TellWriteFailure(int result, const char* what)
{
    if (result == 0)
        return;
    login::log(4, "站点文件写入失败[%d], %s未保存", result, what);
    if (writeFailureTold)
        return;
    writeFailureTold = true;
    LoginMessageBox::information(nullptr, QString::fromUtf8("站点文件无法写入，%1未能保存！").arg(QString::fromUtf8(what)));
}

void CLoginSiteChoice::releaseTradeSites()
{
    // Pointers obtained from tradeSites() point into this buffer and are invalid from here on.
    TZ_GetTradeSiteInfo(tradeSiteBuffer, tradeSiteCount, nullptr, true);
    tradeSiteBuffer = nullptr;
    tradeSiteCount = 0;
}

const TZ_TradeInfo* CLoginSiteChoice::tradeSites() const
{
    return reinterpret_cast<const TZ_TradeInfo*>(tradeSiteBuffer);
}

void CLoginSiteChoice::LoadTradeSites(const QByteArray& sitePath)
{
    releaseTradeSites();
    if (TZ_GetTradeSiteInfo(tradeSiteBuffer, tradeSiteCount, sitePath.constData(), false) != 0) {
        login::log(3, "读取交易站点失败[%s]", win32::gbkToUtf8(sitePath.toStdString()).c_str());
        // A failed read is turned into an empty list, so SelectTradeSites finds no site rather
        // than half-read records.
        tradeSiteBuffer = nullptr;
        tradeSiteCount = 0;
    }
    TZ_GetTradeSiteConfig(chooseFastestTrade, autoRouting);
}

// Rebuilds the server list for one account type and makes sure a server stands for it.
// LoadTradeSites must have run before, as the sites come from its buffer.
bool CLoginSiteChoice::SelectTradeSites(int type)
{
    accountType = type;
    futuresLogin = type == TZDCTRADE_FUTURES;
    // Ratings and delays from an earlier speed test go with the old records.
    tradeServers.clear();
    serverRoom = defaultServerRoom();
    int start = 0;
    for (int i = 0; i < tradeSiteCount; ++i) {
        const TZ_TradeInfo& site = tradeSites()[i];
        if (site.AccountType != type)
            continue;
        if (site.PreConnect == 1) {
            // The index counts the filtered list, not the file: with sites of types A, B, A and
            // the last one marked, selecting A gives start 1, not 2.
            start = static_cast<int>(tradeServers.size());
            // The room follows the preferred site because SwitchToSubsystemSite later looks for
            // sites in this room alone.
            serverRoom = win32::fromGbk(site.ServerRoom, sizeof site.ServerRoom);
        }
        tradeServers.push_back(TradeServerRecord(site));
    }
    if (tradeServers.empty()) {
        login::log(3, "账户类型[%d]没有交易站点", type);
        // Leaves before any server is touched, so the previous server and its id remain.
        return false;
    }
    // The server of a logged-in account of this type carries its trading: the dialog works
    // with it on the site it stands on, whatever site it would prefer itself.
    const int inUse = LoggedInServerOfType(type);
    if (inUse > 0) {
        login::log(2, "账户类型[%d]已有登录账户的交易服务器[%d], 保留其站点", type, inUse);
        tradeServerId = inUse;
        return true;
    }
    // The server of another type's logged-in account stays as it is.
    EndTradeServerIfIdle(tradeServerId);
    tradeServerId = TZ_DCTradeCreateServer(static_cast<TZDCTRADE_TYPE>(type), tradeServers.data(),
                                           static_cast<int>(tradeServers.size()), start);
    // If no site of the type was marked, this marks its first one, since start is then 0.
    SaveTradePreferred(tradeServers[static_cast<std::size_t>(start)]);
    return true;
}

int CLoginSiteChoice::LoggedInServerOfType(int type)
{
    CTZDCTradeServerAccountInfo* list = nullptr;
    int count = 0;
    int found = -1;
    TZ_DCTradeGetServerAccoutInfo(list, count, 0, nullptr);
    for (int i = 0; list && i < count && found < 0; ++i) {
        // The entry must show both an account array and a count above zero; the first server that
        // does is taken, and -1 is returned if there is none.
        if (list[i].accountType == type && list[i].accounts && list[i].accountCount > 0)
            found = list[i].serverId;
    }
    TZ_DCTrade_ReleasePointer(list, true);
    return found;
}

bool CLoginSiteChoice::EndTradeServerIfIdle(int serverId)
{
    // -1 stands for no server: nothing has to be ended, and the caller may create one.
    if (serverId == -1)
        return true;
    CTZDCTradeServerAccountInfo* list = nullptr;
    int count = 0;
    TZ_DCTradeGetServerAccoutInfo(list, count, 0, nullptr);
    for (int i = 0; list && i < count; ++i) {
        // Either sign of an account is enough here, while LoggedInServerOfType asks for both, so a
        // half-filled entry still keeps its server from being ended.
        if (list[i].serverId == serverId && (list[i].accounts || list[i].accountCount > 0)) {
            TZ_DCTrade_ReleasePointer(list, true);
            return false;   // a logged-in account uses the server
        }
    }
    TZ_DCTrade_ReleasePointer(list, true);
    TZ_DCTradeEndServer(serverId);
    return true;
}

void CLoginSiteChoice::SaveTradePreferred(const CTZDCTradeServerInfo& record)
{
    if (!tradeSiteBuffer || tradeSiteCount < 1)
        return;
    auto* sites = reinterpret_cast<TZ_TradeInfo*>(tradeSiteBuffer);
    for (int i = 0; i < tradeSiteCount; ++i) {
        TZ_TradeInfo& site = sites[i];
        // Each account type has a preferred site of its own, so the marks of other types stay.
        if (site.AccountType != record.accountType)
            continue;
        const bool same = site.Port == record.port && sameText(site.Address, record.address, 128)
                       && sameText(site.Name, record.name, 128);
        site.PreConnect = same ? 1 : 0;
    }
    // The sites of all types are handed over, not just those of the changed type. The copy keeps
    // the buffer behind tradeSites() apart from what the update does.
    std::vector<char> copy(tradeSiteBuffer, tradeSiteBuffer + sizeof(TZ_TradeInfo) * tradeSiteCount);
    TellWriteFailure(TZ_UpdateTradeSiteInfo(copy.data(), tradeSiteCount), "首选交易站点");
}

bool CLoginSiteChoice::SpeedTestTradeSites(HWND window)
{
    if (tradeServers.empty())
        return false;
    MarketRequestHead head = speedHead(TRADE_SPEED_DATA_TYPE, static_cast<int>(tradeServers.size()),
                                       sizeof(CTZDCTradeServerInfo), tradeSpeedReply, window);
    // True says that the test was started; the ratings are there only after OnTradeSpeedAnswer has
    // run.
    return TZ_DCTradeSpeedServer(tradeServers.data(), static_cast<int>(tradeServers.size()),
                                 reinterpret_cast<char*>(&head)) == 0;
}

void CLoginSiteChoice::OnTradeSpeedAnswer(const AnswerHead& head)
{
    if (head.result != 0 || head.id != TRADE_SPEED_DATA_TYPE)
        return;
    char* data = nullptr;
    int count = 0;
    // The call takes a writable pointer and head is const, so a copy is passed.
    AnswerHead copy = head;
    TZ_DCTradeGetSpeedData(reinterpret_cast<char*>(&copy), 0, data, count, 0);
    const auto* results = reinterpret_cast<const TradeSpeedTestRecord*>(data);
    for (int r = 0; data && r < count; ++r) {
        for (CTZDCTradeServerInfo& record : tradeServers) {
            if (!sameTradeSite(record, results[r].site))
                continue;
            // Unlike the market records, trade records have separate fields for the test, so no
            // value from the site file is overwritten.
            record.rating = results[r].rating;
            record.delay = results[r].delay;
        }
    }
    TZ_DCTrade_ReleasePointer(data, true);
}

// Needs the ratings of a finished speed test: unrated sites are passed over, and without a usable
// one the current server stays.
bool CLoginSiteChoice::SwitchToSubsystemSite(const QString& code, bool fastest)
{
    if (tradeServers.empty())
        return false;
    const QString wanted = SubsystemNameTable::instance().nameOf(code);
    int winner = -1;
    for (std::size_t i = 0; i < tradeServers.size(); ++i) {
        const CTZDCTradeServerInfo& record = tradeServers[i];
        // A candidate must lie in the current server room, belong to the trading centre named for
        // the code and have a usable rating.
        if (win32::fromGbk(record.serverRoom, sizeof record.serverRoom) != serverRoom
            || win32::fromGbk(record.tradingCenter, sizeof record.tradingCenter) != wanted
            || !usableRating(record.rating, record.delay))
            continue;
        // Without fastest, the first candidate in list order wins at once. With it, delays of 40,
        // 15 and 15 choose the second, as a tie keeps the earlier site.
        if (winner < 0) {
            winner = static_cast<int>(i);
            if (!fastest)
                break;
        } else if (record.delay < tradeServers[static_cast<std::size_t>(winner)].delay) {
            winner = static_cast<int>(i);
        }
    }
    if (winner < 0) {
        login::log(3, "没有子系统[%s]的可用交易站点", code.toUtf8().constData());
        return false;
    }
    // A copy, so the chosen site stays the same while LinkTradeSite hands the list's own records
    // to the library.
    const CTZDCTradeServerInfo record = tradeServers[static_cast<std::size_t>(winner)];
    return LinkTradeSite(record, winner);
}

// The index must be the position of record in tradeServers: the library starts from the index,
// while record is what is compared and saved.
bool CLoginSiteChoice::LinkTradeSite(const CTZDCTradeServerInfo& record, int index)
{
    CTZDCTradeServerInfo linked;
    std::memset(&linked, 0, sizeof linked);
    linked.rating = -1;
    linked.delay = -1;
    // If the present link cannot be read, nothing is ended or created.
    if (TZ_DCTradeGetLinkServer(tradeServerId, linked) != 0)
        return false;
    // Returning here avoids dropping a working connection just to build the same one again; the
    // preferred mark is not rewritten either.
    if (linked.port == record.port && linked.accountType == record.accountType
        && sameText(linked.address, record.address, 127) && sameText(linked.name, record.name, 127))
        return true;   // the link already stands
    // Must succeed before the new server is created, because the id of the old one is overwritten
    // below.
    if (!EndTradeServerIfIdle(tradeServerId)) {
        login::log(3, "交易服务器[%d]上有已登录账户, 不切换站点", tradeServerId);
        return false;
    }
    tradeServerId = TZ_DCTradeCreateServer(static_cast<TZDCTRADE_TYPE>(accountType), tradeServers.data(),
                                           static_cast<int>(tradeServers.size()), index);
    SaveTradePreferred(record);
    return tradeServerId > 0;
}
