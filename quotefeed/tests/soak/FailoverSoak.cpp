// The market-data library under failover, as a trader would live it: four market servers on
// the simulated exchange (live, pushing), twenty windows of stock and index snapshots, stock
// ticks, stock minutes, futures snapshots and futures ticks, and the site the stock server is
// linked to taken down every period (every other time it comes back after half a period,
// otherwise it stays down until the next turn). Reports per data type the time from a site's
// death and from the reconnect to fresh data at each affected window, stalled windows, tick
// holes, repeats and order, resident memory and threads over time; exits 1 on a window
// without fresh data 5 s after its site died, a window that stalls, a hole, repeat or
// out-of-order tick, memory beyond the bound, or a feed that stays on a site that does not
// serve its market (one site of the list serves Shenzhen and Shanghai only; the Hong Kong
// feed starts there).
//
//   quotefeed_soak [--duration S] [--period S] [--baseline S] [--memory-bound MB] [--log LEVEL]
#include "include/FutureRecords.h"
#include "include/MarketRecords.h"
#include "include/MarketTypes.h"
#include "include/MinuteRecords.h"
#include "include/SeriesRecords.h"
#include "include/SnapshotRecords.h"
#include "include/TickRecords.h"
#include "include/WindowMessageIds.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/tracelib/Log4zManager.h"
#include "platform/win32/MessageReceiver.h"
#include "platform/win32/ProgramFolder.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/CTZ_DCMarketServer.h"
#include "quotefeed/TZDCMarketApi.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FIRST_PORT = 7921;
constexpr int SITE_COUNT = 3;                     // sites that serve every market
constexpr int STOCKS_ONLY_PORT = FIRST_PORT + SITE_COUNT;   // and one after them that does not
constexpr int LIST_COUNT = SITE_COUNT + 1;
constexpr double RECOVERY_LIMIT_S = 5.0;
constexpr double UNSERVED_LIMIT_S = 3.0;          // longest stay of a feed on a site not serving it

double SecondsSince(Clock::time_point start, Clock::time_point at)
{
    return std::chrono::duration<double>(at - start).count();
}

struct Options
{
    int durationS = 600;
    int periodS = 10;
    int baselineS = 60;
    int memoryBoundMb = 50;
    int logLevel = -1;   // --log L: the market log at that level (0 trace) under log/; -1 none
};

Options ReadOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--duration")
            options.durationS = value;
        else if (name == "--period")
            options.periodS = value;
        else if (name == "--baseline")
            options.baselineS = value;
        else if (name == "--memory-bound")
            options.memoryBoundMb = value;
        else if (name == "--log")
            options.logLevel = value;
    }
    options.periodS = std::max(options.periodS, 2);
    options.baselineS = std::min(options.baselineS, options.durationS / 2);
    return options;
}

// Resident memory in MB and the number of threads of this process.
void ProcessFigures(double& rssMb, int& threads)
{
    rssMb = 0;
    threads = 0;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            rssMb = std::atof(line.c_str() + 6) / 1024.0;
        else if (line.rfind("Threads:", 0) == 0)
            threads = std::atoi(line.c_str() + 8);
    }
}

// The program folder (settings, the simulated market's reference data): bin/ beside the
// tests/ folder this program is built into. The library reads its files from the program
// folder, so it is named as this program's; it is the current folder too.
bool EnterProgramFolder()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return false;
    const std::filesystem::path program = exe.parent_path().parent_path() / "bin";
    if (!std::filesystem::is_directory(program / "simmarket", ec))
        return false;
    win32::setProgramFolder(QString::fromStdString(program.string()));
    std::filesystem::current_path(program, ec);
    return !ec;
}

std::vector<sim::Site> SoakSites()
{
    std::vector<sim::Site> sites;
    for (int i = 0; i < SITE_COUNT; ++i) {
        sim::Site site;
        site.address = "127.0.0.1";
        site.port = FIRST_PORT + i;
        site.name = "压力行情" + std::to_string(i + 1);
        site.kind = sim::SiteKind::Market;
        site.delayMs = 5;
        site.markets = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        sites.push_back(site);
    }
    sim::Site stocksOnly = sites.front();
    stocksOnly.port = STOCKS_ONLY_PORT;
    stocksOnly.name = "压力沪深专线";
    stocksOnly.markets = {0, 1};
    sites.push_back(stocksOnly);
    return sites;
}

