/*
 * Runs a simulated market and broker from one queue of timed events, counted in ms since midnight
 * of the first day. Requests and planned failures are recorded under one mutex and take effect
 * later, when their event falls due. In deterministic mode step() runs the due events on the
 * caller's thread; in live mode a thread started by start() follows the terminal's clock. A
 * repeating market step moves prices, matches resting orders, collects data for subscribers and
 * queues its successor. Callbacks run after the mutex is released and behind guards, so they can
 * call back into the exchange. reset() comes first: it loads the data and queues the first step.
 */
#include "SimExchange.h"

#include "Broker.h"
#include "CallbackGuard.h"
#include "EventQueue.h"
#include "MarketSimulator.h"
#include "PriceRules.h"
#include "ReferenceData.h"
#include "SiteTable.h"
#include "TradingClock.h"
#include "platform/win32/Clock.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <set>
#include <thread>

namespace sim {

namespace {

constexpr int kDay = TradingClock::kDayMs;

// A market-data or trade-push subscriber.
struct Subscriber
{
    SubscriberId id = 0;
    LinkId link = 0;
    // Selects which fields count: false uses kind, codes and onData, true uses session, account
    // and onPush. Each delivery path skips the subscribers of the other sort.
    bool trade = false;
    DataKind kind = DataKind::Snapshot;
    // A set, so a code subscribed twice is still sent once per batch.
    std::set<CodeRef> codes;
    SimExchange::MarketCallback onData;
    SimExchange::PushCallback onPush;
    SessionId session = 0;
    std::string account;
    // Closed when the subscriber leaves, which stops deliveries that were collected earlier but
    // have not run yet.
    std::shared_ptr<CallbackGuard> guard = std::make_shared<CallbackGuard>();
};

// One callback to run after the lock is released, behind the guards of its link and subscriber.
struct Delivery
{
    std::shared_ptr<CallbackGuard> linkGuard;
    std::shared_ptr<CallbackGuard> ownGuard;
    std::function<void()> call;

    // Enters the link's guard first, then the subscriber's, and holds both until the callback
    // returns. If either can't be entered the delivery is dropped without a trace.
    void run() const
    {
        GuardedCall link(linkGuard.get());
        if (!link.entered())
            return;
        GuardedCall own(ownGuard.get());
        if (ownGuard && !own.entered())
            return;
        call();
    }
};

// Any works as a wildcard on the fault's side: a fault for Any hits a Cancel request, while one
// for PlaceOrder leaves it alone.
bool matches(RequestKind fault, RequestKind kind)
{
    return fault == RequestKind::Any || fault == kind;
}

} // namespace

// The whole exchange behind one mutex. The helpers here don't lock by themselves except runOne,
// marketStep, deliverPushes, runRequest and liveLoop, which take the mutex and so must be called
// without it; the others expect the caller to hold it.
struct SimExchange::State
{
    mutable std::mutex mutex;   // guards everything below but the step lock
    SimSettings settings;
    bool loaded = false;
    // Raised by each reset. Queued work carries the value it was made under and gives up when it
    // differs, so an event already taken off the queue can't touch the new run.
    std::uint64_t generation = 0;
    ReferenceData reference;
    MarketSimulator market;
    Broker broker;
    SiteTable sites;
    EventQueue events;
    // Keeps growing across midnight: dividing by kDay gives the day index, the remainder the time
    // of day.
    std::int64_t now = 0;       // simulated ms since midnight of the first day
    int dayIndex = 0;
    // Set by rollDay at the first market step of a day, not worked out from the clock on each
    // read.
    int date = 0;
    // Shared pointers, because a delivery on its way keeps its subscriber alive after the entry is
    // erased.
    std::map<SubscriberId, std::shared_ptr<Subscriber>> subscribers;
    SubscriberId nextSubscriber = 0;
    // Counted up before use, so the first id is 1 and 0 is free to mean refused. A reset leaves
    // both counters alone, so ids from before it are not given out again.
    RequestId nextRequest = 0;
    // Used in order of arrival by marketLogin and by trade logins, which share this one queue.
    std::deque<std::string> loginFaults;
    std::vector<std::pair<RequestKind, std::string>> answerFaults;
    std::vector<std::pair<RequestKind, int>> delayFaults;

    std::thread thread;
    bool running = false;
    // Tells liveLoop to end. It is separate from running, which decides whether current() follows
    // the clock.
    bool stopping = false;
    std::condition_variable wake;
    std::uint64_t liveStartTick = 0;   // the terminal's clock when the thread started
    // Simulated time that belongs to liveStartTick; skipDeadTime raises it to jump over breaks.
    std::int64_t liveBase = 0;

    // Lets one thread step at a time. It is taken before the state mutex and held through the
    // callbacks, during which the state mutex is free.
    std::mutex stepMutex;
    // The thread now inside step(), or an empty id. It lets step() notice a call from one of its
    // own callbacks, which would otherwise wait for itself on stepMutex.
    std::atomic<std::thread::id> stepper{};

    void log(const std::string& line) const
    {
        if (settings.log)
            settings.log(line);
        else
            std::cerr << "[simexchange] " << line << std::endl;
    }

    // Live time follows the terminal's clock, so that a test's manual clock drives it too.
    std::int64_t liveNow() const
    {
        return liveBase + static_cast<std::int64_t>(win32::tickCount64() - liveStartTick);
    }

