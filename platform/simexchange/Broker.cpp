/*
 * Keeps the books of demo trading accounts and runs their orders against the simulated market. A
 * login yields a session number, which leads to the account's book of cash, positions, orders and
 * fills. placeOrder checks a request, reserves cash or shares and, in the trading phase, matches
 * at once; matchResting later takes up what still rests. Fills and cancellations both go through
 * refreeze, which keeps the reserved cash in step with the unfilled rest. reset must run first,
 * since market and reference data are held by pointer; beginDay closes one day and opens the next.
 */
#include "Broker.h"

#include "PriceRules.h"
#include "TradingClock.h"
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

// Decides the route in several places: placeOrder sends these types to etfOrder, while
// matchResting and refreeze skip them, because a creation or redemption is settled in one go and
// leaves nothing resting or frozen.
bool isEtfTrade(int type)
{
    return type == kTradeEtfCreate || type == kTradeEtfRedeem || type == kTradeCrossCreate || type == kTradeCrossRedeem
        || type == kTradeCrossBorderCreate || type == kTradeCrossBorderRedeem || type == kTradeLofCreate
        || type == kTradeLofRedeem;
}

bool isCreation(int type)
{
    return type == kTradeEtfCreate || type == kTradeCrossCreate || type == kTradeCrossBorderCreate
        || type == kTradeLofCreate;
}

bool isLofTrade(int type)
{
    return type == kTradeLofCreate || type == kTradeLofRedeem;
}

bool isLofFund(const Instrument& in)
{
    return in.securityType == kSecLofFund || in.securityType == kSecLofFundAlt;
}

std::string lofRefusal(int type)
{
    return type == kTradeLofCreate ? "模拟柜台不支持该类基金的申购(业务类别9)" : "模拟柜台不支持该类基金的赎回(业务类别10)";
}

// These kinds are held long and paid in full. checkQuantity applies the lot rules to them, and
// settleFill moves their whole value through cash or credit and adds the fee to their cost.
bool stockLike(const Instrument& in)
{
    return in.kind == InstrumentKind::Stock || in.kind == InstrumentKind::Etf || in.kind == InstrumentKind::Bond
        || in.kind == InstrumentKind::HkStock;
}

int hhmmss(int ms)
{
    return TradingClock::clockTime(ms) / 1000;
}

// Derives the demo shareholder ids from the fund account: a normal account 880001 gets 0880001001
// in Shenzhen and A880001001 in Shanghai, and the two Hong Kong connects reuse those same ids. An
// unknown account type gets an empty list.
std::vector<Shareholder> holdersFor(int type, const std::string& account)
{
    auto holder = [](int exchange, const std::string& id) {
        return Shareholder{exchange, marketOfTradeExchange(exchange), id, true};
    };
    switch (type) {
    case kAccountNormal:
        return {holder(kExchangeSz, "0" + account + "001"), holder(kExchangeSh, "A" + account + "001"),
                holder(kExchangeHkConnect, "A" + account + "001"), holder(kExchangeSzHkConnect, "0" + account + "001")};
    case kAccountCredit:
        return {holder(kExchangeSz, "06" + account + "01"), holder(kExchangeSh, "E" + account + "001")};
    case kAccountFutures:
        return {holder(kExchangeCffex, account + "01"), holder(kExchangeShfe, account + "01"),
                holder(kExchangeCzce, account + "01"), holder(kExchangeDce, account + "01")};
    case kAccountOption:
        return {holder(kExchangeShOption, "A" + account + "001"), holder(kExchangeSzOption, "0" + account + "001")};
    default:
        return {};
    }
}

} // namespace

// Rebuilds the books from the settings, then spreads the initial holdings over them. The reference
// data and the market are kept by address, so both must outlive their use here. The counters
// restart at zero, so the first session, order and fill are number 1, and earlier sessions are
// gone.
void Broker::reset(const SimSettings& settings, const ReferenceData& reference, MarketSimulator* market)
{
    m_settings = settings;
    m_reference = &reference;
    m_market = market;
    m_books.clear();
    m_sessions.clear();
    m_nextSession = m_nextOrder = m_nextFill = 0;
    for (const DemoAccountSetting& demo : settings.accounts) {
        Book& book = m_books[demo.account];
        book.account.type = demo.type;
        book.account.account = demo.account;
        book.account.clientName = demo.clientName;
        book.account.branch = "0001";
        book.account.shareholders = holdersFor(demo.type, demo.account);
        book.password = demo.password;
        book.cash = book.preBalance = demo.cash;
        // A credit account may borrow as much as its starting cash: 500000 in cash also gives a
        // limit of 500000, which financed buys then use up.
        if (demo.type == kAccountCredit)
            book.creditLimit = demo.cash;
    }
    for (const InitialHolding& h : reference.holdings()) {
        auto it = m_books.find(h.account);
        const Instrument* in = reference.find(h.ref);
        // A holding whose account or instrument is not configured is skipped; it does not create a
        // book.
        if (it == m_books.end() || !in)
            continue;
        Book& book = it->second;
        Position& pos = positionOf(book, *in, h.direction, holderFor(book, in->market, std::string()));
        pos.quantity += h.quantity;
        pos.available += h.quantity;
        pos.startQuantity = pos.quantity;
        // Prices are integers scaled by kPriceScale, so the division gives currency units: 200
        // shares with multiplier 1 and a cost price standing for 10.50 add 2100.
        pos.costAmount += static_cast<double>(h.costPrice) / kPriceScale * static_cast<double>(h.quantity * in->multiplier);
        pos.costPrice = h.costPrice;
    }
}

// Open orders are cancelled first, while they still exist, then the day's lists and totals are
// cleared. After that futures are settled, empty positions go, and what was bought during the day
// becomes sellable.
void Broker::beginDay(int date)
{
    // finish needs somewhere to put its cancel reports; they are discarded here, so the caller
    // gets no pushes for orders that lapse overnight.
    std::vector<TradePush> dropped;
    for (auto& [id, book] : m_books) {
        for (Order& order : book.orders)
            if (order.cancellable() && order.tradeType != kTradeIpo)
                finish(book, order, 0, date, 0, dropped);
        book.orders.clear();
        book.extras.clear();
        book.fills.clear();
        book.frozen = 0;
        book.todaySellProceeds = 0;
        book.closeProfit = 0;
        book.commission = 0;
        for (auto it = book.positions.begin(); it != book.positions.end();) {
            Position& pos = it->second;
            const InstrumentState* st = m_market->find(it->first.ref);
            if (st && st->in.kind == InstrumentKind::Future && pos.quantity > 0) {
                // Futures are marked to the settlement price every night.
                const std::int64_t settle = st->snap.settle > 0 ? st->snap.settle : st->snap.last;
                const double sign = pos.direction == 'L' ? 1.0 : -1.0;
                book.cash += sign * static_cast<double>(settle - pos.costPrice) / kPriceScale
                           * static_cast<double>(pos.quantity * st->in.multiplier);
                // Moving the cost to the settlement price keeps the gain just paid into cash from
                // being counted again as floating profit.
                pos.costPrice = settle;
                pos.costAmount = static_cast<double>(settle) / kPriceScale * static_cast<double>(pos.quantity * st->in.multiplier);
            }
            // Positions closed during the day stay until now so that markPositions can still show
            // the day's trades. erase returns the next entry, so the loop must not advance again.
            if (pos.quantity <= 0) {
                it = book.positions.erase(it);
                continue;
            }
            pos.available = pos.quantity;
            pos.frozen = pos.todayBought = pos.todaySold = 0;
            pos.startQuantity = pos.quantity;
            ++it;
        }
        // Taken after the settlement, so the opening balance already contains the overnight gain
        // or loss on futures.
        book.preBalance = book.cash;
    }
}

