/*
 * Answers requests for stored market records by turning each request record into one group of an
 * answer buffer. A request is checked and copied on the caller's side, then handed to the
 * exchange's delivery queue; the records themselves are gathered only when that delivery runs,
 * encoded by the push encoder chosen from market type and sub data type, laid out in one buffer
 * and posted to the engine. Accepted requests are also kept per service in a bounded log guarded
 * by a mutex.
 */
#include "platform/quotewire/simulation/SeriesRequests.h"

#include "platform/quotewire/simulation/PushEncoder.h"
#include "platform/quotewire/QuoteWireEngine.h"
#include "platform/quotewire/simulation/StockSeriesRequests.h"
#include "platform/simexchange/SimExchange.h"

#include <cstring>
#include <memory>
#include <utility>

namespace quotewire {

namespace {

// Kept bounded: tests read it, a long run must not grow it.
constexpr std::size_t RECEIVED_LIMIT = 1000;

// What one group of the answer holds before it is laid out.
struct GroupContent
{
    std::int64_t tag = 0;
    std::vector<MDAPI_CodeEntry> noData;
    std::vector<char> records;
    int recordCount = 0;
};

// Both ends are inclusive and a bound of 0 is open. With start 0 and end 1000, a time of 1000
// passes and 1001 does not.
bool withinTimes(int time, int start, int end)
{
    return (start == 0 || time >= start) && (end == 0 || time <= end);
}

// The day's records of one code of the request's kind and time range, as the exchange kept them.
bool collect(sim::SimExchange& venue, sim::DataKind kind, const sim::CodeRef& ref, const MDAPI_ReqSeries& request,
             sim::MarketBatch& batch)
{
    batch.kind = kind;
    // Only the exchange's current day can be answered: date 0 means that day, and another date
    // makes the code a no-data entry.
    if (request.date != 0 && request.date != venue.date())
        return false;
    if (kind == sim::DataKind::Tick) {
        for (sim::Tick& tick : venue.ticks(ref.code, ref.market)) {
            if (withinTimes(tick.time, request.startTime, request.endTime))
                batch.ticks.push_back(std::move(tick));
        }
        return !batch.ticks.empty();
    }
    if (kind == sim::DataKind::MinuteBar) {
        for (sim::MinuteBar& bar : venue.minuteBars(ref.code, ref.market)) {
            if (withinTimes(bar.time, request.startTime, request.endTime))
                batch.bars.push_back(std::move(bar));
        }
        return !batch.bars.empty();
    }
    // Kinds other than ticks and minute bars are gathered there, and its result decides in the
    // same way whether the code counts as having data.
    return collectStockSeries(venue, kind, ref, request, batch);
}

// The zeroed entry and the copy limit of one byte less than the field keep the code terminated; a
// longer code is cut.
MDAPI_CodeEntry entryOf(const sim::CodeRef& ref)
{
    MDAPI_CodeEntry entry;
    std::memset(&entry, 0, sizeof(entry));
    entry.market = ref.market;
    std::strncpy(entry.code, ref.code.c_str(), sizeof(entry.code) - 1);
    return entry;
}

// Runs when the request is delivered. A code ends up either in the records or in the no-data list,
// so an unknown instrument, an empty time range and an encoder that yields nothing look alike to
// the receiver.
GroupContent answerOf(const MDAPI_ReqSeries& request, const std::vector<sim::CodeRef>& codes, const PushEncoder& encoder)
{
    sim::SimExchange& venue = sim::SimExchange::instance();
    GroupContent group;
    group.tag = request.tag;
    for (const sim::CodeRef& ref : codes) {
        sim::Instrument instrument;
        sim::MarketBatch batch;
        if (!venue.findInstrument(ref.code, ref.market, instrument) || !collect(venue, encoder.simKind(), ref, request, batch)) {
            group.noData.push_back(entryOf(ref));
            continue;
        }
        // The encoder appends, so the records of successive codes lie back to back in request
        // order, and the count has to be summed separately from the bytes.
        const int count = encoder.encode(batch, group.records);
        if (count <= 0)
            group.noData.push_back(entryOf(ref));
        else
            group.recordCount += count;
    }
    return group;
}

// Lays the groups out in one buffer: the blocks, then the no-data entries, then the records.
// The blocks point into the same buffer, which the engine moves and never copies.
std::vector<char> layOut(const std::vector<GroupContent>& groups, std::uint32_t stride)
{
    // The sizes are totalled first so that the buffer gets its final length at once; growing it
    // later would invalidate the pointers stored in the blocks.
    std::size_t entries = 0;
    std::size_t recordBytes = 0;
    for (const GroupContent& group : groups) {
        entries += group.noData.size();
        recordBytes += group.records.size();
    }
    const std::size_t blockBytes = groups.size() * sizeof(MDAPI_DataBlock);
    const std::size_t entryBytes = entries * sizeof(MDAPI_CodeEntry);
    std::vector<char> data(blockBytes + entryBytes + recordBytes);
    char* entryAt = data.data() + blockBytes;
    char* recordAt = entryAt + entryBytes;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const GroupContent& group = groups[i];
        MDAPI_DataBlock block;
        std::memset(&block, 0, sizeof(block));
        block.requestId = group.tag;
        block.noDataCount = static_cast<std::int32_t>(group.noData.size());
        // An empty list gets a null pointer, because the cursor would otherwise point at the
        // entries of a later group or at the records.
        block.noDataCodes = group.noData.empty() ? nullptr : reinterpret_cast<const MDAPI_CodeEntry*>(entryAt);
        block.recordCount = static_cast<std::uint32_t>(group.recordCount);
        block.recordStride = stride;
        block.records = group.records.empty() ? nullptr : recordAt;
        std::memcpy(data.data() + i * sizeof(MDAPI_DataBlock), &block, sizeof(block));
        if (!group.noData.empty())
            std::memcpy(entryAt, group.noData.data(), group.noData.size() * sizeof(MDAPI_CodeEntry));
        if (!group.records.empty())
            std::memcpy(recordAt, group.records.data(), group.records.size());
        // Both cursors move by this group's own share. If the first group has two no-data entries
        // and the second has one, the second group's pointer starts at entry index 2.
        entryAt += group.noData.size() * sizeof(MDAPI_CodeEntry);
        recordAt += group.records.size();
    }
    return data;
}

// Each item is copied out bytewise, so the caller's array needs no particular alignment, and
// strnlen accepts a code that fills its field without a terminator.
std::vector<sim::CodeRef> codesOf(const MDAPI_ReqSeries& request)
{
    std::vector<sim::CodeRef> codes;
    for (int i = 0; i < request.count; ++i) {
        MarketCodeItem item;
        std::memcpy(&item, reinterpret_cast<const char*>(request.items) + i * sizeof(MarketCodeItem), sizeof(item));
        codes.push_back(sim::CodeRef{std::string(item.code, strnlen(item.code, sizeof(item.code))), item.market});
    }
    return codes;
}

} // namespace