    // While live, now lags behind at the last event handled, so the clock is read as well; the
    // maximum keeps time from running backwards. When stopped or deterministic, now is the whole
    // truth.
    std::int64_t current() const
    {
        return running ? std::max(now, liveNow()) : now;
    }

    // Uses now, not current(), so work done inside an event sees the time the event was due, even
    // if the live thread is running late.
    int msOfDay() const { return static_cast<int>(now % kDay); }

    // Moves time forward only; an earlier or equal time is ignored. In deterministic mode the
    // manual clock moves by the same difference, so code reading that clock stays in step with the
    // simulation.
    void advance(std::int64_t to)
    {
        if (to <= now)
            return;
        if (settings.deterministic && settings.clock)
            settings.clock->advance(static_cast<std::uint64_t>(to - now));
        now = to;
    }

    // Removes the first entry that fits and returns its extra ms, or 0 if none fits. One entry
    // therefore delays one request.
    int takeDelayFault(RequestKind kind)
    {
        for (auto it = delayFaults.begin(); it != delayFaults.end(); ++it) {
            if (matches(it->first, kind)) {
                const int extra = it->second;
                delayFaults.erase(it);
                return extra;
            }
        }
        return 0;
    }

    // Like takeDelayFault, but called when the request arrives rather than when it is sent, so a
    // request that was held up can lose a planned failure to a later one that overtook it.
    bool takeAnswerFault(RequestKind kind, std::string& text)
    {
        for (auto it = answerFaults.begin(); it != answerFaults.end(); ++it) {
            if (matches(it->first, kind)) {
                text = it->second;
                answerFaults.erase(it);
                return true;
            }
        }
        return false;
    }

    // Hands out shared ownership, so the guard can still be used after the lock is released and
    // the link removed.
    std::shared_ptr<CallbackGuard> linkGuard(LinkId link) const
    {
        const SiteTable::Link* l = sites.find(link);
        return l ? l->guard : nullptr;
    }

    // Wakes the live thread, since the new event may be due sooner than the one it is waiting for.
    void schedule(std::int64_t at, std::function<void()> run)
    {
        events.push(at, std::move(run));
        wake.notify_all();
    }

    bool runOne(std::int64_t limit);
    void marketStep(std::uint64_t gen, std::int64_t at);
    void rollDay(std::int64_t at);
    std::vector<Delivery> collectMarketPushes();
    void schedulePushes(std::vector<TradePush> pushes);
    void deliverPushes(std::uint64_t gen, const std::vector<TradePush>& pushes);
    void loseLink(LinkId link, const std::string& text);
    RequestId submit(LinkId link, RequestKind kind, std::function<BrokerAnswer(std::vector<TradePush>&)> work,
                     AnswerCallback cb);
    void runRequest(std::uint64_t gen, RequestId id, LinkId link, RequestKind kind,
                    const std::function<BrokerAnswer(std::vector<TradePush>&)>& work, const AnswerCallback& cb);
    void liveLoop();
    std::int64_t skipDeadTime(std::int64_t target);
};


// Takes a single event, so that whatever it queues is seen by the next call in time order. Returns
// false once nothing is due by limit.
bool SimExchange::State::runOne(std::int64_t limit)
{
    EventQueue::Event event;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!events.popDue(limit, event))
            return false;
        // Time stops at the event's own due time, not at limit, so the event acts at its proper
        // moment.
        advance(event.time);
    }
    // Run without the lock, because events lock the mutex themselves and it is not recursive.
    event.run();
    return true;
}

// Derives day and date from the absolute time instead of adding one, so a jump over several days
// still lands on the right one. At 1 day and 9 hours, dayIndex becomes 1 and the market begins
// that day at 9 hours.
void SimExchange::State::rollDay(std::int64_t at)
{
    dayIndex = static_cast<int>(at / kDay);
    date = TradingClock::addDays(settings.tradingDate, dayIndex);
    market.beginDay(date, static_cast<int>(at % kDay));
    broker.beginDay(date);
}

void SimExchange::State::marketStep(std::uint64_t gen, std::int64_t at)
{
    std::vector<Delivery> deliveries;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (gen != generation)
            return;
        // The day must change before the market moves, or the first step after midnight would be
        // booked under the old date.
        if (at / kDay != dayIndex)
            rollDay(at);
        const int ms = static_cast<int>(at % kDay);
        market.step(date, ms);
        std::vector<TradePush> pushes;
        // Resting orders are matched after the market has moved, so they meet the new prices of
        // this step.
        broker.matchResting(date, ms, pushes);
        // The batches copy the step's output, so this has to come before clearStepOutputs.
        deliveries = collectMarketPushes();
        market.clearStepOutputs();
        schedulePushes(std::move(pushes));
        // After a jump of the live clock the steps in between are skipped, not replayed.
        std::int64_t next = at + settings.stepMs;
        const std::int64_t cur = current();
        // With stepMs 1000, a step due at 10,000 that finds the clock at 15,300 would continue at
        // 11,000. That is below 14,300, so next becomes 15,300 - 300 + 1000 = 16,000, the next
        // whole step after the clock.
        if (next < cur - settings.stepMs)
            next = cur - cur % settings.stepMs + settings.stepMs;
        // The step queues its own successor, which keeps the market going; without this line
        // prices would stop after one step.
        schedule(next, [this, gen, next] { marketStep(gen, next); });
    }
    for (const Delivery& d : deliveries)
        d.run();
}

