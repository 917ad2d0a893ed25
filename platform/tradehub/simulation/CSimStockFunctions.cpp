/*
 * Serves the stock module's queries, orders and cancels on the simulated exchange, translating
 * between its UTF-8 types and fixed-layout GBK records. A query makes one broker call and
 * queryAnswer converts the result, which onRefresh also uses for the refreshes it publishes.
 * Orders and cancels can carry several records: serveEach makes a call for each one the broker is
 * to see, and a shared Batch collects the outcomes until the last one sends the single reply.
 * Answers may arrive on another thread, so broker callbacks capture copies and Batch guards its
 * count with a lock.
 */
#include "platform/tradehub/simulation/CSimStockFunctions.h"

#include "platform/simexchange/SimExchange.h"
#include "platform/tradehub/simulation/CSimFundFunctions.h"
#include "platform/tradehub/CTradeRefreshPublisher.h"
#include "platform/tradehub/TradeHubLog.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"
#include "platform/win32/CodePage.h"
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Cuts the text to N - 1 bytes so that the field always ends in a NUL. With N = 8, a 10-byte text
// keeps 7 bytes, and a 3-byte text is followed by five zeros.
template <std::size_t N>
void put(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A field filled to its last byte without a NUL is still read within its bounds, which matters for
// records that come in with a request.
template <std::size_t N>
std::string get(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

std::string gbk(const std::string& utf8)
{
    return win32::utf8ToGbk(utf8);
}

// Fills the fields that the holder, holding, order and fill records have in common. The account
// texts are already GBK and are copied whole, by the size of the destination, so a Record's fields
// must not be longer than those of CTZTradeAccount. The holder id is UTF-8 and is converted.
template <typename Record>
void stamp(Record& r, const CTZTradeAccount& account, int exchange, const std::string& holderId)
{
    std::memcpy(r.branchNo, account.branchNo, sizeof r.branchNo);
    std::memcpy(r.account, account.account, sizeof r.account);
    std::memcpy(r.fundAccount, account.fundAccount, sizeof r.fundAccount);
    r.exchange = exchange;
    put(r.holderId, gbk(holderId));
}

// Everything goes into part 0, so one answer must hold a single record type: recordSize is set
// anew on each call and applies to the whole part. Three 100-byte records end as count 3 and 300
// bytes.
template <typename Record>
void append(TradeAnswer& answer, const Record& record)
{
    TradeAnswer::Part& part = answer.parts[0];
    part.recordSize = static_cast<int>(sizeof(Record));
    const std::size_t at = part.bytes.size();
    part.bytes.resize(at + sizeof(Record));
    std::memcpy(part.bytes.data() + at, &record, sizeof(Record));
    ++part.count;
}

// On false, kind is left unset and must not be read.
bool queryKindOf(int functionId, sim::RequestKind& kind)
{
    switch (functionId) {
    case TRADE_FUNC_STOCK_HOLDERS: kind = sim::RequestKind::QueryShareholders; return true;
    case TRADE_FUNC_STOCK_HOLD: kind = sim::RequestKind::QueryPositions; return true;
    case TRADE_FUNC_STOCK_ORDERS: kind = sim::RequestKind::QueryOrders; return true;
    case TRADE_FUNC_STOCK_CANCELLABLE: kind = sim::RequestKind::QueryCancellable; return true;
    case TRADE_FUNC_STOCK_FILLS: kind = sim::RequestKind::QueryFills; return true;
    default: return false;
    }
}

// Held in UTF-8; each use converts it with gbk.
const std::string kNotLinked = "交易服务器未连接";

// Collects the answers of the broker to the records of one request and replies once all
// came in. The count starts one higher so that an answer on another thread cannot finish the
// batch while records are still being sent.
template <typename Record>
class Batch
{
public:
    // All slots exist from the start, so answers can arrive in any order. For 3 records m_pending
    // starts at 4: three calls of set and one of sent bring it to 0.
    Batch(std::size_t records, CTradeFunctionRouter::Reply reply, const CTZTradeAccount& account)
        : m_records(records), m_pending(records + 1), m_reply(std::move(reply)), m_account(account)
    {
    }

    // Must be called exactly once for each index. A second call would finish the batch before
    // another record's answer is in, and a missing one would leave the request without a reply.
    void set(std::size_t index, const Record& record)
    {
        bool done = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_records[index] = record;
            done = --m_pending == 0;
        }
        // Only the call that brought the count to 0 gets here, and it has let go of the lock, so
        // the reply callback never runs with m_lock held.
        if (done)
            finish();
    }

    // Gives back the extra count once all records are sent. If every answer came in during the
    // sending, this call is the one that replies.
    void sent()
    {
        bool done = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            done = --m_pending == 0;
        }
        if (done)
            finish();
    }

private:
    void finish()
    {
        TradeAnswer answer;
        answer.account = m_account;
        // Slots are read in index order, so the answer records follow the order of the request,
        // whatever order the broker answered in.
        for (const Record& r : m_records)
            append(answer, r);
        m_reply(std::move(answer));
    }

    std::mutex m_lock;
    std::vector<Record> m_records;
    // Answers still awaited, plus one until sent is called; changed only under m_lock.
    std::size_t m_pending;
    CTradeFunctionRouter::Reply m_reply;
    CTZTradeAccount m_account;
};

