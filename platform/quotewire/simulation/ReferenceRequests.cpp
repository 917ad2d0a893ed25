/*
 * Answers reference-data requests from the simulated exchange. A public request method passes its
 * markets, an answer kind and a builder to send(), which checks the arguments and the service's
 * connection and hands the work to the exchange's deliver(). When that work runs, the builder
 * collects the records, converts them with ReferenceRecords and packs them into groups with an
 * AnswerPacker; the result goes out through the engine's postAnswer(). A request that cannot be
 * sent returns -1, whereas a market that cannot be answered shows up inside the answer, so one bad
 * market does not spoil the others.
 */
#include "platform/quotewire/simulation/ReferenceRequests.h"

#include "platform/quotewire/AnswerPacker.h"
#include "platform/quotewire/simulation/ExchangeAccess.h"
#include "platform/quotewire/MDApiReference.h"
#include "platform/quotewire/QuoteWireEngine.h"
#include "platform/quotewire/simulation/ReferenceRecords.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/win32/CodePage.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace quotewire {

namespace {

// Upper bound on the markets in one request; send() refuses a larger count before it reads the
// array.
constexpr int MAX_MARKETS = 32;

bool served(const std::vector<int>& markets, int market)
{
    return std::find(markets.begin(), markets.end(), market) != markets.end();
}

// Makes a group header without records: count, size and the records field stay zero until
// addListGroup fills them. The info text is UTF-8 here and converted to GBK for the record; with a
// null pointer it stays empty.
MDAPI_AnsSecurityCode listGroup(int market, std::int32_t result, const char* utf8Info)
{
    MDAPI_AnsSecurityCode group;
    std::memset(&group, 0, sizeof(group));
    group.eMarketType = market;
    group.nAnsResult = result;
    if (utf8Info)
        win32::copyGbk(group.Info, sizeof(group.Info), QString::fromUtf8(utf8Info));
    return group;
}

// A group with its records, or a failed one for a market the site does not serve.
template <typename Record>
void addListGroup(AnswerPacker& packer, int market, const std::vector<Record>& records)
{
    MDAPI_AnsSecurityCode group = listGroup(market, MDAPI_GROUP_OK, nullptr);
    // Count and record size are filled in before the header goes to addGroup. The size comes from
    // the template type, so it matches the records appended below; an empty list gives a valid
    // group with a count of 0.
    group.count = static_cast<std::int32_t>(records.size());
    group.size = static_cast<std::int32_t>(sizeof(Record));
    const std::size_t index = packer.addGroup(&group);
    std::vector<char> block;
    block.reserve(records.size() * sizeof(Record));
    for (const Record& record : records)
        AnswerPacker::append(block, record);
    // The block is tied to its group by the index from addGroup and by the offset of the pointer
    // field it belongs to.
    packer.attach(index, offsetof(MDAPI_AnsSecurityCode, records), std::move(block));
}

// The market is still named in the group, so the receiver can tell which of the requested markets
// failed and why.
void addFailedGroup(AnswerPacker& packer, int market, std::int32_t result, const char* utf8Info)
{
    const MDAPI_AnsSecurityCode group = listGroup(market, result, utf8Info);
    packer.addGroup(&group);
}

// Valid markets run from 0 to kMarketCount - 1. Request values come straight from the caller, so
// the builders check them before asking the exchange for instruments.
bool knownMarket(int market)
{
    return market >= 0 && market < sim::kMarketCount;
}

} // namespace

// Returns 0 once the exchange has accepted the work and -1 if nothing was sent. A 0 says nothing
// about the data: the records, and failures of single markets, come only with the posted answer.
// The call name is used for the log texts alone.
int ReferenceRequests::send(int service, const char* call, const std::int32_t* markets, int count,
                            std::int32_t apiKind, Build build)
{
    QuoteWireEngine& engine = QuoteWireEngine::instance();
    // This has to precede the copy of the array below, which reads count elements from the
    // pointer.
    if (!markets || count < 1 || count > MAX_MARKETS) {
        engine.log(3, std::string(call) + "参数错误，市场个数：" + std::to_string(count));
        return -1;
    }
    sim::LinkId link = 0;
    std::uint64_t generation = 0;
    // Link and generation are read together. The generation travels with the work to postAnswer,
    // so the answer names the connection it was requested on, not whichever is current when it is
    // built.
    if (!engine.currentLink(service, link, generation)) {
        engine.log(3, std::string(call) + "失败，服务未连接");
        return -1;
    }
    sim::SimExchange* venue = ExchangeAccess::venue();
    if (!venue)
        return -1;
    // A copy, because the work may not rely on the caller's array. For the same reason the lambda
    // captures everything by value.
    std::vector<int> asked(markets, markets + count);
    const bool sent = venue->deliver(link, [venue, link, service, generation, apiKind, asked, build] {
        // The served markets are asked for when the work runs, so the builder sees the site's
        // state at that moment.
        Answer answer = build(*venue, venue->servedMarkets(link), asked);
        const MDAPI_AnsHead head{service, 0, apiKind, 1, 0};
        QuoteWireEngine::instance().postAnswer(service, generation, head, answer.layout, std::move(answer.data));
    });
    if (!sent) {
        engine.log(3, std::string(call) + "失败，连接已断开");
        return -1;
    }
    return 0;
}