std::vector<CTZDCMarketServerInfo> SiteList(int marketType)
{
    std::vector<CTZDCMarketServerInfo> infos;
    for (int i = 0; i < LIST_COUNT; ++i) {
        CTZDCMarketServerInfo info;
        std::memset(&info, 0, sizeof(info));
        std::strcpy(info.address, "127.0.0.1");
        info.port = FIRST_PORT + i;
        std::snprintf(info.name, sizeof(info.name), "soak%d", i + 1);
        info.marketType = marketType;
        info.usingType = -1;
        info.preConnect = -1;
        infos.push_back(info);
    }
    return infos;
}

// What a window watches: a data type on a server, its code records, and what it copies out.
struct Watch
{
    std::string kind;      // the data type's name in the report
    int dataType;
    int marketType;
    std::vector<std::pair<std::string, int>> codes;
    int codeRecordSize;    // 136 snapshots, 88 ticks, 72 minutes
    std::size_t outSize;   // one copied-out record
    bool tickSeries;       // checked against the exchange's own ticks
    bool asksAgain;        // a request-only series: the window asks every second, as a chart does
};

std::vector<char> CodeRecords(const Watch& watch)
{
    std::vector<char> bytes(watch.codes.size() * static_cast<std::size_t>(watch.codeRecordSize), 0);
    for (std::size_t i = 0; i < watch.codes.size(); ++i) {
        char* record = bytes.data() + i * static_cast<std::size_t>(watch.codeRecordSize);
        const std::string& code = watch.codes[i].first;
        std::int32_t market = watch.codes[i].second;
        if (watch.codeRecordSize == static_cast<int>(sizeof(STTZ_SecurityCode))) {
            std::memcpy(record + offsetof(STTZ_SecurityCode, code), code.c_str(), code.size());
            std::memcpy(record + offsetof(STTZ_SecurityCode, market), &market, sizeof(market));
        } else if (watch.codeRecordSize == static_cast<int>(sizeof(TickCodeRecord))) {
            std::memcpy(record + offsetof(TickCodeRecord, code), code.c_str(), code.size());
            std::memcpy(record + offsetof(TickCodeRecord, market), &market, sizeof(market));
        } else {
            std::memcpy(record + offsetof(MinCodeRecord, code), code.c_str(), code.size());
            std::memcpy(record + offsetof(MinCodeRecord, market), &market, sizeof(market));
        }
    }
    return bytes;
}

// A window of a module: on each WM_MARKET_ANSWER it copies its data out and notes when the
// data last changed.
class SoakWindow : public QObject, public win32::MessageReceiver
{
public:
    SoakWindow(const Watch& watch, std::map<int, int>& serverIds) : m_watch(watch), m_serverIds(serverIds)
    {
        m_codes = CodeRecords(watch);
    }

    bool Ask()
    {
        MarketRequestHead head;
        std::memset(&head, 0, sizeof(head));
        head.size = MARKET_REQUEST_HEAD_SIZE;
        head.dataType = m_watch.dataType;
        head.codeCount = static_cast<int>(m_watch.codes.size());
        head.recordSize = m_watch.codeRecordSize;
        head.replyWindow = win32::handleOf(this);
        return TZ_DCMarketSendReqData(ServerId(), reinterpret_cast<char*>(&head), m_codes.data(), nullptr, nullptr,
                                      nullptr, nullptr) == 0;
    }

    bool onWindowMessage(const MSG& msg, LRESULT* result) override
    {
        *result = 0;
        if (msg.message != WM_MARKET_ANSWER)
            return false;
        CopyOut();
        return true;
    }

    // The data as it is now; fresh when it holds records and differs from the last copy.
    void CopyOut()
    {
        std::string bytes = Copy();
        if (!bytes.empty() && bytes != m_last) {
            m_last.swap(bytes);
            m_lastFresh = Clock::now();
            ++m_freshCount;
        }
    }