// Checks account, password and account type in that order and stops at the first failure, with the
// reason in refusal and 0 as the result. The counter is raised before use, so sessions start at 1
// and 0 can stand for failure. A new login does not end other sessions of the same account.
SessionId Broker::login(LinkId link, int type, const std::string& account, const std::string& password,
                        std::string& refusal, Account& out)
{
    auto it = m_books.find(account);
    if (it == m_books.end()) {
        refusal = "账号不存在";
        return 0;
    }
    if (it->second.password != password) {
        refusal = "账号或密码错误";
        return 0;
    }
    if (it->second.account.type != type) {
        refusal = "账户类型不符";
        return 0;
    }
    const SessionId id = ++m_nextSession;
    m_sessions[id] = Session{link, account};
    out = it->second.account;
    return id;
}

// Ends just the session: the book and its resting orders stay and go on being matched. An unknown
// number has no effect.
void Broker::logout(SessionId session)
{
    m_sessions.erase(session);
}

std::vector<SessionId> Broker::sessionsOf(LinkId link) const
{
    std::vector<SessionId> ids;
    for (const auto& [id, s] : m_sessions)
        if (s.link == link)
            ids.push_back(id);
    return ids;
}

bool Broker::sessionAlive(SessionId session) const
{
    return m_sessions.count(session) != 0;
}

LinkId Broker::linkOf(SessionId session) const
{
    auto it = m_sessions.find(session);
    return it == m_sessions.end() ? 0 : it->second.link;
}

const Account* Broker::accountOf(SessionId session) const
{
    const Book* book = bookOf(session);
    return book ? &book->account : nullptr;
}

// Goes from session to account to book. Null means that the session has ended or its account has
// no book; callers turn that into a refusal or a null result.
Broker::Book* Broker::bookOf(SessionId session)
{
    auto it = m_sessions.find(session);
    if (it == m_sessions.end())
        return nullptr;
    auto book = m_books.find(it->second.account);
    return book == m_books.end() ? nullptr : &book->second;
}

const Broker::Book* Broker::bookOf(SessionId session) const
{
    // Reuses the lookup above. The cast holds only as long as that version changes nothing, so it
    // must keep to find and not use operator[], which would insert.
    return const_cast<Broker*>(this)->bookOf(session);
}

bool Broker::marketAllowed(int type, int market) const
{
    switch (type) {
    case kAccountNormal:
    case kAccountCredit:
        return market == kMarketShenzhen || market == kMarketShanghai || market == kMarketHongKong;
    case kAccountFutures:
        return market >= kMarketCffex && market <= kMarketDce;
    case kAccountOption:
        return market == kMarketShOption || market == kMarketSzOption;
    default:
        return false;
    }
}

// A named holder must match exactly and also belong to the market. Without the market test
// A880001001 would be ambiguous, because a normal account 880001 has it both for Shanghai and for
// the default Hong Kong connect. Null means that no holder fits.
const Shareholder* Broker::holderFor(const Book& book, int market, const std::string& holderId) const
{
    // Hong Kong shares trade through either connect: the shareholder account named picks it,
    // without one the default (Shanghai) connect.
    const int exchange = tradeExchangeOfMarket(market);
    for (const Shareholder& h : book.account.shareholders)
        if (h.market == market && (holderId.empty() ? h.exchange == exchange : h.holderId == holderId))
            return &h;
    return nullptr;
}

BrokerAnswer Broker::refuse(const std::string& text) const
{
    BrokerAnswer answer;
    answer.result = -1;
    answer.text = text;
    return answer;
}

// Results reach the caller in two ways: the answer holds a copy of the order as it stands on
// return, and pushes receives the changes in the order they happened. A refused request adds
// nothing to pushes and leaves no order in the book.
BrokerAnswer Broker::placeOrder(SessionId session, const OrderRequest& request, int date, int ms,
                                std::vector<TradePush>& pushes)
{
    Book* book = bookOf(session);
    if (!book)
        return refuse("会话已失效，请重新登录");
    if (isEtfTrade(request.tradeType))
        return etfOrder(*book, request, date, ms, pushes);
    switch (request.tradeType) {
    case kTradeBuy:
    case kTradeSell:
    case kTradeFinanceBuy:
        return trade(*book, request, date, ms, pushes);
    case kTradeIpo:
        return ipoOrder(*book, request, date, ms, pushes);
    case kTradeShortSell:
        return refuse("融券卖出暂不支持");
    default:
        return refuse("不支持的交易类型");
    }
}

// An empty string means the quantity is accepted; otherwise the text is the refusal. The upper
// limit holds for all orders, but the lot rules hold just for opening orders in securities, so odd
// lots can still be sold: with a lot of 100, a buy of 250 is refused while a sale of 250 passes.
std::string Broker::checkQuantity(const Instrument& in, const OrderRequest& request, bool opening) const
{
    const std::int64_t q = request.quantity;
    if (q <= 0)
        return "委托数量不正确";
    const bool priced = request.priceType == kPriceLimit || request.priceType == kPriceAfterHoursFixed;
    // Orders without a price of their own must meet both limits, so the smaller one counts: with
    // 1000000 and 500000 the most is 500000.
    const std::int64_t most = priced ? in.maxQty : std::min(in.maxQty, in.maxMarketQty);
    if (q > most)
        return "委托数量超过单笔上限" + std::to_string(most);
    if (!opening || !stockLike(in))
        return std::string();
    // Here there is a minimum but no lot multiple: with a minimum of 200, a buy of 199 is refused
    // and one of 201 passes.
    if (in.securityType == kSecStar) {
        if (q < in.minQty)
            return "科创板买入数量不能少于" + std::to_string(in.minQty) + "股";
        return std::string();
    }
    if (q % in.lotSize != 0)
        return "买入数量必须为" + std::to_string(in.lotSize) + "的整数倍";
    return std::string();
}

