#pragma once

#include "BrokerAnswer.h"
#include "ConvertibleBond.h"
#include "EtfBasket.h"
#include "Instrument.h"
#include "MarketBatch.h"
#include "NewIssue.h"
#include "SimSettings.h"
#include "SimTypes.h"
#include "Site.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {


// The in-process simulated exchange and broker behind quotewire, tradelink and tradehub.
// One instance serves the whole process (instance()); tests reset it into deterministic
// mode, where time moves only by step() and every callback runs on the stepping thread.
// In live mode the simulation thread (start/stop) runs the callbacks, and simulated time
// follows win32::tickCount64() from the start time on (jumping over the midday break and
// the night when skipBreaks is set).
// Callbacks are never called with an internal lock held, so they may call back in.
class SimExchange
{
public:
    using LinkCallback = std::function<void(const LinkEvent&)>;
    using MarketCallback = std::function<void(const MarketBatch&)>;
    using AnswerCallback = std::function<void(const BrokerAnswer&)>;
    using PushCallback = std::function<void(const TradePush&)>;

    SimExchange();
    ~SimExchange();
    SimExchange(const SimExchange&) = delete;
    SimExchange& operator=(const SimExchange&) = delete;

    // The process-wide exchange. On first use it loads the default settings (live mode,
    // data from "<program folder>/simmarket"); it does not start its thread by itself.
    static SimExchange& instance();

    // Stops the thread, drops every link, session and subscriber, and starts over with
    // these settings (reference data reloaded, accounts back to their start). False, with
    // a log line, when the reference data cannot be loaded; the exchange is then empty.
    bool reset(const SimSettings& settings);
    // Tests: reset into deterministic mode with this seed (data folder empty: the default).
    bool resetDeterministic(std::uint64_t seed, const std::string& dataFolder = std::string(),
                            win32::ManualClock* clock = nullptr);
    SimSettings settings() const;
    bool loaded() const;

    // Live mode: starts the simulation thread (true when it runs); false in deterministic mode.
    bool start();
    // Stops and joins the simulation thread; pending answers stay queued.
    void stop();
    bool running() const;

    // Deterministic mode: moves the simulated time by ms and runs, in time order and on the
    // caller's thread, every market step, answer and push that falls due. Ignored in live mode.
    void step(std::int64_t ms);
    // Deterministic mode: steps to the given time of day (hhmmssmmm) of the current day;
    // does nothing when that time has passed.
    void stepTo(int timeOfDay);

    int date() const;          // yyyymmdd of the simulated day
    int timeOfDay() const;     // hhmmssmmm of the simulated clock
    char phase(int market) const;  // kPhase... of a market now

    // Reference data.
    std::vector<Instrument> instruments(int market = -1) const;   // -1: all markets
    bool findInstrument(const std::string& code, int market, Instrument& out) const;
    std::vector<EtfBasket> etfBaskets() const;
    // By the ETF's trading code or its creation/redemption code.
    bool findEtf(const std::string& code, int market, EtfBasket& out) const;
    std::vector<ConvertibleBond> convertibleBonds() const;
    std::vector<NewIssue> newIssues() const;
    // The constituents an index is computed from.
    std::vector<CodeRef> indexMembers(const std::string& code, int market) const;
    // Price step of a Hong Kong stock at a price (x10000), by the exchange's price bands.
    static std::int64_t hkTickSize(std::int64_t price);

    // Sites and links. A connect to a down site or to an address and port not in the table
    // fails like a refused connection ("连接被拒绝"). A site going down loses every link to it:
    // the link's callback gets LinkEventKind::Lost on the simulation's thread (in
    // deterministic mode during the next step, step(0) included); its sessions log out,
    // its subscribers stop and its pending answers are dropped.
    std::vector<Site> sites() const;
    std::vector<Site> sites(SiteKind kind) const;
    bool setSiteUp(const std::string& address, int port, bool up);
    ConnectResult connect(const std::string& address, int port, SiteKind kind, LinkCallback onEvent);
    // Closes a link; returns when no callback of the link (events, answers) runs anymore,
    // unless called from inside one of them. Its sessions log out, its subscribers stop.
    void disconnect(LinkId link);
    bool linkAlive(LinkId link) const;
    // Fault: a site hangs: its links stay open but no answer, push or heartbeat comes back,
    // and a connect to it fails ("连接超时"); false for a site not in the table.
    bool setSiteSilent(const std::string& address, int port, bool silent);
    // Whether the link's site answers (false for a dead link or a hung site).
    bool linkAnswers(LinkId link) const;
    // Fault: the link is lost as if the network dropped it (Lost event as above).
    bool dropLink(LinkId link, const std::string& text = "连接已断开");
    int linkDelay(LinkId link) const;                 // the site's delay; -1 for a dead link
    std::vector<int> servedMarkets(LinkId link) const;// markets of a market link's site
    // Runs fn on the simulation's thread after the link's delay plus extraDelayMs, unless the
    // link dies first. The platform layers answer their own requests through it.
    bool deliver(LinkId link, std::function<void()> fn, int extraDelayMs = 0);