    // What a copy-out gives now, leaving what the window last saw as it is.
    std::string Copy() const
    {
        char* out = nullptr;
        int count = 0;
        const int n = m_watch.tickSeries ? 1 : static_cast<int>(m_watch.codes.size());
        const int result = TZ_DCMarketGetMaintianData(ServerId(), m_watch.dataType, out, count, 0,
                                                      const_cast<char*>(m_codes.data()), n, TICKDATA_DEFAULT);
        std::string bytes;
        if (result == 0 && out && count > 0)
            bytes.assign(out, static_cast<std::size_t>(count) * m_watch.outSize);
        void* buffer = out;
        TZ_MarketReleaseData(buffer, true);
        return bytes;
    }

    int ServerId() const { return m_serverIds.at(m_watch.marketType); }
    const Watch& watch() const { return m_watch; }
    Clock::time_point LastFresh() const { return m_lastFresh; }
    long long FreshCount() const { return m_freshCount; }

    // The tick series as the window last copied it out: (time, volume) of each tick.
    std::vector<std::pair<int, std::uint32_t>> Ticks() const { return TicksOf(m_last); }
    // The tick series as the cache holds it now.
    std::vector<std::pair<int, std::uint32_t>> CurrentTicks() const { return TicksOf(Copy()); }

private:
    std::vector<std::pair<int, std::uint32_t>> TicksOf(const std::string& bytes) const
    {
        std::vector<std::pair<int, std::uint32_t>> ticks;
        for (std::size_t at = 0; at + m_watch.outSize <= bytes.size(); at += m_watch.outSize) {
            std::int32_t time = 0;
            std::uint32_t volume = 0;
            const std::size_t timeAt = m_watch.marketType == TZDCMARKET_STOCK ? offsetof(TickRecord, time)
                                                                              : offsetof(CTZDCM_struTickTransData, time);
            const std::size_t volumeAt = m_watch.marketType == TZDCMARKET_STOCK
                                             ? offsetof(TickRecord, volume)
                                             : offsetof(CTZDCM_struTickTransData, volume);
            std::memcpy(&time, bytes.data() + at + timeAt, sizeof(time));
            std::memcpy(&volume, bytes.data() + at + volumeAt, sizeof(volume));
            ticks.emplace_back(time, volume);
        }
        return ticks;
    }

    Watch m_watch;
    std::map<int, int>& m_serverIds;
    std::vector<char> m_codes;
    std::string m_last;
    Clock::time_point m_lastFresh{};
    long long m_freshCount = 0;
};

// One site death: when, which port, and the windows whose server was linked to it.
struct Death
{
    Clock::time_point at;
    int port;
    std::vector<std::size_t> windows;
    std::map<int, bool> lost;                       // market type -> seen disconnected
    std::map<int, Clock::time_point> reconnected;   // market type -> connected again
    std::map<std::size_t, Clock::time_point> fresh;  // window -> first fresh data after the death
};

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

int LinkedPort(int serverId)
{
    CTZDCMarketServerInfo info;
    std::memset(&info, 0, sizeof(info));
    if (TZ_DCMarketGetLinkServer(serverId, info) != 0)
        return 0;
    return static_cast<int>(info.port);
}

bool Connected(int serverId)
{
    int state = 0;
    return TZ_DCMarketGetServerState(serverId, state) == 0 && state == 1;
}

std::vector<std::pair<std::string, int>> CodesOf(sim::InstrumentKind kind, int market, std::size_t first,
                                                 std::size_t count)
{
    std::vector<std::pair<std::string, int>> codes;
    std::size_t seen = 0;
    for (const sim::Instrument& instrument : sim::SimExchange::instance().instruments(market)) {
        if (instrument.kind != kind)
            continue;
        if (seen++ < first)
            continue;
        codes.emplace_back(instrument.code, instrument.market);
        if (codes.size() == count)
            break;
    }
    return codes;
}