// As in checkQuantity, an empty string means accepted. Market price types pass in the trading
// phase alone and skip the price tests, since they bring no price to check. Limit and after-hours
// orders need a positive price that lies on the instrument's price grid and within the daily
// limits; a daily limit of 0 leaves that side open.
std::string Broker::checkPrice(const Instrument& in, const OrderRequest& request, char phase) const
{
    const bool afterHours = request.priceType == kPriceAfterHoursFixed;
    if ((request.priceType < kPriceLimit || request.priceType > kPriceMarketToLimit) && !afterHours)
        return "不支持的价格类型";
    if (request.priceType != kPriceLimit && !afterHours) {
        if (phase != kPhaseTrading)
            return "集合竞价阶段不接受市价委托";
        return std::string();
    }
    if (request.price <= 0)
        return "委托价格不正确";
    if (!PriceRules::onGrid(in, request.price))
        return "委托价格不是最小价位变动的整数倍";
    if ((in.limitUp > 0 && request.price > in.limitUp) || (in.limitDown > 0 && request.price < in.limitDown))
        return "委托价格超出涨跌停限制";
    return std::string();
}

bool Broker::isBuy(const Order& order) const
{
    return order.tradeType == kTradeBuy || order.tradeType == kTradeFinanceBuy;
}

// Futures and options say through the offset whether they open or close, whatever their direction.
// For other kinds a buy opens and a sale closes.
bool Broker::opensPosition(const Instrument& in, const Order& order) const
{
    if (in.kind == InstrumentKind::Future || in.kind == InstrumentKind::Option)
        return order.offset == kOffsetOpen;
    return isBuy(order);
}

// Tells which position an order works on, not which way it trades. Buying to open gives L and
// selling to open gives S, but a closing order works on the opposite side: buying to close reduces
// the short, S, and selling to close reduces the long, L.
char Broker::positionSide(const Instrument& in, const Order& order) const
{
    if (in.kind != InstrumentKind::Future && in.kind != InstrumentKind::Option)
        return 'L';
    const bool buy = isBuy(order);
    return opensPosition(in, order) ? (buy ? 'L' : 'S') : (buy ? 'S' : 'L');
}

double Broker::currencyRate(const Instrument& in) const
{
    return in.market == kMarketHongKong ? m_settings.hkdRate : 1.0;
}

// Futures pay a share of the amount, options a flat sum per contract, and other kinds a commission
// with a minimum. At a rate of 0.0003 and a minimum of 5, an amount of 10000 gives 3 and is raised
// to 5, while 100000 gives 30. Stamp duty is added for sales of shares, but not of funds or bonds.
double Broker::fee(const Instrument& in, int tradeType, double amount, std::int64_t quantity) const
{
    if (in.kind == InstrumentKind::Future)
        return amount * m_settings.futuresFeeRate;
    if (in.kind == InstrumentKind::Option)
        return static_cast<double>(quantity) * m_settings.optionFeePerContract;
    double total = std::max(m_settings.minCommission, amount * m_settings.commissionRate);
    if (tradeType == kTradeSell && (in.kind == InstrumentKind::Stock || in.kind == InstrumentKind::HkStock))
        total += amount * m_settings.stampDutyRate;
    return total;
}

// The underlying's share shrinks by the distance out of the money, down to a floor. For a call
// with premium 0.05, underlying 3.00 and strike 3.20, the share is 0.36 - 0.20 = 0.16, so the
// floor of 0.21 counts; 0.26 times a multiplier of 10000 is 2600 for one contract. A put's margin
// per share is capped at the strike.
double Broker::optionMargin(const Instrument& in, std::int64_t price, std::int64_t quantity) const
{
    // The exchanges' margin of a written option: premium plus a share of the underlying.
    const InstrumentState* u = m_market->find({in.underlyingCode, in.underlyingMarket});
    // An underlying that is not found counts as price 0. That leaves a call with the premium
    // alone, and a put with the premium plus 7% of the strike, still under the cap.
    const double s = u ? static_cast<double>(u->snap.last) : 0.0;
    const double k = static_cast<double>(in.strike);
    const double p = static_cast<double>(price);
    double perShare;
    if (in.callPut == 'C')
        perShare = p + std::max(0.12 * s - std::max(k - s, 0.0), 0.07 * s);
    else
        perShare = std::min(p + std::max(0.12 * s - std::max(s - k, 0.0), 0.07 * k), k);
    return perShare / kPriceScale * static_cast<double>(in.multiplier * quantity);
}

// Gives the cash to hold for a quantity that has not traded yet. Opening futures hold margin and
// fee, closing ones the fee; bought options hold premium and fee, options written to open margin
// and fee. Sales of securities hold no cash because their shares are frozen instead, and financed
// buys hold none because they draw on the credit limit.
double Broker::freezeFor(const Book& book, const Order& order, const Instrument& in, std::int64_t quantity,
                         std::int64_t price) const
{
    if (quantity <= 0)
        return 0;
    const double amount = MarketSimulator::amountOf(in, price, quantity) * currencyRate(in);
    const bool opening = opensPosition(in, order);
    if (in.kind == InstrumentKind::Future)
        return (opening ? amount * in.marginRatio : 0.0) + amount * m_settings.futuresFeeRate;
    if (in.kind == InstrumentKind::Option) {
        const double fees = static_cast<double>(quantity) * m_settings.optionFeePerContract;
        if (isBuy(order))
            return amount + fees;
        return (opening ? optionMargin(in, price, quantity) : 0.0) + fees;
    }
    if (!isBuy(order) || order.tradeType == kTradeFinanceBuy)
        return 0;
    return amount + fee(in, order.tradeType, amount, quantity);
}

// Finds the position or creates it. An empty code marks a fresh entry, so name, exchange and
// holder are filled in once, and a later call with another holder does not change them.
Position& Broker::positionOf(Book& book, const Instrument& in, char direction, const Shareholder* holder)
{
    Position& pos = book.positions[PositionKey{in.ref(), direction}];
    if (pos.code.empty()) {
        pos.account = book.account.account;
        pos.code = in.code;
        pos.market = in.market;
        pos.exchange = holder ? holder->exchange : tradeExchangeOfMarket(in.market);
        pos.holderId = holder ? holder->holderId : std::string();
        pos.name = in.name;
        pos.direction = direction;
    }
    return pos;
}

// Stores the order and returns a reference to the stored one, so callers go on changing the book's
// order and not a copy. Nothing is checked or reserved here. Order 42 gets the contract number
// D00000042.
Order& Broker::newOrder(Book& book, const Instrument& in, const OrderRequest& request, const Shareholder& holder,
                        int date, int ms)
{
    Order order;
    order.orderNo = ++m_nextOrder;
    char contract[24];
    std::snprintf(contract, sizeof contract, "D%08lld", static_cast<long long>(order.orderNo));
    order.contractNo = contract;
    order.account = book.account.account;
    order.holderId = holder.holderId;
    order.exchange = holder.exchange;
    order.code = request.code;
    order.market = in.market;
    order.name = in.name;
    order.tradeType = request.tradeType;
    order.priceType = request.priceType;
    order.offset = request.offset;
    order.price = request.price;
    order.quantity = request.quantity;
    order.status = kOrderReported;
    order.date = date;
    order.time = order.lastChangeTime = hhmmss(ms);
    order.clientRef = request.clientRef;
    book.orders.push_back(order);
    return book.orders.back();
}