// Business kinds of the stock module the simulation does not serve, with the text it refuses them
// with. The broker takes 9 and 10 for the funds created that way and refuses them for others.
const char* unservedKind(int tradeType)
{
    switch (tradeType) {
    case 61: return "模拟柜台不支持配售申购(业务类别61)";
    case 62: return "模拟柜台不支持正回购(业务类别62)";
    case 63: return "模拟柜台不支持逆回购(业务类别63)";
    default: return nullptr;
    }
}

} // namespace

void CSimStockFunctions::install()
{
    CSimFundFunctions::registerInto(CTradeFunctionRouter::instance());
    registerInto(CTradeFunctionRouter::instance());
    // Both classes see every refresh and each returns early for function ids that are not its own,
    // so the order of the two calls doesn't matter.
    tradelink::setRefreshListener([](int serverId, int functionId, const sim::BrokerAnswer& answer) {
        CSimFundFunctions::onRefresh(serverId, functionId, answer);
        CSimStockFunctions::onRefresh(serverId, functionId, answer);
    });
}

// Unlike CSimFundFunctions::registerInto, this installs no simulated link, so a caller that uses
// it alone has to see to the link itself.
void CSimStockFunctions::registerInto(CTradeFunctionRouter& router)
{
    for (int id : {TRADE_FUNC_STOCK_HOLDERS, TRADE_FUNC_STOCK_HOLD, TRADE_FUNC_STOCK_ORDERS,
                   TRADE_FUNC_STOCK_CANCELLABLE, TRADE_FUNC_STOCK_FILLS})
        router.registerFunction(id, &CSimStockFunctions::query);
    router.registerFunction(TRADE_FUNC_STOCK_EXCHANGE_RATE, &CSimStockFunctions::exchangeRates);
    router.registerFunction(TRADE_FUNC_STOCK_ENTRUST, &CSimStockFunctions::entrust);
    router.registerFunction(TRADE_FUNC_STOCK_CANCEL, &CSimStockFunctions::cancel);
}

CTZStockHolder CSimStockFunctions::holderRecord(const CTZTradeAccount& account, const sim::Shareholder& holder)
{
    CTZStockHolder r;
    std::memset(&r, 0, sizeof r);
    stamp(r, account, holder.exchange, holder.holderId);
    // The client name is copied without conversion because the account record already holds it in
    // GBK.
    put(r.holderName, get(account.clientName));
    put(r.seat, holder.exchange == sim::kExchangeSh ? "43001" : "010000");
    r.mainAccount = holder.mainAccount ? 1 : 0;
    return r;
}

CTZStockAnsFun0302 CSimStockFunctions::holdingRecord(const CTZTradeAccount& account, const sim::Position& p)
{
    CTZStockAnsFun0302 r;
    std::memset(&r, 0, sizeof r);
    stamp(r, account, p.exchange, p.holderId);
    put(r.code, p.code);
    put(r.name, gbk(p.name));
    // The position's one quantity fills both shareBalance and holding, so the two are always equal
    // here; what can be sold is in sellable.
    r.shareBalance = p.quantity;
    r.sellable = p.available;
    r.redeemable = p.redeemable();
    r.holding = p.quantity;
    r.frozen = p.frozen;
    r.costPrice = p.costPrice;
    r.lastPrice = p.lastPrice;
    r.marketValue = p.marketValue;
    r.floatingProfit = p.profit;
    return r;
}