std::vector<Watch> Watches()
{
    using sim::InstrumentKind;
    const std::size_t snapshot = sizeof(CTZDCM_struStockMarketData);
    std::vector<Watch> watches;
    for (std::size_t i = 0; i < 4; ++i)
        watches.push_back({"stock snapshot", DATATYPE_STOCK_SNAPSHOT, TZDCMARKET_STOCK,
                           CodesOf(InstrumentKind::Stock, 1, i * 5, 5), sizeof(STTZ_SecurityCode), snapshot, false, false});
    watches.push_back({"index snapshot", DATATYPE_INDEX_SNAPSHOT, TZDCMARKET_STOCK,
                       CodesOf(InstrumentKind::Index, 1, 0, 2), sizeof(STTZ_SecurityCode), snapshot, false, false});
    watches.push_back({"index snapshot", DATATYPE_INDEX_SNAPSHOT, TZDCMARKET_STOCK,
                       CodesOf(InstrumentKind::Index, 0, 0, 2), sizeof(STTZ_SecurityCode), snapshot, false, false});
    for (std::size_t i = 0; i < 4; ++i)
        watches.push_back({"stock ticks", DATATYPE_TICK, TZDCMARKET_STOCK, CodesOf(InstrumentKind::Stock, 1, i, 1),
                           sizeof(TickCodeRecord), sizeof(TickRecord), true, false});
    for (std::size_t i = 0; i < 4; ++i)
        watches.push_back({"stock minutes", DATATYPE_STOCK_MIN, TZDCMARKET_STOCK,
                           CodesOf(InstrumentKind::Stock, 0, i, 1), sizeof(MinCodeRecord), sizeof(StockMinutePoint),
                           false, true});
    for (std::size_t i = 0; i < 4; ++i)
        watches.push_back({"futures snapshot", DATATYPE_FUTURE_SNAPSHOT, TZDCMARKET_FUTURE,
                           CodesOf(InstrumentKind::Future, -1, i * 2, 2), sizeof(STTZ_SecurityCode),
                           sizeof(CTZDCM_struFutureMarketData), false, false});
    for (std::size_t i = 0; i < 2; ++i)
        watches.push_back({"futures ticks", DATATYPE_TICK, TZDCMARKET_FUTURE, CodesOf(InstrumentKind::Future, -1, i, 1),
                           sizeof(TickCodeRecord), sizeof(CTZDCM_struTickTransData), true, false});
    return watches;
}

// Holes, repeats, strange and out-of-order ticks of a window's series against the exchange's
// own ticks of the code (the exchange keeps its last few hundred): every exchange tick from
// the series' first on must be in the series, once, in order, and nothing else. Each fault is
// counted once however often the series is looked at: reported holds those counted already.
using TickKey = std::pair<int, std::uint32_t>;   // time, volume

