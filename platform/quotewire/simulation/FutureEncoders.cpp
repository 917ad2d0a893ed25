// Push encoders of the futures server's kinds: snapshots (sub data type 0), ticks (4) and
// minute bars (2). The tick and minute encoders also make the records of the series requests.

#include "platform/quotewire/MDApiSeries.h"
#include "platform/quotewire/MDApiStreamRecords.h"
#include "platform/quotewire/simulation/PushEncoder.h"
#include "platform/simexchange/SimExchange.h"

#include <cstring>
#include <memory>
#include <string>

namespace quotewire {
namespace {

constexpr std::int32_t MARKET_TYPE_FUTURE = 1;

// N is deduced from the destination array, so the copy is bounded by the field itself. The last
// byte stays zero whatever the length: "ABCDE" into a char[4] gives "ABC" and the terminator.
template <std::size_t N>
void copyText(char (&out)[N], const std::string& text)
{
    std::memset(out, 0, N);
    std::strncpy(out, text.c_str(), N - 1);
}

// Narrows the exchange's 64-bit price to the record's 32-bit field without a range check, so a
// value has to lie within int32 to arrive unchanged.
std::int32_t price(std::int64_t value)
{
    return static_cast<std::int32_t>(value);
}

// Appends the record's raw bytes, so Record must be trivially copyable. The encoders zero each
// record first, which keeps fields they don't set, and unused text bytes, from carrying stack
// contents to the receiver.
template <class Record>
void append(std::vector<char>& records, const Record& record)
{
    const char* p = reinterpret_cast<const char*>(&record);
    records.insert(records.end(), p, p + sizeof(Record));
}

class FutureSnapshotEncoder : public KindedPushEncoder
{
public:
    FutureSnapshotEncoder() : KindedPushEncoder({9, 0, sim::DataKind::Snapshot, sizeof(MDAPI_FutureSnapshot)}) {}

    // Adds one record per snapshot in batch order. The returned count is the number of records
    // this call appended, not the size of the buffer, which may already hold others.
    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        sim::SimExchange& venue = sim::SimExchange::instance();
        int count = 0;
        for (const sim::Snapshot& s : batch.snapshots) {
            sim::Instrument instrument;
            venue.findInstrument(s.code, s.market, instrument);
            MDAPI_FutureSnapshot r;
            std::memset(&r, 0, sizeof(r));
            r.market = s.market;
            copyText(r.code, s.code);
            r.date = s.date;
            r.time = s.time;
            copyText(r.exchange, instrument.exchangeCode);
            // An instrument without a second code is sent under its own code, so the field is not
            // left blank for it.
            copyText(r.exchangeCode, instrument.code2.empty() ? s.code : instrument.code2);
            r.preSettle = price(s.prevSettle);
            r.preClose = price(s.prevClose);
            r.preOpenInterest = s.prevOpenInterest;
            r.open = price(s.open);
            r.high = price(s.high);
            r.low = price(s.low);
            r.last = price(s.last);
            r.volume = s.volume;
            r.turnover = s.amount;
            r.openInterest = s.openInterest;
            r.close = price(s.close);
            r.settle = price(s.settle);
            r.limitUp = price(s.limitUp);
            r.limitDown = price(s.limitDown);
            r.preDelta = s.prevDelta;
            r.delta = s.delta;
            // The record takes the first five levels of each side; a deeper book is cut off here.
            for (int i = 0; i < 5; ++i) {
                r.askPrice[i] = price(s.askPrice[i]);
                r.askVolume[i] = s.askVolume[i];
                r.bidPrice[i] = price(s.bidPrice[i]);
                r.bidVolume[i] = s.bidVolume[i];
            }
            r.avgPrice = price(s.avgPrice);
            append(records, r);
            ++count;
        }
        return count;
    }
};

// Where a trade stood against the book after it: at the ask, at the bid or inside.
char priceDirection(const sim::Tick& t)
{
    // A side priced zero or below counts as absent and is skipped. With bid 100 and ask 102, a
    // trade at 102 or above gives 'B', at 100 or below 'S', and at 101 'N'. The ask is tested
    // first, so a price that meets both conditions gives 'B'.
    if (t.askPrice > 0 && t.price >= t.askPrice)
        return 'B';
    if (t.bidPrice > 0 && t.price <= t.bidPrice)
        return 'S';
    return 'N';
}

class FutureTickEncoder : public KindedPushEncoder
{
public:
    FutureTickEncoder() : KindedPushEncoder({3, 1, sim::DataKind::Tick, sizeof(MDAPI_FutureTick)}) {}

    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        int count = 0;
        for (const sim::Tick& t : batch.ticks) {
            MDAPI_FutureTick r;
            std::memset(&r, 0, sizeof(r));
            r.market = t.market;
            copyText(r.code, t.code);
            r.date = t.date;
            r.time = t.time;
            // The field is unsigned: a negative price would turn into a huge one, so it is sent as
            // 0.
            r.price = t.price > 0 ? static_cast<std::uint32_t>(t.price) : 0u;
            r.volume = t.volume;
            r.riseFlag = t.riseFlag;
            r.tickFlag = t.tickFlag;
            r.priceDirection = priceDirection(t);
            r.tradeSide = t.side;
            r.openInterestChange = t.openInterestChange;
            // The four value slots have fixed meanings by position: open interest, bid, ask, tick
            // index. A reader finds them by slot alone, so their order must not change.
            r.values[0] = static_cast<std::int32_t>(t.openInterest);
            r.values[1] = price(t.bidPrice);
            r.values[2] = price(t.askPrice);
            r.values[3] = static_cast<std::int32_t>(t.index);
            append(records, r);
            ++count;
        }
        return count;
    }
};