// Requests the code lists. This method and the ones below differ only in the call name, the answer
// kind and the builder they hand to send().
int ReferenceRequests::securityCode(int service, const std::int32_t* markets, int count)
{
    return send(service, "MDApi_ReqSecurityCode", markets, count, MDAPI_KIND_CODE_LIST,
                [](sim::SimExchange& venue, const std::vector<int>& served, const std::vector<int>& asked) {
                    return codeList(venue, served, asked);
                });
}

// Shares its builder with optionBasicInfo; false makes it refuse the option markets.
int ReferenceRequests::basicInfo(int service, const std::int32_t* markets, int count)
{
    return send(service, "MDApi_ReqBasicInfoData", markets, count, MDAPI_KIND_BASICINFO,
                [](sim::SimExchange& venue, const std::vector<int>& served, const std::vector<int>& asked) {
                    return basic(venue, served, asked, false);
                });
}

// The counterpart of basicInfo: true makes the builder accept option markets and refuse all
// others.
int ReferenceRequests::optionBasicInfo(int service, const std::int32_t* markets, int count)
{
    return send(service, "MDApi_ReqOptionBasicInfo", markets, count, MDAPI_KIND_OPTION_BASICINFO,
                [](sim::SimExchange& venue, const std::vector<int>& served, const std::vector<int>& asked) {
                    return basic(venue, served, asked, true);
                });
}

int ReferenceRequests::etf(int service, const std::int32_t* markets, int count)
{
    return send(service, "MDApi_ReqETF", markets, count, MDAPI_KIND_ETF,
                [](sim::SimExchange& venue, const std::vector<int>& served, const std::vector<int>& asked) {
                    return etfLists(venue, served, asked);
                });
}

// The builder ignores the markets asked for, yet send() still checks them, so the caller must pass
// at least one.
int ReferenceRequests::convertibleBonds(int service, const std::int32_t* markets, int count)
{
    return send(service, "MDApi_ReqCB", markets, count, MDAPI_KIND_CONVERTIBLE_BONDS,
                [](sim::SimExchange& venue, const std::vector<int>& served, const std::vector<int>&) {
                    return bondList(venue, served);
                });
}

int ReferenceRequests::newIssues(int service, const std::int32_t* markets, int count)
{
    return send(service, "MDApi_ReqIPOCodeInfo", markets, count, MDAPI_KIND_NEW_ISSUES,
                [](sim::SimExchange& venue, const std::vector<int>& served, const std::vector<int>& asked) {
                    return issueList(venue, served, asked);
                });
}

// Adds one group per requested market, in the order of the request; a market named twice gets two
// groups. An unknown market is sorted out first, so that it gets its own message and not the one
// for a market this site does not serve.
ReferenceRequests::Answer ReferenceRequests::codeList(sim::SimExchange& venue, const std::vector<int>& servedMarkets,
                                                      const std::vector<int>& markets)
{
    AnswerPacker packer(sizeof(MDAPI_AnsSecurityCode));
    for (int market : markets) {
        if (!knownMarket(market)) {
            addFailedGroup(packer, market, MDAPI_GROUP_FAILED, "市场类型不存在");
            continue;
        }
        if (!served(servedMarkets, market)) {
            addFailedGroup(packer, market, MDAPI_GROUP_FAILED, "本站点不提供该市场的行情");
            continue;
        }
        std::vector<MarketCodeItem> items;
        for (const sim::Instrument& instrument : venue.instruments(market))
            items.push_back(ReferenceRecords::codeItem(instrument));
        // The purchase codes of new issues follow the instruments in the same group. The exchange
        // keeps issues of all markets in one list, hence the filter.
        for (const sim::NewIssue& issue : venue.newIssues())
            if (issue.market == market)
                items.push_back(ReferenceRecords::codeItem(issue));
        addListGroup(packer, market, items);
    }
    // Members in braces are initialised from left to right, so layout() is called before pack().
    // Arguments in ordinary parentheses would not guarantee that order.
    return Answer{packer.layout(), packer.pack()};
}