// Builds at most one batch per market-data subscriber from what changed in this step. It only
// collects, since the caller holds the lock; the caller runs the deliveries afterwards. A silent
// or dead link gets nothing, and the data it missed is not kept for it.
std::vector<Delivery> SimExchange::State::collectMarketPushes()
{
    std::vector<Delivery> deliveries;
    for (const auto& [id, sub] : subscribers) {
        if (sub->trade || !sites.alive(sub->link) || sites.silent(sub->link))
            continue;
        MarketBatch batch;
        batch.kind = sub->kind;
        for (const CodeRef& ref : sub->codes) {
            const InstrumentState* st = market.find(ref);
            // Subscribing doesn't check codes, so an unknown one simply adds nothing here.
            if (!st)
                continue;
            switch (sub->kind) {
            case DataKind::Snapshot:
                if (st->dirty)
                    batch.snapshots.push_back(st->snap);
                break;
            case DataKind::Tick:
                batch.ticks.insert(batch.ticks.end(), st->newTicks.begin(), st->newTicks.end());
                break;
            case DataKind::Trade:
                batch.trades.insert(batch.trades.end(), st->newTrades.begin(), st->newTrades.end());
                break;
            case DataKind::Order:
                batch.orders.insert(batch.orders.end(), st->newOrders.begin(), st->newOrders.end());
                break;
            case DataKind::OrderQueue:
                // A negative market marks an instrument without a queue feed. The two sides go out
                // as a pair, bid before ask.
                if (st->dirty && st->bidQueue.market >= 0) {
                    batch.queues.push_back(st->bidQueue);
                    batch.queues.push_back(st->askQueue);
                }
                break;
            case DataKind::MinuteBar:
                // Sends just the latest bar, which may be an update of one sent before; earlier
                // bars come from minuteBars().
                if (st->barChanged && !st->bars.empty())
                    batch.bars.push_back(st->bars.back());
                break;
            case DataKind::OptionIndicator:
                if (st->indicatorChanged)
                    batch.indicators.push_back(st->indicator);
                break;
            }
        }
        // Subscribers with nothing new are not called at all.
        if (batch.empty())
            continue;
        std::shared_ptr<Subscriber> target = sub;
        deliveries.push_back(Delivery{linkGuard(sub->link), sub->guard,
                                      [target, batch = std::move(batch)] { target->onData(batch); }});
    }
    return deliveries;
}

// Pushes go out as an event of their own after answerDelayMs. A request's answer is called within
// the current event, so the pushes it causes reach subscribers after it, even with a delay of 0.
void SimExchange::State::schedulePushes(std::vector<TradePush> pushes)
{
    if (pushes.empty())
        return;
    const std::uint64_t gen = generation;
    schedule(current() + settings.answerDelayMs,
             [this, gen, pushes = std::move(pushes)] { deliverPushes(gen, pushes); });
}

// Subscribers are looked up at delivery time, not when the pushes were made: one that joined in
// between gets them, one whose link or session has ended does not.
void SimExchange::State::deliverPushes(std::uint64_t gen, const std::vector<TradePush>& pushes)
{
    std::vector<Delivery> deliveries;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (gen != generation)
            return;
        for (const auto& [id, sub] : subscribers) {
            if (!sub->trade || !sites.alive(sub->link) || !broker.sessionAlive(sub->session))
                continue;
            for (const TradePush& push : pushes) {
                if (push.order.account != sub->account)
                    continue;
                // Each subscriber gets a copy with its own session number, so two sessions on one
                // account both see the push as theirs.
                TradePush copy = push;
                copy.session = sub->session;
                std::shared_ptr<Subscriber> target = sub;
                deliveries.push_back(Delivery{linkGuard(sub->link), sub->guard,
                                              [target, copy] { target->onPush(copy); }});
            }
        }
    }
    for (const Delivery& d : deliveries)
        d.run();
}

// Ends what depended on a link that is no longer alive: its sessions and its subscribers go at
// once. The owner hears of it through a queued event, because the lock is held here and the
// callback must run without it. The link's entry stays in the table until disconnect().
void SimExchange::State::loseLink(LinkId link, const std::string& text)
{
    for (SessionId session : broker.sessionsOf(link))
        broker.logout(session);
    for (auto it = subscribers.begin(); it != subscribers.end();)
        it = it->second->link == link ? subscribers.erase(it) : std::next(it);
    const std::uint64_t gen = generation;
    // Looks the link up with find, not alive, since the link is already dead and its callback is
    // still wanted.
    schedule(current(), [this, gen, link, text] {
        std::shared_ptr<CallbackGuard> guard;
        LinkCallback callback;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const SiteTable::Link* l = sites.find(link);
            if (gen != generation || !l)
                return;   // closed by its owner meanwhile
            guard = l->guard;
            callback = l->onEvent;
        }
        GuardedCall call(guard.get());
        if (call.entered() && callback)
            callback(LinkEvent{LinkEventKind::Lost, link, text});
    });
}

// Queues a request and returns its id, or 0 if the link is dead, in which case cb is never called.
// Nothing is done to the broker yet; work runs in runRequest when the request arrives.
RequestId SimExchange::State::submit(LinkId link, RequestKind kind,
                                     std::function<BrokerAnswer(std::vector<TradePush>&)> work, AnswerCallback cb)
{
    if (!sites.alive(link))
        return 0;
    const RequestId id = ++nextRequest;
    // The delays add up: a link delay of 20, an answer delay of 50 and a planned 3000 put the
    // request 3070 ms ahead. The planned delay is taken after the check above, so a refused
    // request doesn't use it up.
    const std::int64_t at = current() + sites.delay(link) + settings.answerDelayMs + takeDelayFault(kind);
    const std::uint64_t gen = generation;
    schedule(at, [this, gen, id, link, kind, work = std::move(work), cb = std::move(cb)] {
        runRequest(gen, id, link, kind, work, cb);
    });
    return id;
}

