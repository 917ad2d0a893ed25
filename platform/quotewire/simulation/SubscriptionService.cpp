/*
 * Keeps the data subscriptions of each connected service and turns exchange batches into pushed
 * answers. A request is checked, matched to the state of the service's current link and applied to
 * a subscription; the codes then go to the exchange, whose callbacks encode and post each batch.
 * The mutex guards the subscription state, while callbacks work from values captured earlier and
 * do not take it. Answers and first images are handed to the link for delivery instead of being
 * posted directly. State from an earlier link is found and dropped on the next call for that
 * service.
 */
#include "platform/quotewire/simulation/SubscriptionService.h"

#include "platform/quotewire/MDApiDataBlock.h"
#include "platform/quotewire/simulation/PushEncoder.h"
#include "platform/quotewire/QuoteWireEngine.h"
#include "platform/simexchange/SimExchange.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace quotewire {

namespace {

// One data answer with one block of the encoded records; the block points into the same
// buffer, which the engine moves and never copies.
std::vector<char> dataWithOneBlock(const std::vector<char>& records, int count, std::uint32_t stride)
{
    // Block header first, records right behind it. The pointer in the header aims into this
    // vector's own heap buffer: moving the vector keeps it valid, whereas a copy would still point
    // into the source.
    std::vector<char> data(sizeof(MDAPI_DataBlock) + records.size());
    MDAPI_DataBlock block;
    std::memset(&block, 0, sizeof(block));
    block.recordCount = static_cast<std::uint32_t>(count);
    block.recordStride = stride;
    block.records = data.data() + sizeof(MDAPI_DataBlock);
    std::memcpy(data.data(), &block, sizeof(block));
    if (!records.empty())
        std::memcpy(data.data() + sizeof(MDAPI_DataBlock), records.data(), records.size());
    return data;
}

// Encodes one exchange batch and posts it for the connection it was subscribed on.
void pushBatch(int service, std::uint64_t generation, const PushEncoder& encoder, const sim::MarketBatch& batch)
{
    std::vector<char> records;
    const int count = encoder.encode(batch, records);
    // A batch that encodes to nothing is dropped here, so subscribers do not receive empty data
    // answers.
    if (count <= 0)
        return;
    MDAPI_AnsHead head{service, encoder.subKind(), encoder.apiKind(), 1, 0};
    MDAPI_AnsLayout layout{1, sizeof(MDAPI_DataBlock)};
    QuoteWireEngine::instance().postAnswer(service, generation, head, layout,
                                           dataWithOneBlock(records, count, encoder.recordSize()));
}

// The records of the codes' series from a time (above 0) on, inclusive; false when none.
template <class Record, class Fetch>
bool seriesFrom(const std::vector<sim::CodeRef>& codes, int startTime, std::vector<Record>& out, Fetch fetch)
{
    // A start time of 0 or less asks for no past records, and fetch is then not called at all.
    if (startTime <= 0)
        return false;
    for (const sim::CodeRef& ref : codes) {
        for (const Record& record : fetch(ref)) {
            // With a start time of 93000, a record stamped 93000 is included and one stamped 92959
            // is not.
            if (record.time >= startTime)
                out.push_back(record);
        }
    }
    return !out.empty();
}

// The latest image of newly subscribed codes, so that a subscriber needs not wait for the
// codes to change: the snapshot-like kinds' current record, and the ticks, trades and orders
// from a start time (above 0) on.
bool latestImage(sim::SimExchange& venue, sim::DataKind kind, const std::vector<sim::CodeRef>& codes,
                 int startTime, sim::MarketBatch& batch)
{
    batch.kind = kind;
    if (kind == sim::DataKind::Tick) {
        return seriesFrom(codes, startTime, batch.ticks,
                          [&](const sim::CodeRef& ref) { return venue.ticks(ref.code, ref.market); });
    }
    if (kind == sim::DataKind::Trade) {
        return seriesFrom(codes, startTime, batch.trades,
                          [&](const sim::CodeRef& ref) { return venue.trades(ref.code, ref.market); });
    }
    if (kind == sim::DataKind::Order) {
        return seriesFrom(codes, startTime, batch.orders,
                          [&](const sim::CodeRef& ref) { return venue.orderRecords(ref.code, ref.market); });
    }
    if (kind == sim::DataKind::Snapshot) {
        batch.snapshots = venue.snapshots(codes);
        return !batch.snapshots.empty();
    }
    if (kind == sim::DataKind::OptionIndicator) {
        for (const sim::CodeRef& ref : codes) {
            sim::OptionIndicator indicator;
            // Codes without an indicator are skipped; the image goes out as long as one code has
            // one.
            if (venue.optionIndicator(ref.code, ref.market, indicator))
                batch.indicators.push_back(indicator);
        }
        return !batch.indicators.empty();
    }
    // Kinds not handled above, minute bars among them, have no first image; their subscribers wait
    // for the next batch.
    return false;
}

std::string keyOf(const sim::CodeRef& ref)
{
    return sim::codeKey(ref.code, ref.market);
}

} // namespace