// Handles buys, sales and financed buys. All checks come before the first change, so a refusal
// leaves the book as it was; after that the order is stored, shares and cash are reserved, and
// matching is tried.
BrokerAnswer Broker::trade(Book& book, const OrderRequest& request, int date, int ms, std::vector<TradePush>& pushes)
{
    InstrumentState* st = m_market->find({request.code, request.market});
    if (!st)
        return refuse("证券代码不存在");
    const Instrument& in = st->in;
    if (in.kind == InstrumentKind::Index)
        return refuse("指数不能交易");
    if (!marketAllowed(book.account.type, in.market))
        return refuse("该账户不能交易此市场");
    if (request.tradeType == kTradeFinanceBuy && book.account.type != kAccountCredit)
        return refuse("非信用账户不能融资买入");
    const Shareholder* holder = holderFor(book, in.market, request.holderId);
    if (!holder)
        return refuse("股东账号不存在");
    if (in.suspended)
        return refuse("证券停牌，不能交易");
    const char phase = TradingClock::phase(in.market, ms);
    if (phase == kPhaseClosed || phase == kPhaseBreak)
        return refuse("当前时间不允许委托");

    // opensPosition, isBuy, positionSide and freezeFor read just tradeType and offset from an
    // order, so this throwaway one can answer for the request before a real order exists.
    Order probe;
    probe.tradeType = request.tradeType;
    probe.offset = request.offset;
    const bool opening = opensPosition(in, probe);
    std::string problem = checkQuantity(in, request, opening);
    if (problem.empty())
        problem = checkPrice(in, request, phase);
    if (!problem.empty())
        return refuse(problem);

    const bool buy = isBuy(probe);
    const bool priced = request.priceType == kPriceLimit || request.priceType == kPriceAfterHoursFixed;
    // A market order has no price of its own, so a bound from PriceRules stands in when the
    // reservation is worked out: the high one for a buy, the low one for a sale.
    const std::int64_t freezePrice = priced ? request.price
                                   : (buy ? PriceRules::highBound(in) : PriceRules::lowBound(in));
    const double needed = freezeFor(book, probe, in, request.quantity, freezePrice);
    Funds funds;
    this->funds(book.account.account, funds);
    // The small tolerance lets an order that needs exactly the available cash pass despite
    // floating-point rounding.
    if (needed > funds.available + 1e-6)
        return refuse("可用资金不足");
    if (request.tradeType == kTradeFinanceBuy
        && MarketSimulator::amountOf(in, freezePrice, request.quantity) > book.creditLimit)
        return refuse("融资额度不足");
    Position* closing = nullptr;
    if (!opening) {
        // What counts is the free quantity, not the held one: with 1000 held and 400 of them
        // frozen by another order, 600 are free and an order for 700 is refused.
        auto it = book.positions.find(PositionKey{in.ref(), positionSide(in, probe)});
        const std::int64_t free = it == book.positions.end() ? 0 : it->second.available;
        if (free < request.quantity)
            return refuse(stockLike(in) ? "可用股份不足" : "可平仓数量不足");
        closing = &it->second;
    }

    Order& order = newOrder(book, in, request, *holder, date, ms);
    // Must be stored before refreeze runs, because refreeze reads the reservation price from this
    // entry.
    book.extras[order.orderNo] = OrderExtra{freezePrice, request.tradeType == kTradeFinanceBuy, true};
    // Moving the quantity from available to frozen keeps a second order from selling it again.
    // settleFill later takes filled shares out of frozen, and finish gives the unfilled ones back
    // to available.
    if (closing) {
        closing->available -= request.quantity;
        closing->frozen += request.quantity;
    }
    refreeze(book, order);
    // Reported before matching, so the receiver hears of the order before it hears of its fills.
    pushes.push_back(TradePush{TradePush::Kind::OrderChanged, 0, order, Fill()});
    // In the other phases that accept orders, the order just rests, and matchResting takes it up
    // once trading runs.
    if (phase == kPhaseTrading)
        execute(book, order, *st, date, ms, pushes);

    BrokerAnswer answer;
    answer.orderNo = order.orderNo;
    answer.order = order;
    return answer;
}

// Matches a new order once against the market's book. The switch turns the price type into three
// choices: the price limit, which stays 0 for types without one; how many levels may be used; and
// whether an unfilled rest stays at the order's price, stays at the last fill price or is
// cancelled.
void Broker::execute(Book& book, Order& order, InstrumentState& st, int date, int ms, std::vector<TradePush>& pushes)
{
    const bool buy = isBuy(order);
    OrderExtra& extra = book.extras[order.orderNo];
    int levels = Snapshot::kLevels;
    std::int64_t limit = 0;
    bool restAtFill = false;   // market orders whose rest becomes a limit order at the fill price
    switch (order.priceType) {
    case kPriceLimit:
    case kPriceAfterHoursFixed:
        limit = order.price;
        break;
    case kPriceOpponentBest:
    case kPriceMarketToLimit:
        levels = 1;
        restAtFill = true;
        break;
    case kPriceOwnBest: {
        // The order takes its price from its own side of the book. If that side is empty there is
        // no price to take, and the whole order is cancelled.
        const std::int64_t own = buy ? st.snap.bidPrice[0] : st.snap.askPrice[0];
        if (own <= 0) {
            finish(book, order, 0, date, ms, pushes);
            return;
        }
        // The reservation was made at a bound, so it is worked out again now that the real price
        // is known.
        order.price = extra.freezePrice = own;
        refreeze(book, order);
        return;   // it rests at its own side's best price and cannot cross
    }
    case kPriceIoc:
        extra.rests = false;
        break;
    case kPriceBestFiveCancel:
        levels = 5;
        extra.rests = false;
        break;
    case kPriceFok:
        extra.rests = false;
        // The full quantity must be there before any of it is taken: 800 available for an order of
        // 1000 cancels the order without a fill.
        if (m_market->available(st, buy, 0, levels) < order.quantity) {
            finish(book, order, 0, date, ms, pushes);
            return;
        }
        break;
    case kPriceBestFiveLimit:
        levels = 5;
        restAtFill = true;
        break;
    default:
        break;
    }
    const std::vector<MarketSimulator::Take> takes =
        m_market->take(st, buy, limit, levels, order.quantity - order.filledQty);
    for (const MarketSimulator::Take& t : takes)
        fill(book, order, st, t.price, t.quantity, date, ms, pushes);
    if (order.filledQty >= order.quantity)
        return;
    if (restAtFill) {
        // With nothing traded there is no fill price at which the order could rest, so it is
        // cancelled.
        if (takes.empty()) {
            finish(book, order, 0, date, ms, pushes);
            return;
        }
        // The rest waits at the last price taken: a buy of 1000 that gets 600 at 10.02 leaves 400
        // resting at 10.02, and the cash held for them is worked out again at that price.
        order.price = extra.freezePrice = takes.back().price;
        refreeze(book, order);
        return;
    }
    if (!extra.rests)
        finish(book, order, 0, date, ms, pushes);
}