// Carries out a request on arrival: work runs under the lock, so it may use the state freely but
// must not call public methods that lock again. The answer goes out after the lock is released. If
// the link died or the exchange was reset on the way, neither work nor cb runs.
void SimExchange::State::runRequest(std::uint64_t gen, RequestId id, LinkId link, RequestKind kind,
                                    const std::function<BrokerAnswer(std::vector<TradePush>&)>& work,
                                    const AnswerCallback& cb)
{
    BrokerAnswer answer;
    std::shared_ptr<CallbackGuard> guard;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (gen != generation || !sites.alive(link))
            return;   // the link died while the request was on its way
        std::string text;
        // A planned failure takes the place of the work, so a failed order is not placed at all
        // rather than placed and reported as failed.
        if (takeAnswerFault(kind, text)) {
            answer.result = -1;
            answer.text = text;
        } else {
            std::vector<TradePush> pushes;
            answer = work(pushes);
            schedulePushes(std::move(pushes));
        }
        // Filled in after work, whose returned answer replaces the whole structure.
        answer.request = id;
        answer.kind = kind;
        guard = linkGuard(link);
    }
    GuardedCall call(guard.get());
    if (call.entered() && cb)
        cb(answer);
}

// Returns target, moved forward if it falls into a pause. At 12:00 the jump is one hour, to 13:00.
// At 16:00 it is the 8 hours to midnight plus the later of 9:15 and the start time. At 3:00 it is
// 6 hours 15 minutes, to 9:15.
std::int64_t SimExchange::State::skipDeadTime(std::int64_t target)
{
    // Live mode jumps over the midday break and the night, so that a demo always trades.
    if (!settings.skipBreaks)
        return target;
    const std::int64_t tod = target % kDay;
    // The extra second, like the 1.5 seconds after the close, leaves room for events due right at
    // the end of a session to run before the jump.
    const std::int64_t breakStart = TradingClock::msOfClockTime(113000000) + 1000;
    const std::int64_t breakEnd = TradingClock::msOfClockTime(130000000);
    const std::int64_t close = TradingClock::msOfClockTime(150000000) + 1500;
    const std::int64_t auction = TradingClock::msOfClockTime(91500000);
    std::int64_t jump = 0;
    if (tod >= breakStart && tod < breakEnd)
        jump = breakEnd - tod;
    else if (tod >= close)
        jump = kDay - tod + std::max<std::int64_t>(auction, TradingClock::msOfClockTime(settings.startTime));
    else if (tod < auction)
        jump = auction - tod;
    // The jump goes into the clock's base, so later readings include it; otherwise the next
    // reading would fall back into the pause.
    liveBase += jump;
    return target + jump;
}

// The live thread. It runs due events one by one, each at its own due time, and lets the clock
// catch up once none is left. The lock is dropped while an event runs, and stopping is checked
// again after each.
void SimExchange::State::liveLoop()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        const std::int64_t target = skipDeadTime(liveNow());
        EventQueue::Event event;
        if (events.popDue(target, event)) {
            advance(event.time);
            lock.unlock();
            event.run();
            lock.lock();
            continue;
        }
        advance(target);
        // Sleeps until the next event but for 1 to 50 ms: 7 ms for one 7 ms away, 50 for one 800
        // away. The upper limit matters because the terminal's clock can be moved by hand without
        // anyone notifying wake.
        const std::int64_t wait = std::clamp<std::int64_t>(events.nextTime() - target, 1, 50);
        wake.wait_for(lock, std::chrono::milliseconds(wait));
    }
}

SimExchange::SimExchange() : m_state(std::make_unique<State>()) {}

SimExchange::~SimExchange()
{
    stop();
}

// Loads the default settings exactly once, on first use, even if several threads arrive together.
// The result of that load is not returned here; ask loaded().
SimExchange& SimExchange::instance()
{
    static SimExchange exchange;
    static std::once_flag loadedOnce;
    std::call_once(loadedOnce, [] { exchange.reset(SimSettings()); });
    return exchange;
}