SubscriptionService& SubscriptionService::instance()
{
    // Never destroyed: exchange callbacks may still run while static objects go.
    static SubscriptionService* service = new SubscriptionService;
    return *service;
}

// The caller must have checked that count is not negative and that items is set when count is
// above 0. A count of 0 gives an empty list and never touches items.
std::vector<sim::CodeRef> SubscriptionService::codesOf(const MDAPI_ReqSubscription& request)
{
    std::vector<sim::CodeRef> codes;
    for (int i = 0; i < request.count; ++i) {
        MarketCodeItem item;
        std::memcpy(&item, reinterpret_cast<const char*>(request.items) + i * sizeof(MarketCodeItem), sizeof(item));
        // strnlen bounds the read, so a code that fills the whole array without a terminator is
        // taken at full length.
        codes.push_back(sim::CodeRef{std::string(item.code, strnlen(item.code, sizeof(item.code))), item.market});
    }
    return codes;
}

int SubscriptionService::subscribe(int service, const MDAPI_ReqSubscription* request)
{
    QuoteWireEngine& engine = QuoteWireEngine::instance();
    if (!request) {
        engine.log(3, "订阅数据：请求为空");
        return -1;
    }
    // A count of 0 passes even with null items: a new subscription may start without codes and
    // receive them later by an add.
    if (request->count < 0 || (request->count > 0 && !request->items)) {
        engine.log(3, "订阅数据：代码个数[" + std::to_string(request->count) + "]无效");
        return -1;
    }
    // Held until the request is fully applied, so that two calls cannot change one subscription at
    // once. The helpers below rely on it and do not lock again; the mutex is not recursive.
    std::lock_guard<std::mutex> guard(m_mutex);
    ServiceState* state = stateOf(service);
    if (!state) {
        engine.log(3, "订阅数据：服务[" + std::to_string(service) + "]未连接");
        return -1;
    }
    const std::vector<sim::CodeRef> codes = codesOf(*request);
    Outcome outcome;
    switch (request->subType) {
    case MDAPI_SUB_NEW: {
        outcome.identity = open(*state, *request);
        // The subscription stays open even when every code fails. The caller still gets its
        // identity, with the failed codes listed.
        addCodes(service, *state, state->subscriptions[outcome.identity], *request, codes, outcome);
        answer(service, *state, *request, outcome, MDAPI_SUB_NEW);
        return 0;
    }
    case MDAPI_SUB_ADD: {
        // Only a subscription the caller was told of: an unknown identity names none.
        Subscription* subscription = findSubscription(*state, *request, outcome.identity);
        if (!subscription) {
            engine.log(3, "追加订阅：订阅号[" + std::to_string(request->identity) + "]不存在");
            return -1;
        }
        addCodes(service, *state, *subscription, *request, codes, outcome);
        answer(service, *state, *request, outcome, MDAPI_SUB_ADD);
        return 0;
    }
    case MDAPI_SUB_REMOVE: {
        Subscription* subscription = findSubscription(*state, *request, outcome.identity);
        if (!subscription) {
            engine.log(3, "取消订阅：订阅号[" + std::to_string(request->identity) + "]不存在");
            return -1;
        }
        if (removeCodes(*subscription, codes)) {
            // The subscription pointer is dangling after this, so nothing below may use it.
            state->subscriptions.erase(outcome.identity);
            // Identity 0 tells the subscriber that its whole subscription is gone.
            outcome.identity = 0;
        }
        // Removal fills no failed list: codes that the subscription never held are passed over
        // silently.
        answer(service, *state, *request, outcome, MDAPI_SUB_REMOVE);
        return 0;
    }
    default:
        engine.log(3, "订阅数据：订阅类型[" + std::to_string(request->subType) + "]无效");
        return -1;
    }
}