// Builds the basic-information answer, where the record layout depends on the market: stocks, Hong
// Kong stocks, options or futures. Each group has one layout, and its size field tells the
// receiver the record length.
ReferenceRequests::Answer ReferenceRequests::basic(sim::SimExchange& venue, const std::vector<int>& servedMarkets,
                                                   const std::vector<int>& markets, bool options)
{
    // Indexed by code and market together, since a code alone need not be unique across markets.
    // The map is not changed after this loop, so pointers to its entries stay valid while the
    // records are made.
    std::map<std::string, sim::ConvertibleBond> bonds;
    for (const sim::ConvertibleBond& bond : venue.convertibleBonds())
        bonds[sim::codeKey(bond.code, bond.market)] = bond;
    // Read once, so that all records of one answer carry the same trading date.
    const int date = venue.date();

    AnswerPacker packer(sizeof(MDAPI_AnsSecurityCode));
    for (int market : markets) {
        const bool optionMarket = market == sim::kMarketShOption || market == sim::kMarketSzOption;
        // Refuses a market of the wrong family. With options false, the Shanghai option market
        // gives true != false and fails; with options true, the Shanghai stock market fails the
        // same way.
        if (!knownMarket(market) || optionMarket != options) {
            addFailedGroup(packer, market, MDAPI_GROUP_FAILED, "该市场不提供此类基本信息");
            continue;
        }
        if (!served(servedMarkets, market)) {
            addFailedGroup(packer, market, MDAPI_GROUP_FAILED, "本站点不提供该市场的行情");
            continue;
        }
        const std::vector<sim::Instrument> instruments = venue.instruments(market);
        if (market == sim::kMarketShenzhen || market == sim::kMarketShanghai) {
            std::vector<MDAPI_StockBasicInfo> records;
            for (const sim::Instrument& instrument : instruments) {
                auto bond = bonds.find(sim::codeKey(instrument.code, instrument.market));
                records.push_back(ReferenceRecords::stockBasic(instrument, date,
                                                               bond == bonds.end() ? nullptr : &bond->second));
            }
            addListGroup(packer, market, records);
        } else if (market == sim::kMarketHongKong) {
            std::vector<MDAPI_HKStockBasicInfo> records;
            for (const sim::Instrument& instrument : instruments)
                records.push_back(ReferenceRecords::hkBasic(instrument));
            addListGroup(packer, market, records);
        } else if (optionMarket) {
            std::vector<MDAPI_OptionBasicInfo> records;
            for (const sim::Instrument& instrument : instruments) {
                // Filled by the lookup. Its close is used only if the lookup succeeded; otherwise
                // 0 stands for an unknown underlying, and the option is still listed.
                sim::Instrument underlying;
                const bool found = venue.findInstrument(instrument.underlyingCode, instrument.underlyingMarket, underlying);
                records.push_back(ReferenceRecords::optionBasic(instrument, date, found ? underlying.prevClose : 0));
            }
            addListGroup(packer, market, records);
        } else {
            // Any known market that is neither a stock, Hong Kong nor option market is treated as
            // futures. A new kind of market needs its own branch above, or it ends up here.
            std::vector<MDAPI_FutureBasicInfo> records;
            for (const sim::Instrument& instrument : instruments)
                records.push_back(ReferenceRecords::futureBasic(instrument, date));
            addListGroup(packer, market, records);
        }
    }
    return Answer{packer.layout(), packer.pack()};
}