// Starts a new run: stops the thread, drops links, subscribers, events and planned failures, then
// loads the data. If loading fails it returns false but still leaves a working exchange with empty
// reference data. The order matters: the market is built from the reference data, and the broker
// from both.
bool SimExchange::reset(const SimSettings& settings)
{
    stop();
    State& s = *m_state;
    std::vector<std::shared_ptr<CallbackGuard>> oldGuards;
    bool ok = true;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const auto& [id, sub] : s.subscribers)
            oldGuards.push_back(sub->guard);
        // The link guards must be gathered before sites.reset replaces the table they are found
        // through.
        for (LinkId link : s.sites.links())
            oldGuards.push_back(s.linkGuard(link));
        s.subscribers.clear();
        s.events.clear();
        s.loginFaults.clear();
        s.answerFaults.clear();
        s.delayFaults.clear();
        // Clearing the queue is not enough, as an event may already have been taken off it; the
        // new generation makes that one give up.
        ++s.generation;
        s.settings = settings;
        if (s.settings.dataFolder.empty())
            s.settings.dataFolder = ReferenceData::defaultFolder();
        // A step of 0 would queue its successor for the same moment, and step() would never run
        // out of due events.
        if (s.settings.stepMs <= 0)
            s.settings.stepMs = 1000;
        s.now = TradingClock::msOfClockTime(s.settings.startTime);
        s.dayIndex = 0;
        s.date = s.settings.tradingDate;
        s.sites.reset(s.settings.sites);

        std::string error;
        std::vector<std::string> warnings;
        ok = s.reference.load(s.settings.dataFolder, s.date, s.settings.hkdRate, error, warnings);
        for (const std::string& w : warnings)
            s.log(w);
        if (!ok) {
            s.log("reference data not loaded from " + s.settings.dataFolder + ": " + error);
            s.reference = ReferenceData();
        }
        s.loaded = ok;
        s.market.reset(s.reference, s.settings.seed, s.settings.volatility, s.settings.historyLimit,
                       s.settings.hkdRate, s.date, s.msOfDay());
        s.broker.reset(s.settings, s.reference, &s.market);
        const std::uint64_t gen = s.generation;
        const std::int64_t first = s.now + s.settings.stepMs;
        // Events hold a plain pointer to the state, which stays at one address as long as the
        // exchange exists, across resets too.
        State* state = &s;
        s.events.push(first, [state, gen, first] { state->marketStep(gen, first); });
    }
    // Closed after the lock is released, as in disconnect() and unsubscribe(), because a callback
    // running behind a guard may itself need the mutex.
    for (const auto& guard : oldGuards)
        if (guard)
            guard->close();
    return ok;
}

// The clock may be null; then just the simulated time moves. Settings not given here keep their
// defaults.
bool SimExchange::resetDeterministic(std::uint64_t seed, const std::string& dataFolder, win32::ManualClock* clock)
{
    SimSettings settings;
    settings.deterministic = true;
    settings.seed = seed;
    settings.dataFolder = dataFolder;
    settings.clock = clock;
    return reset(settings);
}

SimSettings SimExchange::settings() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->settings;
}

bool SimExchange::loaded() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->loaded;
}

// Goes live from wherever simulated time stands. Returns true without a restart if already
// running, and false in deterministic mode, where step() alone moves time.
bool SimExchange::start()
{
    State& s = *m_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.settings.deterministic) {
        s.log("start refused: the exchange runs in deterministic mode");
        return false;
    }
    if (s.running)
        return true;
    s.stopping = false;
    // These two lines tie the terminal's clock to simulated time, so the first live reading equals
    // now. The new thread waits for the lock held here and sees them both set.
    s.liveStartTick = win32::tickCount64();
    s.liveBase = s.now;
    s.running = true;
    s.thread = std::thread([&s] { s.liveLoop(); });
    return true;
}

// Freezes simulated time and ends the live thread. Events still queued stay there and go on if
// start() is called again.
void SimExchange::stop()
{
    State& s = *m_state;
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.running)
            return;
        // Must come before running is cleared, since current() ignores the clock afterwards and
        // the time since the last event would be lost.
        s.now = s.current();
        s.stopping = true;
        s.running = false;
        // Moved out so that it can be joined without the lock, which liveLoop needs in order to
        // finish.
        thread = std::move(s.thread);
        s.wake.notify_all();
    }
    // A thread can't join itself, so a call from a callback lets it go instead.
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();   // stopped from one of its own callbacks: it ends after this call returns
        return;
    }
    if (thread.joinable())
        thread.join();
}

bool SimExchange::running() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->running;
}

// Moves simulated time by ms and runs each event due on the way, including those queued during the
// step. With stepMs 1000, step(2500) straight after a reset runs market steps at 1000 and 2000 and
// ends at 2500. A negative ms counts as 0, which still runs what is due now.
void SimExchange::step(std::int64_t ms)
{
    State& s = *m_state;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.settings.deterministic) {
            s.log("step ignored: the exchange runs live");
            return;
        }
    }
    if (s.stepper.load() == std::this_thread::get_id()) {
        s.log("step ignored: called from inside a step");
        return;
    }
    std::lock_guard<std::mutex> stepLock(s.stepMutex);
    s.stepper.store(std::this_thread::get_id());
    std::int64_t target;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Read after stepMutex is taken, so a caller that had to wait starts from where the other
        // one ended.
        target = s.now + std::max<std::int64_t>(0, ms);
    }
    while (s.runOne(target)) {
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Covers the rest of the way after the last event, or the whole way if none was due.
        s.advance(target);
    }
    s.stepper.store(std::thread::id());
}

// Moves to a time of the current day; a time already reached does nothing and never wraps to the
// next day. From 9:30:00 to 9:31:00 is a step of 60,000 ms.
void SimExchange::stepTo(int timeOfDay)
{
    std::int64_t delta;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        delta = TradingClock::msOfClockTime(timeOfDay) - m_state->msOfDay();
    }
    if (delta > 0)
        step(delta);
}

// Changes with the first market step after midnight, so for a moment it can still give the old day
// while timeOfDay() already starts again from zero.
int SimExchange::date() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->date;
}

int SimExchange::timeOfDay() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return TradingClock::clockTime(static_cast<int>(m_state->current() % kDay));
}

char SimExchange::phase(int market) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return TradingClock::phase(market, static_cast<int>(m_state->current() % kDay));
}

// A negative market returns the instruments of every market.
std::vector<Instrument> SimExchange::instruments(int market) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    std::vector<Instrument> list;
    for (const auto& [ref, st] : m_state->market.states())
        if (market < 0 || ref.market == market)
            list.push_back(st.in);
    return list;
}