// Compares the stored link and generation with the engine's current ones. If either differs, or
// the service is disconnected, the old subscriptions are ended at the exchange before the entry is
// erased; erasing alone would leave the exchange subscribers running, as a Subscription merely
// holds their number. A connected service without state gets an empty one. The returned pointer
// stays valid until the entry is erased, since std::map does not move its elements.
SubscriptionService::ServiceState* SubscriptionService::stateOf(int service)
{
    sim::LinkId link = 0;
    std::uint64_t generation = 0;
    const bool connected = QuoteWireEngine::instance().currentLink(service, link, generation);
    auto it = m_services.find(service);
    if (it != m_services.end() && (!connected || it->second.link != link || it->second.generation != generation)) {
        // The link these subscriptions lived on is gone, and with it their exchange side.
        for (auto& entry : it->second.subscriptions)
            endSubscription(entry.second);
        m_services.erase(it);
        it = m_services.end();
    }
    if (!connected)
        return nullptr;
    if (it == m_services.end()) {
        ServiceState& state = m_services[service];
        state.link = link;
        state.generation = generation;
        return &state;
    }
    return &it->second;
}

SubscriptionService::Subscription* SubscriptionService::findSubscription(ServiceState& state,
                                                                         const MDAPI_ReqSubscription& request,
                                                                         std::int64_t& identity)
{
    // Strict, as the real service: the request names its subscription by the identity that
    // the subscription's answer gave; 0, -1 or another's identity name none.
    auto it = state.subscriptions.find(request.identity);
    // Market type and sub data type must match as well, so a correct identity sent with another
    // kind is refused. The identity argument is written only on success.
    if (it == state.subscriptions.end() || it->second.marketType != request.marketType
        || it->second.subDataType != request.subDataType)
        return nullptr;
    identity = it->first;
    return &it->second;
}

std::int64_t SubscriptionService::open(ServiceState& state, const MDAPI_ReqSubscription& request)
{
    // The counter is shared by the subscriptions of all services and links, so an identity kept
    // from an earlier connection cannot hit a newer subscription.
    const std::int64_t identity = m_nextIdentity++;
    Subscription& subscription = state.subscriptions[identity];
    subscription.marketType = request.marketType;
    subscription.subDataType = request.subDataType;
    // A missing encoder does not refuse the request: the subscription is created, and addCodes
    // then reports its codes as failed.
    subscription.encoder = findPushEncoder(request.marketType, request.subDataType);
    if (!subscription.encoder) {
        QuoteWireEngine::instance().log(3, "订阅数据：市场类型[" + std::to_string(request.marketType) + "]数据类型["
                                               + std::to_string(request.subDataType) + "]不提供推送");
    }
    return identity;
}

// Sorts the codes into failed and newly added ones and brings just the new ones to the exchange.
// For a fresh subscription and the request A, A, X with X unknown, A is added once and X fails.
void SubscriptionService::addCodes(int service, const ServiceState& state, Subscription& subscription,
                                   const MDAPI_ReqSubscription& request, const std::vector<sim::CodeRef>& codes,
                                   Outcome& outcome)
{
    sim::SimExchange& venue = sim::SimExchange::instance();
    std::vector<sim::CodeRef> added;
    for (const sim::CodeRef& ref : codes) {
        sim::Instrument instrument;
        if (!subscription.encoder || !venue.findInstrument(ref.code, ref.market, instrument)) {
            outcome.failed.push_back(ref);
            continue;
        }
        // A code already held is neither added again nor reported as failed.
        if (subscription.codes.insert(ref).second)
            added.push_back(ref);
    }
    // Without new codes the exchange is left alone and no image is sent, so repeating an add does
    // not repeat the image.
    if (added.empty())
        return;
    // Encoder and generation are copied out for the callbacks to capture by value. Capturing the
    // subscription itself would leave a dangling reference once a removal erases it.
    const PushEncoder* encoder = subscription.encoder;
    const std::uint64_t generation = state.generation;
    // The first codes create the exchange subscriber; later ones join it, which keeps one callback
    // per subscription and avoids duplicate pushes.
    if (subscription.subscriber == 0) {
        subscription.subscriber = venue.subscribe(
            state.link, encoder->simKind(), added,
            [service, generation, encoder](const sim::MarketBatch& batch) { pushBatch(service, generation, *encoder, batch); });
    } else {
        venue.addCodes(subscription.subscriber, added);
    }
    // The current image follows the answer, in the order the link delivers; a series
    // subscribed from a start time gets its records from that time on, inclusive.
    auto image = std::make_shared<sim::MarketBatch>();
    // Delivery may happen after this function has returned, so the callback shares ownership of
    // the image. When there is none, nothing is delivered.
    if (latestImage(venue, encoder->simKind(), added, request.time, *image))
        venue.deliver(state.link, [service, generation, encoder, image] { pushBatch(service, generation, *encoder, *image); });
}