CTZStockAnsFun0304 CSimStockFunctions::orderRecord(const CTZTradeAccount& account, const sim::Order& o)
{
    CTZStockAnsFun0304 r;
    std::memset(&r, 0, sizeof r);
    stamp(r, account, o.exchange, o.holderId);
    put(r.code, o.code);
    put(r.name, gbk(o.name));
    // The names cross over here: the record's contractNo carries the simulation's orderNo, and its
    // reportNo carries the simulation's contractNo. cancel parses the order number from a
    // contractNo field, so swapping the two would make it look for the wrong order.
    put(r.contractNo, std::to_string(o.orderNo));
    put(r.reportNo, o.contractNo);
    r.status = o.status;
    r.tradeType = o.tradeType;
    r.priceType = o.priceType;
    r.date = o.date;
    r.time = o.time;
    r.quantity = o.quantity;
    r.price = o.price;
    r.filledQty = o.filledQty;
    r.fillPrice = o.avgFillPrice;
    r.cancelledQty = o.cancelledQty;
    r.filledAmount = o.filledAmount;
    put(r.text, gbk(o.text));
    return r;
}

StockFillRecord CSimStockFunctions::fillRecord(const CTZTradeAccount& account, const sim::Fill& f, const sim::Order* o)
{
    StockFillRecord r;
    std::memset(&r, 0, sizeof r);
    stamp(r, account, f.exchange, f.holderId);
    put(r.code, f.code);
    put(r.name, gbk(f.name));
    put(r.contractNo, std::to_string(f.orderNo));
    put(r.reportNo, f.contractNo);
    put(r.fillNo, std::to_string(f.fillNo));
    r.status = f.status;
    r.tradeType = f.tradeType;
    r.date = f.date;
    r.time = f.time;
    // For a fill whose order isn't known, orderQty and orderPrice stay at the zero set above.
    if (o) {
        r.orderQty = o->quantity;
        r.orderPrice = o->price;
    }
    r.fillQty = f.quantity;
    r.fillPrice = f.price;
    r.cancelledQty = f.cancelledQty;
    r.fillAmount = f.amount;
    return r;
}

// Converts the list of the broker's answer that belongs to the function id. An empty list or an id
// not handled here gives an answer with the account but no records; the broker's result is not
// looked at, so callers must have checked it.
TradeAnswer CSimStockFunctions::queryAnswer(int functionId, const CTZTradeAccount& account,
                                            const sim::BrokerAnswer& answer)
{
    TradeAnswer out;
    out.account = account;
    switch (functionId) {
    case TRADE_FUNC_STOCK_HOLDERS:
        for (const sim::Shareholder& h : answer.shareholders)
            append(out, holderRecord(account, h));
        break;
    case TRADE_FUNC_STOCK_HOLD:
        for (const sim::Position& p : answer.positions)
            append(out, holdingRecord(account, p));
        break;
    case TRADE_FUNC_STOCK_ORDERS:
    case TRADE_FUNC_STOCK_CANCELLABLE:
        for (const sim::Order& o : answer.orders)
            append(out, orderRecord(account, o));
        break;
    case TRADE_FUNC_STOCK_FILLS: {
        // The fills carry no order figures; the broker's books give them.
        std::map<std::int64_t, sim::Order> orders;
        // Indexed by order number once, so that each fill needs a map lookup and not a pass over
        // all orders.
        for (const sim::Order& o : sim::SimExchange::instance().accountOrders(get(account.fundAccount)))
            orders[o.orderNo] = o;
        for (const sim::Fill& f : answer.fills) {
            // The pointer taken from this lookup points into the local map and is used only during
            // the fillRecord call, which copies the figures it needs.
            const auto found = orders.find(f.orderNo);
            append(out, fillRecord(account, f, found == orders.end() ? nullptr : &found->second));
        }
        break;
    }
    default:
        break;
    }
    return out;
}

void CSimStockFunctions::query(const TradeRequest& request, CTradeFunctionRouter::Reply reply)
{
    sim::RequestKind kind;
    if (!queryKindOf(request.functionId, kind)) {
        reply(TradeAnswer::failure(gbk("不支持的功能号")));
        return;
    }
    const sim::SessionId session = tradelink::sessionOf(request.serverId);
    const int functionId = request.functionId;
    const CTZTradeAccount account = request.account;
    // Without a session the exchange isn't asked at all; the id is then 0, and the refusal below
    // covers this case together with a request the exchange didn't take.
    const sim::RequestId id = session == 0 ? 0
        : sim::SimExchange::instance().query(session, kind, [functionId, account, reply](const sim::BrokerAnswer& answer) {
              if (answer.result != 0) {
                  reply(TradeAnswer::failure(gbk(answer.text)));
                  return;
              }
              reply(queryAnswer(functionId, account, answer));
          });
    if (!id)
        reply(TradeAnswer::failure(gbk(kNotLinked)));
}