// Copies the result out, as the lookups here generally do: a pointer into the state would not
// survive a reset.
bool SimExchange::findInstrument(const std::string& code, int market, Instrument& out) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const InstrumentState* st = m_state->market.find({code, market});
    if (!st)
        return false;
    out = st->in;
    return true;
}

std::vector<EtfBasket> SimExchange::etfBaskets() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->reference.etfs();
}

bool SimExchange::findEtf(const std::string& code, int market, EtfBasket& out) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const EtfBasket* etf = m_state->reference.findEtf(code, market);
    if (!etf)
        return false;
    out = *etf;
    return true;
}

std::vector<ConvertibleBond> SimExchange::convertibleBonds() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->reference.bonds();
}

std::vector<NewIssue> SimExchange::newIssues() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->reference.newIssues();
}

std::vector<CodeRef> SimExchange::indexMembers(const std::string& code, int market) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto it = m_state->reference.indexMembers().find({code, market});
    return it == m_state->reference.indexMembers().end() ? std::vector<CodeRef>() : it->second;
}

std::int64_t SimExchange::hkTickSize(std::int64_t price)
{
    return PriceRules::hkTick(price);
}

std::vector<Site> SimExchange::sites() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->sites.sites();
}

// Takes no lock of its own, since sites() does and the mutex is not recursive.
std::vector<Site> SimExchange::sites(SiteKind kind) const
{
    std::vector<Site> list;
    for (const Site& site : sites())
        if (site.kind == kind)
            list.push_back(site);
    return list;
}

// False means no such site. Links lost by taking a site down are treated as in dropLink: their
// owners get a Lost event later, not during this call.
bool SimExchange::setSiteUp(const std::string& address, int port, bool up)
{
    State& s = *m_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<LinkId> lost;
    if (!s.sites.setUp(address, port, up, lost)) {
        s.log("no site " + address + ":" + std::to_string(port));
        return false;
    }
    for (LinkId link : lost)
        s.loseLink(link, "连接已断开");
    return true;
}

ConnectResult SimExchange::connect(const std::string& address, int port, SiteKind kind, LinkCallback onEvent)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->sites.connect(address, port, kind, std::move(onEvent));
}

// Closes a link at its owner's wish, so no Lost event follows. It also accepts a link that has
// already died, which is how such an entry leaves the table. An unknown link is ignored.
void SimExchange::disconnect(LinkId link)
{
    State& s = *m_state;
    std::vector<std::shared_ptr<CallbackGuard>> guards;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.sites.find(link))
            return;
        for (SessionId session : s.broker.sessionsOf(link))
            s.broker.logout(session);
        for (auto it = s.subscribers.begin(); it != s.subscribers.end();) {
            if (it->second->link == link) {
                guards.push_back(it->second->guard);
                it = s.subscribers.erase(it);
            } else {
                ++it;
            }
        }
        guards.push_back(s.sites.remove(link));
    }
    for (const auto& guard : guards)
        if (guard)
            guard->close();
}

bool SimExchange::linkAlive(LinkId link) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->sites.alive(link);
}

// The link must be killed before loseLink runs. When kill reports false no event is queued, so the
// owner isn't told.
bool SimExchange::dropLink(LinkId link, const std::string& text)
{
    State& s = *m_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.sites.kill(link))
        return false;
    s.loseLink(link, text);
    return true;
}

int SimExchange::linkDelay(LinkId link) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->sites.delay(link);
}

std::vector<int> SimExchange::servedMarkets(LinkId link) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const Site* site = m_state->sites.siteOf(link);
    return site ? site->markets : std::vector<int>();
}

// Runs fn after the link's delay plus extraDelayMs, counting a negative extra as 0. True means
// queued, not delivered: the link is checked again on arrival.
bool SimExchange::deliver(LinkId link, std::function<void()> fn, int extraDelayMs)
{
    State& s = *m_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.sites.alive(link) || !fn)
        return false;
    const std::uint64_t gen = s.generation;
    State* state = &s;
    s.schedule(s.current() + s.sites.delay(link) + std::max(0, extraDelayMs), [state, gen, link, fn = std::move(fn)] {
        std::shared_ptr<CallbackGuard> guard;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            // A hung site's answers are lost on the way.
            if (gen != state->generation || !state->sites.alive(link) || state->sites.silent(link))
                return;
            guard = state->linkGuard(link);
        }
        GuardedCall call(guard.get());
        if (call.entered())
            fn();
    });
    return true;
}

// Unlike setSiteUp with false, links stay alive and no event is sent; market data and deliver()
// calls just stop coming through.
bool SimExchange::setSiteSilent(const std::string& address, int port, bool silent)
{
    State& s = *m_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.sites.setSilent(address, port, silent)) {
        s.log("no site " + address + ":" + std::to_string(port));
        return false;
    }
    return true;
}

bool SimExchange::linkAnswers(LinkId link) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->sites.alive(link) && !m_state->sites.silent(link);
}

// Answers at once rather than through the event queue. A planned login failure is used up only by
// a login on a live market link.
bool SimExchange::marketLogin(LinkId link, const std::string& user, const std::string& password, std::string& refusal)
{
    State& s = *m_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    const SiteTable::Link* l = s.sites.find(link);
    if (!l || !l->alive || l->kind != SiteKind::Market) {
        refusal = "连接已断开";
        return false;
    }
    if (!s.loginFaults.empty()) {
        refusal = s.loginFaults.front();
        s.loginFaults.pop_front();
        return false;
    }
    return true;
}