// Goes through the orders of all books, or just those for one code when only is set. Within a book
// the orders are visited in the order they were placed. IPO subscriptions are left out because
// they do not trade against the market's book.
void Broker::matchResting(int date, int ms, std::vector<TradePush>& pushes, const CodeRef* only)
{
    for (auto& [id, book] : m_books) {
        for (Order& order : book.orders) {
            if (!order.cancellable() || isEtfTrade(order.tradeType) || order.tradeType == kTradeIpo)
                continue;
            if (only && !(only->code == order.code && only->market == order.market))
                continue;
            InstrumentState* st = m_market->find({order.code, order.market});
            if (!st || TradingClock::phase(order.market, ms) != kPhaseTrading)
                continue;
            const bool buy = isBuy(order);
            if (m_market->available(*st, buy, order.price, Snapshot::kLevels) <= 0)
                continue;
            // The market traded through the resting price: the order fills at its own price,
            // as far as the book that crossed it reaches.
            const std::vector<MarketSimulator::Take> takes =
                m_market->take(*st, buy, order.price, Snapshot::kLevels, order.quantity - order.filledQty);
            for (const MarketSimulator::Take& t : takes)
                fill(book, order, *st, order.price, t.quantity, date, ms, pushes);
        }
    }
}

// Books one execution from start to end: position and cash, order totals, reservation, the
// market's trade record and the report. refreeze works from the order itself, so filledQty and
// status must be up to date before it is called, or cash would stay held for shares already paid.
void Broker::fill(Book& book, Order& order, InstrumentState& st, std::int64_t price, std::int64_t quantity,
                  int date, int ms, std::vector<TradePush>& pushes)
{
    const Instrument& in = st.in;
    const double amount = MarketSimulator::amountOf(in, price, quantity);
    const double charge = fee(in, order.tradeType, amount * currencyRate(in), quantity);
    settleFill(book, order, in, price, quantity, charge);
    order.filledQty += quantity;
    order.filledAmount += amount;
    // Averages over all fills so far: 600 at 10.00 and 400 at 10.05 make 10020 / 1000 = 10.02. The
    // contract multiplier is divided out, and the result is rounded to a whole scaled price.
    order.avgFillPrice = PriceRules::roundToStep(order.filledAmount / static_cast<double>(order.filledQty)
                                                     / static_cast<double>(in.multiplier) * kPriceScale, 1);
    order.status = order.filledQty >= order.quantity ? kOrderFilled : kOrderPartFilled;
    order.lastChangeTime = hhmmss(ms);
    refreeze(book, order);
    m_market->recordTrade(st, price, quantity, isBuy(order) ? 'B' : 'S', date, ms);

    Fill record = makeFill(order, kFillNormal, price, quantity, date, ms);
    record.amount = amount;
    record.fee = charge;
    book.fills.push_back(record);
    pushes.push_back(TradePush{TradePush::Kind::Filled, 0, order, record});
}

// Applies one execution to the position, the cash and the day's totals. The position keeps its
// cost in the instrument's own currency, while cash moves in the account's currency by way of
// currencyRate.
void Broker::settleFill(Book& book, Order& order, const Instrument& in, std::int64_t price, std::int64_t quantity,
                        double charge)
{
    const double amount = MarketSimulator::amountOf(in, price, quantity);
    const double value = amount * currencyRate(in);
    const bool buy = isBuy(order);
    const bool opening = opensPosition(in, order);
    const char side = positionSide(in, order);
    Position& pos = positionOf(book, in, side, holderFor(book, in.market, order.holderId));
    book.commission += charge;
    if (opening) {
        pos.quantity += quantity;
        pos.todayBought += quantity;
        // Other instruments cannot be sold on the day they are bought; their quantity becomes
        // available when beginDay runs.
        if (in.tPlusZero)
            pos.available += quantity;
        // The fee raises the cost of securities but not of futures or options: 1000 shares at
        // 10.00 with a fee of 5 cost 10005. It is charged in the account's currency, so it is
        // converted back before it is added.
        pos.costAmount += amount + (stockLike(in) ? charge / currencyRate(in) : 0.0);
        pos.costPrice = PriceRules::roundToStep(pos.costAmount / static_cast<double>(pos.quantity * in.multiplier)
                                                    * kPriceScale, 1);
    } else {
        // trade already took this quantity out of available when the order was placed, so just the
        // total and the frozen part go down here.
        pos.quantity -= quantity;
        pos.frozen -= quantity;
        pos.todaySold += quantity;
    }

    if (stockLike(in)) {
        // A financed buy raises the debt and uses up credit by value and fee alike; cash stays as
        // it is.
        if (buy && book.extras[order.orderNo].financed) {
            book.financeDebt += value + charge;
            book.creditLimit -= value + charge;
        } else if (buy) {
            book.cash -= value + charge;
        } else {
            book.cash += value - charge;
            book.todaySellProceeds += value - charge;
        }
    } else if (in.kind == InstrumentKind::Future) {
        if (!opening) {
            // Closing pays out the difference to the cost price: a long lot with multiplier 300,
            // cost 4000 and closed at 4020, brings 20 * 300 = 6000, and a short lot loses that
            // much. Opening moves no more than the fee, since futures margin is worked out from
            // the position and not paid out of cash.
            const double sign = side == 'L' ? 1.0 : -1.0;
            const double profit = sign * static_cast<double>(price - pos.costPrice) / kPriceScale
                                * static_cast<double>(quantity * in.multiplier);
            book.cash += profit;
            book.closeProfit += profit;
        }
        book.cash -= charge;
    } else {
        // Options: premiums move cash, the writer's margin is held against the position.
        book.cash += buy ? -(value + charge) : (value - charge);
    }
    // Closing leaves the cost price alone and brings the cost amount down to the remaining
    // quantity, so the two agree again.
    if (!opening)
        pos.costAmount = static_cast<double>(pos.costPrice) / kPriceScale * static_cast<double>(pos.quantity * in.multiplier);
}

void Broker::refreeze(Book& book, Order& order)
{
    const InstrumentState* st = m_market->find({order.code, order.market});
    double frozen = 0;
    if (st && order.cancellable() && !isEtfTrade(order.tradeType) && order.tradeType != kTradeIpo) {
        const std::int64_t price = book.extras[order.orderNo].freezePrice;
        frozen = freezeFor(book, order, st->in, order.quantity - order.filledQty - order.cancelledQty, price);
    }
    book.frozen += frozen - order.frozenAmount;
    // Removes what rounding leaves behind after many additions and subtractions, so a book with
    // nothing reserved shows exactly 0.
    if (std::fabs(book.frozen) < 1e-6)
        book.frozen = 0;
    order.frozenAmount = frozen;
}