class FutureMinuteEncoder : public KindedPushEncoder
{
public:
    FutureMinuteEncoder() : KindedPushEncoder({1, 1, sim::DataKind::MinuteBar, sizeof(MDAPI_FutureMin)}) {}

    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        sim::SimExchange& venue = sim::SimExchange::instance();
        sim::Instrument instrument;
        // Key of the code whose data `instrument` holds; empty until a look-up succeeds.
        std::string known;
        int count = 0;
        for (const sim::MinuteBar& b : batch.bars) {
            // Bars come code by code: one look-up per code is enough.
            const std::string key = sim::codeKey(b.code, b.market);
            // The key joins code and market, so the same code in another market is looked up anew.
            // `known` moves on only after a successful look-up; a code that isn't found is
            // therefore asked for again at each of its bars.
            if (key != known && venue.findInstrument(b.code, b.market, instrument))
                known = key;
            MDAPI_FutureMin r;
            std::memset(&r, 0, sizeof(r));
            r.market = b.market;
            copyText(r.code, b.code);
            r.date = b.date;
            r.time = b.time;
            // Without this test, a bar whose look-up failed would be given the previous code's
            // settlement price and open interest. Its two fields stay zero instead.
            if (key == known) {
                r.preSettle = price(instrument.prevSettle);
                r.preOpenInterest = instrument.prevOpenInterest;
            }
            r.preClose = price(b.prevClose);
            r.open = price(b.open);
            r.high = price(b.high);
            r.low = price(b.low);
            // A bar has no separate last price, so its close fills both this field and `close`
            // below.
            r.last = price(b.close);
            r.volume = b.volume;
            r.turnover = b.amount;
            r.openInterest = b.openInterest;
            r.close = price(b.close);
            r.avgPrice = price(b.avgPrice);
            append(records, r);
            ++count;
        }
        return count;
    }
};

// Registration happens as a side effect of initialising this constant. The && chain runs in order
// and stops at the first failure: if the snapshot encoder is refused, the tick and minute encoders
// are not registered either.
const bool registered = registerPushEncoder(MARKET_TYPE_FUTURE, MDAPI_SUBDATA_SNAPSHOT,
                                            std::make_unique<FutureSnapshotEncoder>())
    && registerPushEncoder(MARKET_TYPE_FUTURE, MDAPI_SUBDATA_TICK, std::make_unique<FutureTickEncoder>())
    && registerPushEncoder(MARKET_TYPE_FUTURE, MDAPI_SUBDATA_MINUTE, std::make_unique<FutureMinuteEncoder>());

} // namespace
} // namespace quotewire