bool SimExchange::snapshot(const std::string& code, int market, Snapshot& out) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const InstrumentState* st = m_state->market.find({code, market});
    if (!st)
        return false;
    out = st->snap;
    return true;
}

// Unknown codes are left out, so the result can be shorter than codes and must be matched by code,
// not by position.
std::vector<Snapshot> SimExchange::snapshots(const std::vector<CodeRef>& codes) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    std::vector<Snapshot> list;
    for (const CodeRef& ref : codes)
        if (const InstrumentState* st = m_state->market.find(ref))
            list.push_back(st->snap);
    return list;
}

std::vector<Tick> SimExchange::ticks(const std::string& code, int market, std::int64_t afterIndex) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const InstrumentState* st = m_state->market.find({code, market});
    return st ? st->history.ticks(st->in, afterIndex) : std::vector<Tick>();
}

std::vector<MinuteBar> SimExchange::minuteBars(const std::string& code, int market) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const InstrumentState* st = m_state->market.find({code, market});
    return st ? st->bars : std::vector<MinuteBar>();
}

std::vector<TradeRecord> SimExchange::trades(const std::string& code, int market, std::int64_t afterIndex) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const InstrumentState* st = m_state->market.find({code, market});
    return st ? st->history.trades(st->in, afterIndex) : std::vector<TradeRecord>();
}

std::vector<OrderRecord> SimExchange::orderRecords(const std::string& code, int market, std::int64_t afterIndex) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const InstrumentState* st = m_state->market.find({code, market});
    return st ? st->history.orders(st->in, afterIndex) : std::vector<OrderRecord>();
}

std::size_t SimExchange::historyBytes() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    std::size_t bytes = 0;
    for (const auto& [ref, st] : m_state->market.states())
        bytes += st.history.bytes();
    return bytes;
}

bool SimExchange::orderQueues(const std::string& code, int market, OrderQueue& bid, OrderQueue& ask) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const InstrumentState* st = m_state->market.find({code, market});
    if (!st || st->bidQueue.market < 0)
        return false;   // no queue feed for this market or kind
    bid = st->bidQueue;
    ask = st->askQueue;
    return true;
}

bool SimExchange::optionIndicator(const std::string& code, int market, OptionIndicator& out) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const InstrumentState* st = m_state->market.find({code, market});
    if (!st || st->in.kind != InstrumentKind::Option)
        return false;
    out = st->indicator;
    return true;
}

// Returns the subscriber's id, or 0 for a dead link or an empty callback. Nothing is sent right
// away: the first batch comes with the next market step that has something for these codes, so
// read snapshots() for the starting state.
SubscriberId SimExchange::subscribe(LinkId link, DataKind kind, const std::vector<CodeRef>& codes, MarketCallback cb)
{
    State& s = *m_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.sites.alive(link) || !cb)
        return 0;
    auto sub = std::make_shared<Subscriber>();
    sub->id = ++s.nextSubscriber;
    sub->link = link;
    sub->kind = kind;
    sub->codes.insert(codes.begin(), codes.end());
    sub->onData = std::move(cb);
    s.subscribers[sub->id] = sub;
    return sub->id;
}

// Applies to market-data subscribers; false for an unknown id or a trade subscriber. The change
// counts from the next market step that collects data.
bool SimExchange::addCodes(SubscriberId subscriber, const std::vector<CodeRef>& codes)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto it = m_state->subscribers.find(subscriber);
    if (it == m_state->subscribers.end() || it->second->trade)
        return false;
    it->second->codes.insert(codes.begin(), codes.end());
    return true;
}

bool SimExchange::removeCodes(SubscriberId subscriber, const std::vector<CodeRef>& codes)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto it = m_state->subscribers.find(subscriber);
    if (it == m_state->subscribers.end() || it->second->trade)
        return false;
    for (const CodeRef& ref : codes)
        it->second->codes.erase(ref);
    return true;
}

// Erasing the entry stops new batches, and closing the guard stops those already collected. The
// guard is kept in a local variable so it outlives the entry.
void SimExchange::unsubscribe(SubscriberId subscriber)
{
    std::shared_ptr<CallbackGuard> guard;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        auto it = m_state->subscribers.find(subscriber);
        if (it == m_state->subscribers.end())
            return;
        guard = it->second->guard;
        m_state->subscribers.erase(it);
    }
    guard->close();
}

bool SimExchange::holdPrice(const std::string& code, int market, bool hold)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    InstrumentState* st = m_state->market.find({code, market});
    if (!st)
        return false;
    st->held = hold;
    return true;
}

// Sets the price and matches this instrument's resting orders at once instead of waiting for the
// next step. Passing ref leaves the orders of other instruments alone. The resulting pushes still
// take their usual delay.
bool SimExchange::forcePrice(const std::string& code, int market, std::int64_t price)
{
    State& s = *m_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    InstrumentState* st = s.market.find({code, market});
    if (!st)
        return false;
    s.market.forcePrice(*st, price, s.date, s.msOfDay());
    std::vector<TradePush> pushes;
    const CodeRef ref{code, market};
    s.broker.matchResting(s.date, s.msOfDay(), pushes, &ref);
    s.schedulePushes(std::move(pushes));
    return true;
}