// Cancels the unfilled rest and does nothing if there is none. The order changes before refreeze,
// so its reserved cash is let go, and a closing order's rest returns to the position. A sale of
// 1000 with 600 filled ends partly cancelled, with 400 shares moved from frozen back to available.
void Broker::finish(Book& book, Order& order, char, int date, int ms, std::vector<TradePush>& pushes)
{
    const std::int64_t rest = order.quantity - order.filledQty - order.cancelledQty;
    if (rest <= 0)
        return;
    order.cancelledQty += rest;
    order.status = order.filledQty > 0 ? kOrderPartCancelled : kOrderCancelled;
    order.lastChangeTime = hhmmss(ms);
    refreeze(book, order);
    const InstrumentState* st = m_market->find({order.code, order.market});
    if (st && !opensPosition(st->in, order)) {
        auto it = book.positions.find(PositionKey{st->in.ref(), positionSide(st->in, order)});
        if (it != book.positions.end()) {
            it->second.frozen -= rest;
            it->second.available += rest;
        }
    }
    // The cancel is also kept as a fill record with quantity 0 and the withdrawn part in
    // cancelledQty, so it appears in the fill list as well as on the order.
    Fill record = makeFill(order, kFillCancel, order.price, 0, date, ms);
    record.cancelledQty = rest;
    book.fills.push_back(record);
    pushes.push_back(TradePush{TradePush::Kind::Filled, 0, order, record});
    pushes.push_back(TradePush{TradePush::Kind::OrderChanged, 0, order, Fill()});
}

// Takes the next fill number and copies the identifying fields from the order. Amount, fee and
// cancelled quantity are left for the caller to set.
Fill Broker::makeFill(const Order& order, char status, std::int64_t price, std::int64_t quantity, int date, int ms)
{
    Fill f;
    f.fillNo = ++m_nextFill;
    f.orderNo = order.orderNo;
    f.contractNo = order.contractNo;
    f.account = order.account;
    f.holderId = order.holderId;
    f.exchange = order.exchange;
    f.code = order.code;
    f.market = order.market;
    f.name = order.name;
    f.tradeType = order.tradeType;
    f.offset = order.offset;
    f.status = status;
    f.price = price;
    f.quantity = quantity;
    f.date = date;
    f.time = hhmmss(ms);
    f.clientRef = order.clientRef;
    return f;
}

// Searches the session's own book alone, so the number of another account's order counts as not
// found. Orders that are already finished are refused with a text for their state; the others go
// through finish, which gives back the reserved cash or shares.
BrokerAnswer Broker::cancelOrder(SessionId session, std::int64_t orderNo, int date, int ms,
                                 std::vector<TradePush>& pushes)
{
    Book* book = bookOf(session);
    if (!book)
        return refuse("会话已失效，请重新登录");
    auto it = std::find_if(book->orders.begin(), book->orders.end(), [&](const Order& o) { return o.orderNo == orderNo; });
    if (it == book->orders.end())
        return refuse("委托不存在");
    Order& order = *it;
    if (order.tradeType == kTradeIpo)
        return refuse("新股申购委托不能撤单");
    switch (order.status) {
    case kOrderFilled:
        return refuse("该委托已全部成交，不能撤单");
    case kOrderCancelled:
    case kOrderPartCancelled:
        return refuse("该委托已撤单");
    case kOrderRejected:
        return refuse("该委托为废单，不能撤单");
    default:
        break;
    }
    finish(*book, order, 0, date, ms, pushes);
    BrokerAnswer answer;
    answer.orderNo = order.orderNo;
    answer.order = order;
    return answer;
}

// Records a subscription under the issue's purchase code and at the issue price, whatever price
// the request names. It reserves no cash, in line with refreeze, and matchResting passes over it,
// so the order stays as reported until beginDay clears it.
BrokerAnswer Broker::ipoOrder(Book& book, const OrderRequest& request, int date, int ms, std::vector<TradePush>& pushes)
{
    const NewIssue* issue = nullptr;
    for (const NewIssue& n : m_reference->newIssues())
        if (n.market == request.market && n.purchaseCode == request.code)
            issue = &n;
    if (!issue)
        return refuse("申购代码不存在");
    if (book.account.type != kAccountNormal && book.account.type != kAccountCredit)
        return refuse("该账户不能交易此市场");
    const Shareholder* holder = holderFor(book, issue->market, request.holderId);
    if (!holder)
        return refuse("股东账号不存在");
    // The minimum is also the step: with a minimum of 500 and a maximum of 10000, a quantity of
    // 1500 passes and 1200 is refused.
    if (request.quantity <= 0 || request.quantity % issue->minQty != 0 || request.quantity > issue->maxQty)
        return refuse("申购数量不正确");
    // newOrder takes market and name from an instrument, so a bare one filled from the issue is
    // enough and the purchase code needs no listing of its own.
    Instrument in;
    in.code = issue->purchaseCode;
    in.market = issue->market;
    in.name = issue->purchaseName;
    OrderRequest req = request;
    req.price = issue->issuePrice;
    Order& order = newOrder(book, in, req, *holder, date, ms);
    pushes.push_back(TradePush{TradePush::Kind::OrderChanged, 0, order, Fill()});
    BrokerAnswer answer;
    answer.orderNo = order.orderNo;
    answer.order = order;
    return answer;
}