// Builds one record for each connect, differing only in exchange. A rate of 0.92 thus appears four
// times, as buyRate and rate in both records.
TradeAnswer CSimStockFunctions::exchangeRateAnswer(const CTZTradeAccount& account, double hkdRate, int date)
{
    TradeAnswer out;
    out.account = account;
    for (int exchange : {TRADE_EXCHANGE_SH_HK, TRADE_EXCHANGE_SZ_HK}) {
        CTZStockAnsFun0805 r;
        std::memset(&r, 0, sizeof r);
        put(r.currency, "HKD");
        r.buyRate = hkdRate;
        r.rate = hkdRate;
        r.date = date;
        r.exchange = exchange;
        append(out, r);
    }
    return out;
}

// The simulation quotes one rate for both connects; the broker values Hong Kong shares with it.
void CSimStockFunctions::exchangeRates(const TradeRequest& request, CTradeFunctionRouter::Reply reply)
{
    // The rate needs no broker call, and the reply is made before this returns; the session is
    // still required, so an unlinked server is refused just as it is for the queries.
    if (tradelink::sessionOf(request.serverId) == 0) {
        reply(TradeAnswer::failure(gbk(kNotLinked)));
        return;
    }
    const sim::SimExchange& venue = sim::SimExchange::instance();
    reply(exchangeRateAnswer(request.account, venue.settings().hkdRate, venue.date()));
}

namespace {

// Serves a request of several records, one broker call per record: serve(session, record,
// done) calls done(answer record) once, at once or later. The request fails as a whole when
// there is no session or its records are not what they claim.
template <typename Request, typename Answer, typename Serve>
void serveEach(const TradeRequest& request, CTradeFunctionRouter::Reply reply, const char* invalidText, Serve serve)
{
    const sim::SessionId session = tradelink::sessionOf(request.serverId);
    // The caller's own record size sets the step and may be larger than Request: with a stride of
    // 120 and a 100-byte Request, index 2 starts at byte 240 and its last 20 bytes are skipped. A
    // size of zero or less becomes 0, which the next check rejects.
    const std::size_t stride = request.recordSize > 0 ? static_cast<std::size_t>(request.recordSize) : 0;
    // The count is tested before it is cast, since -1 would turn into a huge unsigned number. The
    // last condition keeps every copy in the loop inside the buffer: 3 records with stride 120
    // need at least 360 bytes.
    if (session == 0 || request.recordCount < 1 || stride < sizeof(Request)
        || request.records.size() < static_cast<std::size_t>(request.recordCount) * stride) {
        reply(TradeAnswer::failure(gbk(session == 0 ? kNotLinked : invalidText)));
        return;
    }
    // Each done callback owns a share of the batch, which keeps it alive after this function
    // returns, until the last answer is in.
    auto batch = std::make_shared<Batch<Answer>>(static_cast<std::size_t>(request.recordCount), reply, request.account);
    for (int i = 0; i < request.recordCount; ++i) {
        Request r;
        // Copied into a local because a byte buffer stepped by stride gives no promise of
        // alignment for Request.
        std::memcpy(&r, request.records.data() + static_cast<std::size_t>(i) * stride, sizeof r);
        const std::size_t index = static_cast<std::size_t>(i);
        serve(session, r, [batch, index](const Answer& answer) { batch->set(index, answer); });
    }
    // Has to come after the loop. Without it the count would stop at 1 and the request would never
    // be answered.
    batch->sent();
}

// The broker's answer to one record as its answer record: result 0, or -1 with the text.
template <typename Answer>
Answer answered(Answer record, const sim::BrokerAnswer& answer)
{
    // The record passed in starts out as a refusal, so both result and message are set again for a
    // success, while the fields echoed from the request are kept.
    record.result = answer.result == 0 ? 0 : -1;
    put(record.message, answer.result == 0 ? std::string() : gbk(answer.text));
    return record;
}

} // namespace