// Returns 0 if the link is unknown, dead or not a trading link. Otherwise the outcome comes
// through cb, with a result of -1 and a text when the login is refused.
RequestId SimExchange::login(LinkId link, int accountType, const std::string& account, const std::string& password,
                             AnswerCallback cb)
{
    State& s = *m_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    const SiteTable::Link* l = s.sites.find(link);
    if (!l || l->kind != SiteKind::Trade)
        return 0;
    State* state = &s;
    return s.submit(link, RequestKind::Login, [state, link, accountType, account, password](std::vector<TradePush>&) {
        BrokerAnswer answer;
        // Checked on arrival, under the lock held by runRequest. A planned answer failure for this
        // request comes first and leaves the login failure queued for the next one.
        if (!state->loginFaults.empty()) {
            answer.result = -1;
            answer.text = state->loginFaults.front();
            state->loginFaults.pop_front();
            return answer;
        }
        answer.session = state->broker.login(link, accountType, account, password, answer.text, answer.account);
        // The broker returns session 0 for a refused login, having filled in the text.
        answer.result = answer.session ? 0 : -1;
        return answer;
    }, std::move(cb));
}

// The session ends when the request arrives, not now. The answer still gets through, since
// runRequest asks about the link and not the session.
RequestId SimExchange::logout(SessionId session, AnswerCallback cb)
{
    State& s = *m_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.broker.sessionAlive(session))
        return 0;
    State* state = &s;
    return s.submit(s.broker.linkOf(session), RequestKind::Logout, [state, session](std::vector<TradePush>&) {
        state->broker.logout(session);
        return BrokerAnswer();
    }, std::move(cb));
}

// The session is checked now, but date and time are read when the order arrives, so an order sent
// just before a change of phase is judged by its arrival.
RequestId SimExchange::placeOrder(SessionId session, const OrderRequest& request, AnswerCallback cb)
{
    State& s = *m_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.broker.sessionAlive(session))
        return 0;
    State* state = &s;
    return s.submit(s.broker.linkOf(session), RequestKind::PlaceOrder,
                    [state, session, request](std::vector<TradePush>& pushes) {
        return state->broker.placeOrder(session, request, state->date, state->msOfDay(), pushes);
    }, std::move(cb));
}

RequestId SimExchange::cancelOrder(SessionId session, std::int64_t orderNo, AnswerCallback cb)
{
    State& s = *m_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.broker.sessionAlive(session))
        return 0;
    State* state = &s;
    return s.submit(s.broker.linkOf(session), RequestKind::Cancel,
                    [state, session, orderNo](std::vector<TradePush>& pushes) {
        return state->broker.cancelOrder(session, orderNo, state->date, state->msOfDay(), pushes);
    }, std::move(cb));
}

RequestId SimExchange::query(SessionId session, RequestKind kind, AnswerCallback cb)
{
    State& s = *m_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.broker.sessionAlive(session))
        return 0;
    // Only kinds that read are let through; a Login or PlaceOrder passed here would otherwise
    // reach the broker as a query.
    switch (kind) {
    case RequestKind::QueryFunds:
    case RequestKind::QueryPositions:
    case RequestKind::QueryOrders:
    case RequestKind::QueryFills:
    case RequestKind::QueryCancellable:
    case RequestKind::QueryShareholders:
        break;
    default:
        s.log("query refused: not a query kind");
        return 0;
    }
    State* state = &s;
    return s.submit(s.broker.linkOf(session), kind, [state, session, kind](std::vector<TradePush>&) {
        return state->broker.query(session, kind);
    }, std::move(cb));
}

// Follows the account behind the session, so orders placed through another session of the same
// account are pushed too. Pushes stop when this session ends.
SubscriberId SimExchange::subscribeTrade(SessionId session, PushCallback cb)
{
    State& s = *m_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    const Account* account = s.broker.accountOf(session);
    if (!account || !cb)
        return 0;
    auto sub = std::make_shared<Subscriber>();
    sub->id = ++s.nextSubscriber;
    sub->link = s.broker.linkOf(session);
    sub->trade = true;
    sub->session = session;
    // Copied as text, so nothing here depends on the broker's account object staying where it is.
    sub->account = account->account;
    sub->onPush = std::move(cb);
    s.subscribers[sub->id] = sub;
    return sub->id;
}

bool SimExchange::sessionAlive(SessionId session) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->broker.sessionAlive(session);
}

bool SimExchange::sessionAccount(SessionId session, Account& out) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const Account* account = m_state->broker.accountOf(session);
    if (!account)
        return false;
    out = *account;
    return true;
}

std::vector<Account> SimExchange::accounts() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->broker.accounts();
}

bool SimExchange::accountFunds(const std::string& account, Funds& out) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->broker.funds(account, out);
}

std::vector<Position> SimExchange::accountPositions(const std::string& account) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->broker.positions(account);
}

bool SimExchange::accountPosition(const std::string& account, const std::string& code, int market, Position& out,
                                  char direction) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->broker.position(account, {code, market}, direction, out);
}

std::vector<Order> SimExchange::accountOrders(const std::string& account) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->broker.orders(account);
}

std::vector<Fill> SimExchange::accountFills(const std::string& account) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->broker.fills(account);
}

void SimExchange::failNextLogin(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->loginFaults.push_back(text);
}

// Hits the first matching request to arrive. With two orders under way and the first one held up
// by delayNextAnswer, the second arrives earlier and is the one that fails.
void SimExchange::failNextAnswer(RequestKind kind, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->answerFaults.emplace_back(kind, text);
}

// Counts for requests sent after this call, since the delay is taken at sending. A negative delay
// is stored as 0 but still uses up one request.
void SimExchange::delayNextAnswer(RequestKind kind, int extraMs)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->delayFaults.emplace_back(kind, std::max(0, extraMs));
}

} // namespace sim