SeriesRequests& SeriesRequests::instance()
{
    // Never destroyed: answers may still be delivered while static objects go.
    static SeriesRequests* requests = new SeriesRequests;
    return *requests;
}

// All records are validated before anything is sent, so one bad record refuses the whole call and
// leaves no trace in the log.
int SeriesRequests::request(int service, std::int32_t subDataType, const void* records, int count)
{
    QuoteWireEngine& engine = QuoteWireEngine::instance();
    if (!records || count < 1) {
        engine.log(3, "请求序列数据：请求为空");
        return -1;
    }
    const auto* requests = static_cast<const MDAPI_ReqSeries*>(records);
    // Everything the answer needs is copied now: the caller's items live during the call only.
    std::vector<std::pair<MDAPI_ReqSeries, std::vector<sim::CodeRef>>> parts;
    const PushEncoder* encoder = nullptr;
    for (int i = 0; i < count; ++i) {
        const MDAPI_ReqSeries& request = requests[i];
        // A record with zero codes is valid even with null items; it produces an empty group that
        // still carries its tag.
        if (request.count < 0 || (request.count > 0 && !request.items)) {
            engine.log(3, "请求序列数据：代码个数[" + std::to_string(request.count) + "]无效");
            return -1;
        }
        const PushEncoder* kind = findPushEncoder(request.marketType, subDataType);
        // The answer has a single kind and a single record stride, so all records of one call must
        // resolve to the very same encoder object.
        if (!kind || (encoder && kind != encoder)) {
            engine.log(3, "请求序列数据：市场类型[" + std::to_string(request.marketType) + "]数据类型["
                              + std::to_string(subDataType) + "]不提供");
            return -1;
        }
        encoder = kind;
        MDAPI_ReqSeries copy = request;
        // The codes are held in their own vector; clearing the pointer keeps the delayed answer
        // from reaching into the caller's memory.
        copy.items = nullptr;
        parts.emplace_back(copy, codesOf(request));
    }
    sim::LinkId link = 0;
    std::uint64_t generation = 0;
    if (!engine.currentLink(service, link, generation)) {
        engine.log(3, "请求序列数据：服务[" + std::to_string(service) + "]未连接");
        return -1;
    }

    // The parts are captured by copy because the log below still reads them. The encoder is
    // captured as a bare pointer and must therefore outlive the delivery.
    const bool sent = sim::SimExchange::instance().deliver(link, [service, generation, encoder, parts] {
        // Made when the request reaches the exchange, so the answer holds every record up to then.
        std::vector<GroupContent> groups;
        for (const auto& part : parts)
            groups.push_back(answerOf(part.first, part.second, *encoder));
        MDAPI_AnsHead head{service, encoder->subKind(), encoder->apiKind(), 1, 0};
        MDAPI_AnsLayout layout{static_cast<std::uint32_t>(groups.size()), sizeof(MDAPI_DataBlock)};
        QuoteWireEngine::instance().postAnswer(service, generation, head, layout, layOut(groups, encoder->recordSize()));
    });
    // Logging comes after this check, so a request that could not be handed over is never reported
    // as accepted.
    if (!sent) {
        engine.log(3, "请求序列数据：服务[" + std::to_string(service) + "]的连接已断开");
        return -1;
    }

    std::lock_guard<std::mutex> guard(m_mutex);
    std::vector<Received>& log = m_received[service];
    for (const auto& part : parts) {
        Received received;
        received.subDataType = subDataType;
        received.marketType = part.first.marketType;
        received.tag = part.first.tag;
        received.startTime = part.first.startTime;
        received.endTime = part.first.endTime;
        for (const sim::CodeRef& ref : part.second)
            received.codeKeys.push_back(sim::codeKey(ref.code, ref.market));
        log.push_back(std::move(received));
    }
    // The limit holds per service and drops the oldest first: 998 kept records plus 5 new ones
    // make 1003, so 3 are erased from the front.
    if (log.size() > RECEIVED_LIMIT)
        log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() - RECEIVED_LIMIT));
    return 0;
}

// Returns a copy taken under the lock, and looks the service up with find so that asking about an
// unknown one adds no entry.
std::vector<SeriesRequests::Received> SeriesRequests::received(int service)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_received.find(service);
    return it == m_received.end() ? std::vector<Received>() : it->second;
}

void SeriesRequests::clearReceived()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_received.clear();
}

} // namespace quotewire