// Sends two parallel blocks per market, fund heads and components, in the layout of that exchange.
// A market without lists is not reported as failed but gets a group of zeros with just its market
// number.
ReferenceRequests::Answer ReferenceRequests::etfLists(sim::SimExchange& venue, const std::vector<int>& servedMarkets,
                                                      const std::vector<int>& markets)
{
    const std::vector<sim::EtfBasket> baskets = venue.etfBaskets();
    AnswerPacker packer(sizeof(MDAPI_AnsETF));
    for (int market : markets) {
        MDAPI_AnsETF group;
        std::memset(&group, 0, sizeof(group));
        group.market = market;
        const bool listed = (market == sim::kMarketShenzhen || market == sim::kMarketShanghai) &&
                            served(servedMarkets, market);
        if (!listed) {
            // A market without lists answers with no funds.
            packer.addGroup(&group);
            continue;
        }
        // Picks head and component layout together for the whole group. The sizes set below must
        // follow the same choice, as the receiver steps through the blocks with them.
        const bool shenzhen = market == sim::kMarketShenzhen;
        std::vector<char> heads;
        std::vector<char> components;
        for (const sim::EtfBasket& basket : baskets) {
            if (basket.market != market)
                continue;
            ++group.fundCount;
            if (shenzhen)
                AnswerPacker::append(heads, ReferenceRecords::szEtfHead(basket));
            else
                AnswerPacker::append(heads, ReferenceRecords::shEtfHead(basket));
            // Components of all funds go into one block, in the order of the heads. For two funds
            // with 50 and 300 components the group counts 2 funds and 350 components, and the
            // second fund's part starts at record 50, found by adding up the heads' component
            // counts.
            for (const sim::EtfComponent& component : basket.components) {
                ++group.componentCount;
                if (shenzhen)
                    AnswerPacker::append(components, ReferenceRecords::szEtfComponent(component));
                else
                    AnswerPacker::append(components, ReferenceRecords::shEtfComponent(component));
            }
        }
        group.headSize = shenzhen ? sizeof(MDAPI_SZETFHead) : sizeof(MDAPI_SHETFHead);
        group.componentSize = shenzhen ? sizeof(MDAPI_SZETFComponent) : sizeof(MDAPI_SHETFComponent);
        const std::size_t index = packer.addGroup(&group);
        packer.attach(index, offsetof(MDAPI_AnsETF, heads), std::move(heads));
        packer.attach(index, offsetof(MDAPI_AnsETF, components), std::move(components));
    }
    return Answer{packer.layout(), packer.pack()};
}

// The answer has exactly one group, even when no bond qualifies; its count is then 0.
ReferenceRequests::Answer ReferenceRequests::bondList(sim::SimExchange& venue, const std::vector<int>& servedMarkets)
{
    // The bond list is one list for both exchanges, whatever markets the request names.
    std::vector<char> items;
    MDAPI_AnsCB group;
    std::memset(&group, 0, sizeof(group));
    for (const sim::ConvertibleBond& bond : venue.convertibleBonds()) {
        // The filter is the bond's own market: a site serving just Shanghai sends the Shanghai
        // bonds alone, even if the underlying stock is listed elsewhere.
        if (!served(servedMarkets, bond.market))
            continue;
        AnswerPacker::append(items, ReferenceRecords::cbItem(bond));
        ++group.count;
    }
    group.size = sizeof(MDAPI_CBItem);
    AnswerPacker packer(sizeof(MDAPI_AnsCB));
    const std::size_t index = packer.addGroup(&group);
    packer.attach(index, offsetof(MDAPI_AnsCB, items), std::move(items));
    return Answer{packer.layout(), packer.pack()};
}

// Only Shenzhen and Shanghai have new issues here, so this check also turns away unknown market
// numbers.
ReferenceRequests::Answer ReferenceRequests::issueList(sim::SimExchange& venue, const std::vector<int>& servedMarkets,
                                                       const std::vector<int>& markets)
{
    const std::vector<sim::NewIssue> issues = venue.newIssues();
    AnswerPacker packer(sizeof(MDAPI_AnsSecurityCode));
    for (int market : markets) {
        if (market != sim::kMarketShenzhen && market != sim::kMarketShanghai) {
            addFailedGroup(packer, market, MDAPI_GROUP_FAILED, "该市场没有新股申购");
            continue;
        }
        if (!served(servedMarkets, market)) {
            addFailedGroup(packer, market, MDAPI_GROUP_FAILED, "本站点不提供该市场的行情");
            continue;
        }
        std::vector<CTZDCM_PurchaseOfNewData> records;
        for (const sim::NewIssue& issue : issues) {
            if (issue.market == market)
                records.push_back(ReferenceRecords::newIssue(issue));
        }
        // A served market without issues gets its own result code, so the receiver can tell
        // "nothing today" from a refused market. The code list differs: there an empty market is
        // an ordinary group with a count of 0.
        if (records.empty())
            addFailedGroup(packer, market, MDAPI_GROUP_NO_DATA, "数据本身为空");
        else
            addListGroup(packer, market, records);
    }
    return Answer{packer.layout(), packer.pack()};
}

} // namespace quotewire