int TickFaults(const SoakWindow& window, std::set<std::pair<char, TickKey>>& reported, std::string& what)
{
    const auto ticks = window.CurrentTicks();
    if (ticks.empty())
        return 0;
    const auto& code = window.watch().codes.front();
    const std::vector<sim::Tick> venue = sim::SimExchange::instance().ticks(code.first, code.second);
    int faults = 0;
    const auto fault = [&](char kind, const TickKey& tick, const char* text) {
        if (reported.insert({kind, tick}).second) {
            ++faults;
            what = code.first + ": " + text + " at " + std::to_string(tick.first);
        }
    };
    std::set<TickKey> venueTicks;
    for (const sim::Tick& tick : venue)
        venueTicks.insert({tick.time, static_cast<std::uint32_t>(tick.volume)});
    std::set<TickKey> mine;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (i > 0 && ticks[i].first < ticks[i - 1].first)
            fault('o', ticks[i], "out of order");
        if (!mine.insert(ticks[i]).second)
            fault('r', ticks[i], "repeated");
        if (!venue.empty() && ticks[i].first >= venue.front().time && !venueTicks.count(ticks[i]))
            fault('x', ticks[i], "not among the exchange's ticks");
    }
    // The exchange may be ahead of what has arrived: its ticks up to the series' last are due.
    for (const sim::Tick& tick : venue) {
        const TickKey key{tick.time, static_cast<std::uint32_t>(tick.volume)};
        if (tick.time >= ticks.front().first && tick.time <= ticks.back().first && !mine.count(key))
            fault('h', key, "missing (a hole)");
    }
    return faults;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = ReadOptions(argc, argv);
    if (!EnterProgramFolder()) {
        std::puts("FAIL: no program folder beside this program");
        return 2;
    }
    std::printf("failover soak: %d s, a site taken down every %d s, memory baseline at %d s, bound %d MB\n",
                options.durationS, options.periodS, options.baselineS, options.memoryBoundMb);

    if (options.logLevel >= 0) {
        zsummer::log4z::ILog4zManager& log = zsummer::log4z::ILog4zManager::getRef();
        log.config("./config/log.ini");
        log.start();
        log.setLoggerLevel(log.findLogger("market"), options.logLevel);
    }
    sim::SimSettings settings;
    settings.stepMs = 100;
    settings.sites = SoakSites();
    settings.log = [](const std::string&) {};
    settings.dataFolder = "./simmarket";
    sim::SimExchange::instance().reset(settings);
    CTZ_DCMarketServer::SetWorkersEnabled(true);
    if (!TZ_DCMarketStart()) {
        std::puts("FAIL: the market-data library did not start");
        return 2;
    }
    std::map<int, int> serverIds;   // market type -> server id
    const int marketTypes[] = {TZDCMARKET_STOCK, TZDCMARKET_FUTURE, TZDCMARKET_OPTION, TZDCMARKET_HKSTOCK};
    for (int i = 0; i < 4; ++i) {
        std::vector<CTZDCMarketServerInfo> sites = SiteList(marketTypes[i]);
        const int startSite = marketTypes[i] == TZDCMARKET_HKSTOCK ? SITE_COUNT : i % SITE_COUNT;
        if (TZ_DCMarketCreateServer(static_cast<TZDCMARKET_TYPE>(marketTypes[i]), sites.data(), LIST_COUNT, startSite) != 0) {
            std::printf("FAIL: no server for market type %d\n", marketTypes[i]);
            return 2;
        }
    }
    {
        CTZDCMarketServerAccountInfo* accounts = nullptr;
        int count = 0;
        TZ_DCMarketGetServerAccoutInfo(accounts, count, 0);
        for (int i = 0; accounts && i < count; ++i)
            serverIds[accounts[i].marketType] = accounts[i].serverId;
        void* buffer = accounts;
        TZ_MarketReleaseData(buffer, true);
    }
    for (int type : marketTypes) {
        if (!serverIds.count(type)) {
            std::printf("FAIL: no server id for market type %d\n", type);
            return 2;
        }
    }

    // The windows ask once their servers are logged in (a request before is refused).
    std::vector<std::unique_ptr<SoakWindow>> windows;
    for (const Watch& watch : Watches())
        windows.push_back(std::make_unique<SoakWindow>(watch, serverIds));
    const Clock::time_point start = Clock::now();
    std::vector<bool> asked(windows.size(), false);
    while (SecondsSince(start, Clock::now()) < 30) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        bool all = true;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (!asked[i])
                asked[i] = windows[i]->Ask();
            all = all && asked[i] && windows[i]->FreshCount() > 0;
        }
        if (all)
            break;
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i]->FreshCount() == 0) {
            std::printf("FAIL: window %zu (%s) got no data within 30 s of the start\n", i,
                        windows[i]->watch().kind.c_str());
            return 1;
        }
    }

    const Clock::time_point begin = Clock::now();
    std::vector<Death> deaths;
    std::vector<std::string> failures;
    int downPort = 0;                 // the site down now, 0 none
    Clock::time_point reviveAt{};     // when it comes back (a death that revives)
    Clock::time_point nextDeath = begin + std::chrono::seconds(options.periodS);
    Clock::time_point nextSample = begin;
    Clock::time_point nextAsk = begin;
    double baselineRss = -1;
    double rss = 0;
    int threads = 0;
    int holes = 0;
    std::vector<std::string> samples;
    int turn = 0;
    // Since when each feed other than the stock one is linked to the stocks-only site.
    std::map<int, Clock::time_point> unservedSince;
    std::map<int, bool> unservedTold;
    int unservedLeft = 0;
    const auto checkServed = [&](Clock::time_point now) {
        for (int type : marketTypes) {
            if (type == TZDCMARKET_STOCK)
                continue;
            const bool there = Connected(serverIds[type]) && LinkedPort(serverIds[type]) == STOCKS_ONLY_PORT;
            if (!there) {
                if (unservedSince.erase(type))
                    ++unservedLeft;
                continue;
            }
            auto at = unservedSince.emplace(type, now).first;
            const double stay = SecondsSince(at->second, now);
            if (stay > UNSERVED_LIMIT_S && !unservedTold[type]) {
                unservedTold[type] = true;
                failures.push_back("market type " + std::to_string(type) + " stayed " + std::to_string(stay) +
                                   " s on a site that does not serve its market");
            }
        }
    };
    const auto windowsOf = [&](int port) {
        std::vector<std::size_t> affected;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (LinkedPort(windows[i]->ServerId()) == port)
                affected.push_back(i);
        }
        return affected;
    };
    // Every second every tick series must match the exchange (so that a hole is seen before
    // the series' bound lets it go), and before each death (and at the end) every window must
    // have had fresh data lately.
    std::vector<std::set<std::pair<char, TickKey>>> reported(windows.size());
    const auto checkTicks = [&]() {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (!windows[i]->watch().tickSeries)
                continue;
            std::string what;
            const int faults = TickFaults(*windows[i], reported[i], what);
            if (faults > 0) {
                holes += faults;
                failures.push_back("window " + std::to_string(i) + " (" + windows[i]->watch().kind + ") " +
                                   std::to_string(faults) + " faults, the last: " + what);
            }
        }
    };
    const auto check = [&](Clock::time_point now) {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const double quiet = SecondsSince(windows[i]->LastFresh(), now);
            if (quiet > RECOVERY_LIMIT_S) {
                failures.push_back("window " + std::to_string(i) + " (" + windows[i]->watch().kind +
                                   ") stalled: no fresh data for " + std::to_string(quiet) + " s");
            }
        }
        checkTicks();
    };

    while (SecondsSince(begin, Clock::now()) < options.durationS) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const Clock::time_point now = Clock::now();
        checkServed(now);
        if (downPort != 0 && reviveAt != Clock::time_point{} && now >= reviveAt) {
            sim::SimExchange::instance().setSiteUp("127.0.0.1", downPort, true);
            downPort = 0;
            reviveAt = {};
        }
        if (now >= nextDeath && nextDeath + std::chrono::seconds(options.periodS) <= begin + std::chrono::seconds(options.durationS)) {
            check(now);
            if (downPort != 0)
                sim::SimExchange::instance().setSiteUp("127.0.0.1", downPort, true);
            Death death;
            death.port = LinkedPort(serverIds[TZDCMARKET_STOCK]);
            death.windows = windowsOf(death.port);
            death.at = Clock::now();
            sim::SimExchange::instance().setSiteUp("127.0.0.1", death.port, false);
            downPort = death.port;
            // Every other death the site comes back after half a period; otherwise it stays
            // down and the servers must move on.
            reviveAt = (turn % 2 == 0) ? death.at + std::chrono::milliseconds(options.periodS * 500) : Clock::time_point{};
            ++turn;
            deaths.push_back(std::move(death));
            nextDeath += std::chrono::seconds(options.periodS);
        }
        if (!deaths.empty()) {
            Death& death = deaths.back();
            for (std::size_t i : death.windows) {
                const int type = windows[i]->watch().marketType;
                const bool connected = Connected(serverIds[type]);
                if (!connected)
                    death.lost[type] = true;
                else if (death.lost[type] && !death.reconnected.count(type))
                    death.reconnected[type] = now;
                // Only data after the reconnect is fresh: what the dead link had sent before it
                // died may still arrive after the death.
                auto back = death.reconnected.find(type);
                if (!death.fresh.count(i) && back != death.reconnected.end() && windows[i]->LastFresh() > back->second)
                    death.fresh[i] = windows[i]->LastFresh();
            }
        }
        if (now >= nextAsk) {
            for (auto& window : windows) {
                if (window->watch().asksAgain)
                    window->Ask();
            }
            nextAsk += std::chrono::seconds(1);
            checkTicks();
        }
        if (now >= nextSample) {
            ProcessFigures(rss, threads);
            const double at = SecondsSince(begin, now);
            if (baselineRss < 0 && at >= options.baselineS)
                baselineRss = rss;
            char line[96];
            std::snprintf(line, sizeof(line), "%6.0f s  %7.1f MB  %3d threads", at, rss, threads);
            samples.push_back(line);
            nextSample += std::chrono::seconds(10);
        }
    }
    check(Clock::now());
    for (const auto& window : windows) {
        if (!window->watch().tickSeries)
            continue;
        const auto& code = window->watch().codes.front();
        const auto venue = sim::SimExchange::instance().ticks(code.first, code.second);
        std::printf("%s %s: %zu ticks held, the exchange's last at %d\n", window->watch().kind.c_str(),
                    code.first.c_str(), window->Ticks().size(), venue.empty() ? 0 : venue.back().time);
    }
    ProcessFigures(rss, threads);
    if (baselineRss < 0)
        baselineRss = rss;

    // Recovery per data type, from the death and from the reconnect.
    struct Figures
    {
        std::vector<double> fromDeath;
        std::vector<double> fromReconnect;
        int missed = 0;
    };
    std::map<std::string, Figures> byKind;
    for (const Death& death : deaths) {
        for (std::size_t i : death.windows) {
            Figures& figures = byKind[windows[i]->watch().kind];
            auto fresh = death.fresh.find(i);
            if (fresh == death.fresh.end()) {
                ++figures.missed;
                continue;
            }
            const double fromDeath = SecondsSince(death.at, fresh->second);
            figures.fromDeath.push_back(fromDeath);
            auto back = death.reconnected.find(windows[i]->watch().marketType);
            if (back != death.reconnected.end())
                figures.fromReconnect.push_back(std::max(0.0, SecondsSince(back->second, fresh->second)));
            if (fromDeath > RECOVERY_LIMIT_S) {
                failures.push_back("window " + std::to_string(i) + " (" + windows[i]->watch().kind + ") had no fresh data " +
                                   std::to_string(fromDeath) + " s after its site died");
            }
        }
    }
    std::printf("\n%d site deaths\n", static_cast<int>(deaths.size()));
    std::printf("%-17s %6s | %27s | %27s | %s\n", "data type", "cases", "from death p50/p95/max (s)",
                "from reconnect p50/p95/max", "never");
    for (const auto& entry : byKind) {
        const Figures& f = entry.second;
        const double deathMax = f.fromDeath.empty() ? 0 : *std::max_element(f.fromDeath.begin(), f.fromDeath.end());
        const double backMax =
            f.fromReconnect.empty() ? 0 : *std::max_element(f.fromReconnect.begin(), f.fromReconnect.end());
        std::printf("%-17s %6zu | %8.2f %8.2f %8.2f  | %8.2f %8.2f %8.2f  | %d\n", entry.first.c_str(),
                    f.fromDeath.size() + static_cast<std::size_t>(f.missed), Percentile(f.fromDeath, 0.5),
                    Percentile(f.fromDeath, 0.95), deathMax, Percentile(f.fromReconnect, 0.5),
                    Percentile(f.fromReconnect, 0.95), backMax, f.missed);
        if (f.missed > 0)
            failures.push_back(entry.first + ": " + std::to_string(f.missed) + " windows never got fresh data after a death");
    }
    std::printf("\ntick holes, repeats or out-of-order ticks: %d\n", holes);
    std::printf("feeds seen leaving the stocks-only site: %d; the Hong Kong feed is on port %d\n", unservedLeft,
                LinkedPort(serverIds[TZDCMARKET_HKSTOCK]));
    std::printf("\nmemory and threads:\n");
    for (const std::string& line : samples)
        std::printf("  %s\n", line.c_str());
    std::printf("resident memory: %.1f MB at %d s, %.1f MB at the end (growth %.1f MB, bound %d MB); %d threads\n",
                baselineRss, options.baselineS, rss, rss - baselineRss, options.memoryBoundMb, threads);
    if (rss - baselineRss > options.memoryBoundMb)
        failures.push_back("resident memory grew by " + std::to_string(rss - baselineRss) + " MB");

    windows.clear();
    TZ_DCMarketStop();
    sim::SimExchange::instance().stop();
    if (options.logLevel >= 0)
        zsummer::log4z::ILog4zManager::getRef().stop();
    if (!failures.empty()) {
        std::printf("\nFAIL (%zu):\n", failures.size());
        for (const std::string& failure : failures)
            std::printf("  %s\n", failure.c_str());
        return 1;
    }
    std::puts("\nPASS");
    return 0;
}