void CSimStockFunctions::entrust(const TradeRequest& request, CTradeFunctionRouter::Reply reply)
{
    // Every order of the request carries this same reference. The lambda can capture it by
    // reference because serveEach calls it only inside its loop, while this function is still
    // running; the broker's callback doesn't use it.
    const std::string clientRef = std::to_string(request.requestKey);
    serveEach<CTZStockReqFun0200, CTZStockAnsFun0200>(
        request, reply, "委托数据无效",
        [&clientRef](sim::SessionId session, const CTZStockReqFun0200& r,
                     std::function<void(const CTZStockAnsFun0200&)> done) {
            // Prepared as a refusal that echoes the order, so each refusing path only adds its
            // text, and answered turns a copy into the success record.
            CTZStockAnsFun0200 refused;
            std::memset(&refused, 0, sizeof refused);
            refused.result = -1;
            std::memcpy(refused.code, r.code, sizeof refused.code);
            refused.exchange = r.exchange;
            refused.tradeType = r.tradeType;
            refused.priceType = r.priceType;
            refused.quantity = r.quantity;
            refused.price = r.price;
            // Refused without asking the broker, yet still through done, because the batch waits
            // for an answer to every record.
            if (const char* text = unservedKind(r.tradeType)) {
                put(refused.message, gbk(text));
                done(refused);
                return;
            }
            sim::OrderRequest order;
            order.code = get(r.code);
            order.market = sim::marketOfTradeExchange(r.exchange);
            order.tradeType = r.tradeType;
            order.priceType = r.priceType;
            order.price = r.price;
            order.quantity = r.quantity;
            order.settleFlag = r.settleFlag;
            // Arrives in GBK, as stamp writes it, and goes to the exchange in UTF-8.
            order.holderId = win32::gbkToUtf8(get(r.holderId));
            order.clientRef = clientRef;
            const sim::RequestId id = sim::SimExchange::instance().placeOrder(
                session, order, [done, refused](const sim::BrokerAnswer& answer) {
                    CTZStockAnsFun0200 a = answered(refused, answer);
                    // The number is set only for an accepted order. It is the one orderRecord
                    // shows as contractNo and cancel expects back.
                    if (answer.result == 0)
                        put(a.entrustNo, std::to_string(answer.orderNo));
                    done(a);
                });
            // Without an id the broker's callback can't be counted on, so this record is answered
            // here; other records of the request go on regardless.
            if (!id) {
                put(refused.message, gbk(kNotLinked));
                done(refused);
            }
        });
}

void CSimStockFunctions::cancel(const TradeRequest& request, CTradeFunctionRouter::Reply reply)
{
    serveEach<CTZStockReqFun0201, CTZStockAnsFun0201>(
        request, reply, "撤单数据无效",
        [](sim::SessionId session, const CTZStockReqFun0201& r, std::function<void(const CTZStockAnsFun0201&)> done) {
            CTZStockAnsFun0201 refused;
            std::memset(&refused, 0, sizeof refused);
            refused.result = -1;
            std::memcpy(refused.contractNo, r.contractNo, sizeof refused.contractNo);
            char* end = nullptr;
            const std::string contract = get(r.contractNo);
            const long long orderNo = std::strtoll(contract.c_str(), &end, 10);
            // The whole text must be a positive number: "1024" passes, "1024A" leaves end at the
            // A, and "0" fails the last test. The empty check is needed because strtoll would then
            // leave end at the NUL.
            if (contract.empty() || !end || *end != 0 || orderNo <= 0) {
                put(refused.message, gbk("委托编号无效"));
                done(refused);
                return;
            }
            // The simulated broker gives a cancel no entrust number of its own: the answer carries
            // the cancelled order's number in both places.
            const sim::RequestId id = sim::SimExchange::instance().cancelOrder(
                session, orderNo, [done, refused](const sim::BrokerAnswer& answer) {
                    CTZStockAnsFun0201 a = answered(refused, answer);
                    // A refused cancel leaves newContractNo at zero, while contractNo still names
                    // the order it was for.
                    if (answer.result == 0)
                        std::memcpy(a.newContractNo, a.contractNo, sizeof a.newContractNo);
                    done(a);
                });
            if (!id) {
                put(refused.message, gbk(kNotLinked));
                done(refused);
            }
        });
}

// Runs on the simulation's thread; the trade connection holds none of its locks here.
void CSimStockFunctions::onRefresh(int serverId, int functionId, const sim::BrokerAnswer& answer)
{
    if (answer.result != 0)
        return;
    // Holders and exchange rates are served on request only; a refresh of these four is what gets
    // published.
    switch (functionId) {
    case TRADE_FUNC_STOCK_HOLD:
    case TRADE_FUNC_STOCK_ORDERS:
    case TRADE_FUNC_STOCK_CANCELLABLE:
    case TRADE_FUNC_STOCK_FILLS:
        break;
    default:
        return;
    }
    CTZTradeAccount account;
    // The account is filled only when the lookup succeeds, so its type must be tested second.
    // Refreshes of other account types are dropped here.
    if (!CSimFundFunctions::serverAccount(serverId, account) || account.accountType != sim::kAccountNormal)
        return;
    CTradeRefreshPublisher::instance().publish(serverId, functionId, queryAnswer(functionId, account, answer));
}