// Exchanges fund units for their basket in one step. A first pass over the components adds up the
// cash and collects the share movements without applying them; if a problem turns up, the order is
// taken back. Otherwise shares, cash and fund units are booked together, so a refusal cannot leave
// half a basket moved.
BrokerAnswer Broker::etfOrder(Book& book, const OrderRequest& request, int date, int ms, std::vector<TradePush>& pushes)
{
    const EtfBasket* etf = m_reference->findEtf(request.code, request.market);
    InstrumentState* fund = etf ? m_market->find({etf->code, etf->market}) : nullptr;
    // Comes before the general lookup failure, so these trade types get their own text even when
    // no basket or instrument is found.
    if (isLofTrade(request.tradeType) && (!fund || !isLofFund(fund->in)))
        return refuse(lofRefusal(request.tradeType));
    if (!etf || !fund)
        return refuse("ETF代码不存在");
    if (request.priceType != kPriceLimit && request.priceType != kPricePurchaseRedeem)
        return refuse("申赎委托的价格类型不正确");
    if (request.settleFlag != 0 && request.settleFlag != kSettleOnExchange && request.settleFlag != kSettleRegistrar)
        return refuse("申赎委托的结算方式不正确");
    if (book.account.type != kAccountNormal && book.account.type != kAccountCredit)
        return refuse("该账户不能交易此市场");
    const Shareholder* holder = holderFor(book, etf->market, request.holderId);
    if (!holder)
        return refuse("股东账号不存在");
    const bool creating = isCreation(request.tradeType);
    if (request.quantity <= 0 || request.quantity % etf->creationUnit != 0)
        return refuse("申赎数量必须是最小申赎单位的整数倍");
    if (creating ? !etf->creationOpen : !etf->redemptionOpen)
        return refuse(creating ? "该ETF暂停申购" : "该ETF暂停赎回");
    const char phase = TradingClock::phase(etf->market, ms);
    // Shanghai's pre-open phase is let through here so that the order can be recorded below as
    // rejected, with an order number and a fill record, instead of being refused outright.
    if (phase != kPhaseTrading && !(phase == kPhasePreOpen && etf->market == kMarketShanghai))
        return refuse("当前时间不允许委托");

    OrderRequest req = request;
    // The order is valued at iopv if there is one and otherwise at the last price; the price in
    // the request is not used.
    req.price = fund->snap.iopv > 0 ? fund->snap.iopv : fund->snap.last;
    Order& order = newOrder(book, fund->in, req, *holder, date, ms);
    if (phase == kPhasePreOpen) {
        // Shanghai takes no creation or redemption between 9:25 and 9:30: the order is void.
        order.status = kOrderRejected;
        order.text = "上海交易所在早盘9:25-9:30阶段不接受申赎委托";
        Fill record = makeFill(order, kFillRejected, 0, 0, date, ms);
        record.cancelledQty = order.quantity;
        book.fills.push_back(record);
        pushes.push_back(TradePush{TradePush::Kind::Filled, 0, order, record});
        BrokerAnswer answer;
        answer.orderNo = order.orderNo;
        answer.order = order;
        return answer;
    }

    const std::int64_t units = request.quantity / etf->creationUnit;
    // What the account pays (negative: receives): the cash component, must-cash components, missing shares.
    double cash = (creating ? 1.0 : -1.0) * etf->estimatedCash * static_cast<double>(units);
    struct Move { Position* pos; const Instrument* in; std::int64_t shares; std::int64_t price; };
    std::vector<Move> moves;
    std::string problem;
    Position& etfPos = positionOf(book, fund->in, 'L', holder);
    if (!creating && etfPos.redeemable() < request.quantity)
        problem = "ETF可用份额不足";
    for (std::size_t i = 0; i < etf->components.size() && problem.empty(); ++i) {
        const EtfComponent& c = etf->components[i];
        if (c.mustCash()) {   // a cash line too, which names no security
            cash += (creating ? c.creationAmount : -c.redemptionAmount) * static_cast<double>(units);
            continue;
        }
        InstrumentState* st = m_market->find({c.code, c.market});
        if (!st)
            continue;
        const std::int64_t need = c.quantity * units;
        const double rate = currencyRate(st->in);
        const double value = MarketSimulator::amountOf(st->in, st->snap.last, need) * rate;
        if (c.cashOnly()) {   // refund-or-supplement components settle at the current price at once
            cash += creating ? value : -value;
            continue;
        }
        Position& pos = positionOf(book, st->in, 'L', holderFor(book, c.market, std::string()));
        if (!creating) {
            moves.push_back(Move{&pos, &st->in, need, st->snap.last});
            continue;
        }
        const std::int64_t have = std::min(pos.redeemable(), need);
        // A component that may not be replaced by cash stops the whole creation as soon as a
        // single share is missing.
        if (have < need && c.cashFlag == kCashForbidden) {
            problem = "成分股[" + c.code + "]可用数量不足，不能申购";
            break;
        }
        // Missing shares are paid for with a premium: needing 1000 and having 600, at a price of
        // 10 and a premium ratio of 0.1, costs 400 * 10 * 1.1 = 4400.
        if (have < need)
            cash += MarketSimulator::amountOf(st->in, st->snap.last, need - have) * rate * (1 + c.premiumRatio);
        if (have > 0)
            moves.push_back(Move{&pos, &st->in, -have, st->snap.last});
    }
    Funds funds;
    this->funds(book.account.account, funds);
    if (problem.empty() && creating && cash > funds.available + 1e-6)
        problem = "可用资金不足";
    if (!problem.empty()) {
        // The order was stored early, but nothing has been pushed for it. Taking it off the list
        // and stepping the counter back leaves no gap, and the next order gets the same number.
        book.orders.pop_back();
        --m_nextOrder;
        return refuse(problem);
    }

    double basketCost = 0;
    for (const Move& m : moves) {
        Position& pos = *m.pos;
        if (m.shares < 0) {
            // Handed-in shares leave at their cost price. Their sum, together with the cash paid,
            // becomes the cost of the created units.
            basketCost += static_cast<double>(pos.costPrice) / kPriceScale * static_cast<double>(-m.shares);
            // Handed-in shares come out of the free ones first, then out of today's buys.
            pos.quantity += m.shares;
            pos.available = std::min(pos.available, pos.quantity - pos.frozen);
            pos.todaySold -= m.shares;
        } else {
            // Redeemed shares enter the position at the previous close, while their fill records
            // further down use the last price.
            const double value = MarketSimulator::amountOf(*m.in, m.in->prevClose, m.shares);
            pos.quantity += m.shares;
            pos.available += m.shares;   // redeemed shares may be sold on the day
            pos.todayBought += m.shares;
            pos.costAmount += value;
            pos.costPrice = PriceRules::roundToStep(pos.costAmount / static_cast<double>(pos.quantity) * kPriceScale, 1);
        }
        if (pos.quantity > 0 && m.shares < 0)
            pos.costAmount = static_cast<double>(pos.costPrice) / kPriceScale * static_cast<double>(pos.quantity);
    }
    // For a redemption that pays out on balance the sum is negative, so the same line adds to
    // cash.
    book.cash -= cash;
    if (creating) {
        etfPos.quantity += request.quantity;
        etfPos.available += request.quantity;   // created units may be sold on the day
        etfPos.todayBought += request.quantity;
        etfPos.costAmount += basketCost + cash;
        etfPos.costPrice = PriceRules::roundToStep(etfPos.costAmount / static_cast<double>(etfPos.quantity) * kPriceScale, 1);
    } else {
        etfPos.quantity -= request.quantity;
        // Lowers the available units just as far as the remaining unfrozen ones require: with 1000
        // held, 600 available and none frozen, redeeming 300 leaves 700 held and still 600
        // available, while redeeming 500 leaves 500 of both.
        etfPos.available = std::min(etfPos.available, etfPos.quantity - etfPos.frozen);
        etfPos.todaySold += request.quantity;
        etfPos.costAmount = static_cast<double>(etfPos.costPrice) / kPriceScale * static_cast<double>(etfPos.quantity);
    }
    order.filledQty = order.quantity;
    order.filledAmount = MarketSimulator::amountOf(fund->in, req.price, request.quantity);
    order.avgFillPrice = req.price;
    order.status = kOrderFilled;
    Fill record = makeFill(order, kFillNormal, req.price, order.quantity, date, ms);
    record.amount = order.filledAmount;
    book.fills.push_back(record);
    pushes.push_back(TradePush{TradePush::Kind::Filled, 0, order, record});
    // Under the same entrust number, one record per component delivered (redemption) or
    // handed in (creation): a redeem-then-sell sells exactly these.
    for (const Move& m : moves) {
        // The sign in a move tells the direction; a fill record has a positive quantity, and its
        // direction follows from the order's trade type.
        Fill part = makeFill(order, kFillNormal, m.price, m.shares < 0 ? -m.shares : m.shares, date, ms);
        part.code = m.in->code;
        part.market = m.in->market;
        part.name = m.in->name;
        part.exchange = m.pos->exchange;
        part.holderId = m.pos->holderId;
        part.amount = MarketSimulator::amountOf(*m.in, m.price, part.quantity);
        book.fills.push_back(part);
        pushes.push_back(TradePush{TradePush::Kind::Filled, 0, order, part});
    }

    BrokerAnswer answer;
    answer.orderNo = order.orderNo;
    answer.order = order;
    return answer;
}