    // Market-data login of a market link: any user is accepted unless a refusal was
    // injected (failNextLogin); refusal gets the text then.
    bool marketLogin(LinkId link, const std::string& user, const std::string& password, std::string& refusal);

    // Market data of the day, as the simulation has produced it.
    bool snapshot(const std::string& code, int market, Snapshot& out) const;
    std::vector<Snapshot> snapshots(const std::vector<CodeRef>& codes) const;  // unknown codes skipped
    std::vector<Tick> ticks(const std::string& code, int market, std::int64_t afterIndex = 0) const;
    std::vector<MinuteBar> minuteBars(const std::string& code, int market) const;  // the current minute last
    std::vector<TradeRecord> trades(const std::string& code, int market, std::int64_t afterIndex = 0) const;
    std::vector<OrderRecord> orderRecords(const std::string& code, int market, std::int64_t afterIndex = 0) const;
    bool orderQueues(const std::string& code, int market, OrderQueue& bid, OrderQueue& ask) const;
    bool optionIndicator(const std::string& code, int market, OptionIndicator& out) const;
    // Bytes that the ticks, trades and orders kept for the feed hold, over all instruments.
    std::size_t historyBytes() const;

    // Pushes of one data kind for a code set, after every step in which the codes changed;
    // the callback runs on the simulation's thread. The subscriber ends with its link.
    SubscriberId subscribe(LinkId link, DataKind kind, const std::vector<CodeRef>& codes, MarketCallback cb);
    bool addCodes(SubscriberId subscriber, const std::vector<CodeRef>& codes);
    bool removeCodes(SubscriberId subscriber, const std::vector<CodeRef>& codes);
    // Ends a market or trade subscriber; returns when no callback of it runs anymore,
    // unless called from inside that callback.
    void unsubscribe(SubscriberId subscriber);

    // Tests: keeps an instrument's price where it is (true) or lets it walk again (false).
    bool holdPrice(const std::string& code, int market, bool hold);
    // Tests: moves an instrument's last price (clamped to its limits, snapped to its tick),
    // rebuilds its book and matches the resting orders against it at once.
    bool forcePrice(const std::string& code, int market, std::int64_t price);

    // Broker. Each call returns the request id at once (0 when refused outright, e.g. an
    // unknown session or dead link) and answers once through cb on the simulation's
    // thread after the site's delay plus answerDelayMs. Orders are matched when the
    // request reaches the broker, that is when the answer is made.
    // On a trade link. Refusals: "账号不存在", "账号或密码错误", "账户类型不符", or an injected text.
    RequestId login(LinkId link, int accountType, const std::string& account, const std::string& password,
                    AnswerCallback cb);
    RequestId logout(SessionId session, AnswerCallback cb);
    RequestId placeOrder(SessionId session, const OrderRequest& request, AnswerCallback cb);
    RequestId cancelOrder(SessionId session, std::int64_t orderNo, AnswerCallback cb);
    // QueryFunds, QueryPositions, QueryOrders, QueryFills, QueryCancellable or QueryShareholders.
    RequestId query(SessionId session, RequestKind kind, AnswerCallback cb);
    // Order changes and fills of the session's account, answerDelayMs after they happen.
    SubscriberId subscribeTrade(SessionId session, PushCallback cb);
    bool sessionAlive(SessionId session) const;
    bool sessionAccount(SessionId session, Account& out) const;

    // Direct reads of the broker's books, without delay (tests, local views).
    std::vector<Account> accounts() const;
    bool accountFunds(const std::string& account, Funds& out) const;
    std::vector<Position> accountPositions(const std::string& account) const;
    bool accountPosition(const std::string& account, const std::string& code, int market, Position& out,
                         char direction = 'L') const;
    std::vector<Order> accountOrders(const std::string& account) const;
    std::vector<Fill> accountFills(const std::string& account) const;

    // Fault injection (tests).
    void failNextLogin(const std::string& text);                  // the next login, market or trade
    void failNextAnswer(RequestKind kind, const std::string& text);// the next answer of that kind fails
    void delayNextAnswer(RequestKind kind, int extraMs);          // the next answer of that kind comes late

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace sim