// On true the exchange side has ended but the map entry remains, and the caller has to erase it.
// Removing A from a subscription to A and B returns false and leaves B running. A subscription
// that never held a code ends on any removal, even one with an empty list.
bool SubscriptionService::removeCodes(Subscription& subscription, const std::vector<sim::CodeRef>& codes)
{
    for (const sim::CodeRef& ref : codes)
        subscription.codes.erase(ref);
    if (subscription.codes.empty()) {
        endSubscription(subscription);
        return true;
    }
    if (subscription.subscriber != 0)
        sim::SimExchange::instance().removeCodes(subscription.subscriber, codes);
    return false;
}

void SubscriptionService::endSubscription(Subscription& subscription)
{
    // 0 means the exchange was never asked for a code. Resetting it afterwards makes a second call
    // harmless.
    if (subscription.subscriber != 0)
        sim::SimExchange::instance().unsubscribe(subscription.subscriber);
    subscription.subscriber = 0;
}

void SubscriptionService::answer(int service, const ServiceState& state, const MDAPI_ReqSubscription& request,
                                 const Outcome& outcome, std::int32_t subType)
{
    // Filled while the lock is held and captured by value, because request, state and outcome may
    // be gone when the delivery runs.
    MDAPI_AnsSubscription record;
    std::memset(&record, 0, sizeof(record));
    record.identity = outcome.identity;
    record.subType = subType;
    record.subDataType = request.subDataType;
    record.marketType = request.marketType;
    std::vector<MDAPI_CodeEntry> failed(outcome.failed.size());
    for (std::size_t i = 0; i < outcome.failed.size(); ++i) {
        // Zeroed first, so the last byte of the code stays a terminator when strncpy fills the
        // rest.
        std::memset(&failed[i], 0, sizeof(failed[i]));
        failed[i].market = outcome.failed[i].market;
        std::strncpy(failed[i].code, outcome.failed[i].code.c_str(), sizeof(failed[i].code) - 1);
    }
    const std::uint64_t generation = state.generation;
    // Through the link, so that the answer never comes before the call has returned.
    sim::SimExchange::instance().deliver(state.link, [service, generation, record, failed] {
        // One buffer holds the record followed by the failed entries: with two failures, its size
        // is the record plus two entries.
        std::vector<char> data(sizeof(MDAPI_AnsSubscription) + failed.size() * sizeof(MDAPI_CodeEntry));
        // The captured record is const inside the lambda, so count and pointer are set in a copy.
        // The pointer cannot be set earlier, as it must aim into this buffer.
        MDAPI_AnsSubscription copy = record;
        copy.failedCount = static_cast<std::int32_t>(failed.size());
        copy.failedCodes = failed.empty()
            ? nullptr
            : reinterpret_cast<const MDAPI_CodeEntry*>(data.data() + sizeof(MDAPI_AnsSubscription));
        std::memcpy(data.data(), &copy, sizeof(copy));
        if (!failed.empty())
            std::memcpy(data.data() + sizeof(MDAPI_AnsSubscription), failed.data(), failed.size() * sizeof(MDAPI_CodeEntry));
        MDAPI_AnsHead head{service, 0, MDAPI_KIND_SUBSCRIBE, 1, 0};
        MDAPI_AnsLayout layout{1, sizeof(MDAPI_AnsSubscription)};
        // Moved, not copied, so that failedCodes keeps pointing into the buffer that is posted.
        QuoteWireEngine::instance().postAnswer(service, generation, head, layout, std::move(data));
    });
}

std::vector<std::int64_t> SubscriptionService::identities(int service)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    std::vector<std::int64_t> out;
    // Even this query goes through stateOf, so it drops stale subscriptions and may create an
    // empty state. The identities come out ascending, in map order.
    ServiceState* state = stateOf(service);
    if (!state)
        return out;
    for (const auto& entry : state->subscriptions)
        out.push_back(entry.first);
    return out;
}

std::vector<std::string> SubscriptionService::codeKeys(int service, std::int64_t identity)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    std::vector<std::string> out;
    ServiceState* state = stateOf(service);
    if (!state)
        return out;
    auto it = state->subscriptions.find(identity);
    // An unknown identity gives the same empty list as a subscription without codes.
    if (it == state->subscriptions.end())
        return out;
    for (const sim::CodeRef& ref : it->second.codes)
        out.push_back(keyOf(ref));
    return out;
}

} // namespace quotewire