// Copies data out of the book and changes nothing. The kind decides which list of the answer is
// filled. The list of cancellable orders leaves out IPO subscriptions because cancelOrder refuses
// them.
BrokerAnswer Broker::query(SessionId session, RequestKind kind) const
{
    const Book* book = bookOf(session);
    if (!book)
        return refuse("会话已失效，请重新登录");
    BrokerAnswer answer;
    const std::string& id = book->account.account;
    switch (kind) {
    case RequestKind::QueryFunds: {
        Funds f;
        funds(id, f);
        answer.funds.push_back(f);
        break;
    }
    case RequestKind::QueryPositions:
        answer.positions = positions(id);
        break;
    case RequestKind::QueryOrders:
        answer.orders = book->orders;
        break;
    case RequestKind::QueryFills:
        answer.fills = book->fills;
        break;
    case RequestKind::QueryCancellable:
        for (const Order& o : book->orders)
            if (o.cancellable() && o.tradeType != kTradeIpo)
                answer.orders.push_back(o);
        break;
    case RequestKind::QueryShareholders:
        answer.shareholders = book->account.shareholders;
        break;
    default:
        return refuse("不支持的查询");
    }
    return answer;
}

std::vector<Account> Broker::accounts() const
{
    std::vector<Account> list;
    for (const auto& [id, book] : m_books)
        list.push_back(book.account);
    return list;
}

// Values copies of the positions at the last price and leaves the stored ones as they are. An
// entry with nothing held is kept in the result as long as it was traded today. For a short the
// sign turns: a cost amount of 5000 now worth 4800 shows a profit of 200.
void Broker::markPositions(const Book& book, std::vector<Position>& out) const
{
    for (const auto& [key, pos] : book.positions) {
        if (pos.quantity <= 0 && pos.todayBought == 0 && pos.todaySold == 0)
            continue;
        Position p = pos;
        const InstrumentState* st = m_market->find(key.ref);
        if (st) {
            p.lastPrice = st->snap.last;
            p.marketValue = MarketSimulator::amountOf(st->in, p.lastPrice, p.quantity);
            const double sign = p.direction == 'S' ? -1.0 : 1.0;
            p.profit = sign * (p.marketValue - p.costAmount);
            if (st->in.kind == InstrumentKind::Future)
                p.margin = p.marketValue * st->in.marginRatio;
            else if (st->in.kind == InstrumentKind::Option && p.direction == 'S')
                p.margin = optionMargin(st->in, p.lastPrice, p.quantity);
        }
        out.push_back(p);
    }
}

std::vector<Position> Broker::positions(const std::string& account) const
{
    std::vector<Position> list;
    auto it = m_books.find(account);
    if (it != m_books.end())
        markPositions(it->second, list);
    return list;
}

bool Broker::position(const std::string& account, const CodeRef& ref, char direction, Position& out) const
{
    for (const Position& p : positions(account)) {
        if (p.code == ref.code && p.market == ref.market && p.direction == direction) {
            out = p;
            return true;
        }
    }
    return false;
}

std::vector<Order> Broker::orders(const std::string& account) const
{
    auto it = m_books.find(account);
    return it == m_books.end() ? std::vector<Order>() : it->second.orders;
}

std::vector<Fill> Broker::fills(const std::string& account) const
{
    auto it = m_books.find(account);
    return it == m_books.end() ? std::vector<Fill>() : it->second.fills;
}

// Derives the account's money figures anew on each call from cash, reservations and positions at
// current prices. For an unknown account it returns false and does not touch out.
bool Broker::funds(const std::string& account, Funds& out) const
{
    auto it = m_books.find(account);
    if (it == m_books.end())
        return false;
    const Book& book = it->second;
    std::vector<Position> held;
    markPositions(book, held);
    out = Funds();
    out.account = account;
    out.balance = book.cash;
    out.frozen = book.frozen;
    out.preBalance = book.preBalance;
    out.closeProfit = book.closeProfit;
    out.commission = book.commission;
    out.financeDebt = book.financeDebt;
    out.creditLimit = book.creditLimit;
    double longValue = 0;
    double shortValue = 0;
    for (const Position& p : held) {
        const Instrument* in = m_reference->find({p.code, p.market});
        // Market values are converted to the account's currency here, so that Hong Kong holdings
        // can be added to the others.
        const double rate = in ? currencyRate(*in) : 1.0;
        (p.direction == 'S' ? shortValue : longValue) += p.marketValue * rate;
        out.margin += p.margin;
        if (in && (in->kind == InstrumentKind::Future || in->kind == InstrumentKind::Option))
            out.positionProfit += p.profit;
    }
    switch (book.account.type) {
    case kAccountFutures: {
        // Futures are measured by equity, cash plus floating profit: 500000 in cash, 10000 profit
        // and 120000 margin with nothing frozen give an equity of 510000, 390000 available and a
        // risk ratio of about 0.235.
        const double equity = book.cash + out.positionProfit;
        out.marketValue = longValue + shortValue;
        out.frozenMargin = book.frozen;
        out.available = equity - out.margin - book.frozen;
        out.totalAssets = equity;
        out.riskRatio = equity > 0 ? out.margin / equity : 0;
        break;
    }
    case kAccountOption:
        // Written options are something owed, so their value is taken off that of the bought ones.
        out.marketValue = longValue - shortValue;
        out.available = book.cash - book.frozen - out.margin;
        out.totalAssets = book.cash + out.marketValue;
        break;
    default:
        out.marketValue = longValue;
        out.available = book.cash - book.frozen;
        // Financed shares are already part of the market value, so the debt that paid for them has
        // to come off again.
        out.totalAssets = book.cash + longValue - book.financeDebt;
        break;
    }
    // Today's sale proceeds may buy again but leave the account only tomorrow.
    out.withdrawable = std::max(0.0, out.available - book.todaySellProceeds);
    return true;
}

} // namespace sim
