// Push encoders of the snapshot kinds: stock, Level2 and index snapshots of the stock server,
// Hong Kong snapshots, option snapshots and option indicators.

#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "platform/quotewire/simulation/PushEncoder.h"

#include <cstring>
#include <memory>
#include <string>

namespace quotewire {
namespace {

// Market types and sub data types of the subscription requests these encoders serve.
constexpr std::int32_t MARKET_TYPE_STOCK = 0;
constexpr std::int32_t MARKET_TYPE_OPTION = 2;
constexpr std::int32_t MARKET_TYPE_HKSTOCK = 3;
// Sub data types have meaning only together with a market type: 0 selects the stock, option or
// Hong Kong snapshot encoder depending on market type 0, 2 or 3.
constexpr std::int32_t SUB_STOCK_SNAPSHOT = 0;
constexpr std::int32_t SUB_INDEX_SNAPSHOT = 1;
constexpr std::int32_t SUB_OPTION_INDICATOR = 8;
constexpr std::int32_t SUB_LEVEL2_SNAPSHOT = 13;

// Clearing the whole field first leaves no stale bytes after a short code. At most 15 characters
// are copied, so the last byte stays a terminator.
void copyCode(char (&out)[16], const std::string& code)
{
    std::memset(out, 0, sizeof(out));
    std::strncpy(out, code.c_str(), sizeof(out) - 1);
}

// For records with unsigned prices. Zero and negative values become 0, since a plain cast would
// turn -1 into 4294967295. Positive values are expected to fit 32 bits.
std::uint32_t price(std::int64_t value)
{
    return value > 0 ? static_cast<std::uint32_t>(value) : 0u;
}

// The trading-phase character a stock snapshot carries for the trading modules: 'O' in the
// opening call auction, 'S' for a suspended instrument, else the market's phase ('P' after
// the auction, 'T' trading, 'B' midday break, 'E' closed).
std::int32_t phaseCharacter(const sim::Snapshot& s)
{
    // Suspension is tested before the auction, so an instrument suspended during the opening
    // auction carries 'S' and not 'O'.
    if (s.status == sim::kStatusSuspended)
        return 'S';
    if (s.phase == sim::kPhaseAuction)
        return 'O';
    return s.phase;
}

// Copies the raw bytes of the record, so the record type must be trivially copyable. Nothing is
// put between records, which lets a reader step through them by the record size alone.
template <class Record>
void append(std::vector<char>& records, const Record& record)
{
    const char* p = reinterpret_cast<const char*>(&record);
    records.insert(records.end(), p, p + sizeof(Record));
}

// Encoders of the sim's snapshots into one record type; Fill writes one record.
template <class Record>
class SnapshotEncoder : public KindedPushEncoder
{
public:
    // A derived encoder supplies only its API kind. The record size comes from the template
    // argument, so the announced size cannot drift from what encode appends.
    explicit SnapshotEncoder(std::int32_t apiKind)
        : KindedPushEncoder({apiKind, 0, sim::DataKind::Snapshot, sizeof(Record)})
    {
    }
    // The loop is shared and fill supplies the differences. Each record is zeroed before it is
    // filled, so fields without a source in the simulation, and padding bytes, go out as 0. The
    // result is the number of records appended; bytes already in the buffer are kept.
    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        int count = 0;
        for (const sim::Snapshot& s : batch.snapshots) {
            Record record;
            std::memset(&record, 0, sizeof(record));
            fill(s, record);
            append(records, record);
            ++count;
        }
        return count;
    }

protected:
    // Receives a zeroed record, so an implementation sets only the fields it has values for.
    virtual void fill(const sim::Snapshot& s, Record& record) const = 0;
};

class StockSnapshotEncoder : public SnapshotEncoder<ApiStockSnapshotRecord>
{
public:
    StockSnapshotEncoder() : SnapshotEncoder(9) {}

protected:
    void fill(const sim::Snapshot& s, ApiStockSnapshotRecord& r) const override
    {
        r.market = s.market;
        copyCode(r.code, s.code);
        r.date = s.date;
        r.time = s.time;
        // This record carries the derived phase character, whereas the Level2 record below carries
        // the instrument's status unchanged.
        r.status = phaseCharacter(s);
        r.preClose = price(s.prevClose);
        r.open = price(s.open);
        r.high = price(s.high);
        r.low = price(s.low);
        r.last = price(s.last);
        // Asks and bids are filled level by level under the same index, so index 0 of each side
        // belongs together. A level with a price of zero or less shows price 0, but its volume is
        // still copied.
        for (int i = 0; i < 10; ++i) {
            r.askPrice[i] = price(s.askPrice[i]);
            r.askVolume[i] = s.askVolume[i];
            r.bidPrice[i] = price(s.bidPrice[i]);
            r.bidVolume[i] = s.bidVolume[i];
        }
        r.tradeCount = static_cast<std::uint32_t>(s.tradeCount);
        r.totalVolume = s.volume;
        r.turnover = s.amount;
        // An ETF's IOPV lands at byte 384 of the market-data library's snapshot, the previous
        // day's at 388.
        r.extra1[6] = static_cast<std::int32_t>(s.iopv);
        r.extra1[7] = static_cast<std::int32_t>(s.prevIopv);
        r.limitUp = price(s.limitUp);
        r.limitDown = price(s.limitDown);
    }
};

// Fills the identity, the time, the status and ten levels of the book. Daily prices and totals are
// not carried over here; a receiver gets those from the stock snapshot.
class Level2SnapshotEncoder : public SnapshotEncoder<ApiLevel2SnapshotRecord>
{
public:
    Level2SnapshotEncoder() : SnapshotEncoder(27) {}

protected:
    void fill(const sim::Snapshot& s, ApiLevel2SnapshotRecord& r) const override
    {
        r.market = s.market;
        copyCode(r.code, s.code);
        r.date = s.date;
        r.time = s.time;
        r.status = s.status;
        for (int i = 0; i < 10; ++i) {
            r.askPrice[i] = price(s.askPrice[i]);
            r.askVolume[i] = s.askVolume[i];
            r.bidPrice[i] = price(s.bidPrice[i]);
            r.bidVolume[i] = s.bidVolume[i];
        }
    }
};

// An index has no order book to report, so only the day's prices, volume and turnover are filled.
class IndexSnapshotEncoder : public SnapshotEncoder<ApiIndexSnapshotRecord>
{
public:
    IndexSnapshotEncoder() : SnapshotEncoder(10) {}

protected:
    void fill(const sim::Snapshot& s, ApiIndexSnapshotRecord& r) const override
    {
        r.market = s.market;
        copyCode(r.code, s.code);
        r.date = s.date;
        r.time = s.time;
        r.preClose = price(s.prevClose);
        r.open = price(s.open);
        r.high = price(s.high);
        r.low = price(s.low);
        r.last = price(s.last);
        r.volume = s.volume;
        r.turnover = s.amount;
    }
};

// Uses API kind 9 like the stock and option snapshots, though the three record types differ. The
// kind alone therefore does not tell a reader which layout it has; the market type is needed too.
class HKStockSnapshotEncoder : public SnapshotEncoder<ApiHKStockSnapshotRecord>
{
public:
    HKStockSnapshotEncoder() : SnapshotEncoder(9) {}

protected:
    void fill(const sim::Snapshot& s, ApiHKStockSnapshotRecord& r) const override
    {
        r.market = s.market;
        copyCode(r.code, s.code);
        r.date = s.date;
        r.time = s.time;
        // Phase and status travel in two separate fields here, so a suspension does not hide the
        // market's phase as it does in the stock record.
        r.figure28 = s.phase;
        r.preClose = price(s.prevClose);
        // The simulation has no separate nominal price; the last price stands for it.
        r.nominal = price(s.last);
        r.open = price(s.open);
        r.high = price(s.high);
        r.low = price(s.low);
        r.last = price(s.last);
        r.totalVolume = s.volume;
        r.turnover = s.amount;
        for (int i = 0; i < 10; ++i) {
            r.askPrice[i] = price(s.askPrice[i]);
            r.askVolume[i] = s.askVolume[i];
            // Unlike the stock record, this one also carries the number of orders at each level.
            r.askOrders[i] = static_cast<std::uint32_t>(s.askOrders[i]);
            r.bidPrice[i] = price(s.bidPrice[i]);
            r.bidVolume[i] = s.bidVolume[i];
            r.bidOrders[i] = static_cast<std::uint32_t>(s.bidOrders[i]);
        }
        r.lastVolume = static_cast<std::uint32_t>(s.lastVolume);
        r.figure476 = s.status;
    }
};

// Prices in this record are signed and are cast directly instead of going through price(), so a
// negative value stays negative rather than becoming 0.
class OptionSnapshotEncoder : public SnapshotEncoder<ApiOptionSnapshotRecord>
{
public:
    OptionSnapshotEncoder() : SnapshotEncoder(9) {}

protected:
    void fill(const sim::Snapshot& s, ApiOptionSnapshotRecord& r) const override
    {
        r.market = s.market;
        copyCode(r.code, s.code);
        r.date = s.date;
        r.time = s.time;
        r.openInterest = s.openInterest;
        r.totalVolume = s.volume;
        r.turnover = s.amount;
        r.prevSettle = static_cast<std::int32_t>(s.prevSettle);
        r.open = static_cast<std::int32_t>(s.open);
        r.refPrice = static_cast<std::int32_t>(s.refPrice);
        r.high = static_cast<std::int32_t>(s.high);
        r.low = static_cast<std::int32_t>(s.low);
        r.last = static_cast<std::int32_t>(s.last);
        // The option record takes five levels a side, not the ten of the stock kinds.
        for (int i = 0; i < 5; ++i) {
            r.bidPrice[i] = static_cast<std::int32_t>(s.bidPrice[i]);
            r.bidVolume[i] = s.bidVolume[i];
            r.askPrice[i] = static_cast<std::int32_t>(s.askPrice[i]);
            r.askVolume[i] = s.askVolume[i];
        }
        r.settle = static_cast<std::int32_t>(s.settle);
        // Phase character, then three flags ('0': none); the field has no terminator.
        r.phase[0] = s.phase;
        r.phase[1] = '0';
        // Suspension is flagged in the third character while the first keeps the market phase: a
        // suspended option in phase 'T' gives the four characters T010.
        r.phase[2] = s.status == sim::kStatusSuspended ? '1' : '0';
        r.phase[3] = '0';
        // The difference is taken only when both prices exist. With a previous close of 1200 and a
        // last price of 1150 it is -50; before the first trade, with last still 0, it is 0 instead
        // of -1200.
        r.priceDiff = static_cast<std::int32_t>(s.prevClose > 0 && s.last > 0 ? s.last - s.prevClose : 0);
        r.tradeCount = s.tradeCount;
        r.prevClose = static_cast<std::int32_t>(s.prevClose);
        r.limitUp = static_cast<std::int32_t>(s.limitUp);
        r.limitDown = static_cast<std::int32_t>(s.limitDown);
    }
};

// Reads the batch's indicators instead of its snapshots, so it has its own loop, with the same
// zeroing and appending as the snapshot encoders.
class OptionIndicatorEncoder : public KindedPushEncoder
{
public:
    OptionIndicatorEncoder()
        : KindedPushEncoder({2, 2, sim::DataKind::OptionIndicator, sizeof(ApiOptionIndicatorRecord)})
    {
    }
    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        for (const sim::OptionIndicator& x : batch.indicators) {
            ApiOptionIndicatorRecord r;
            std::memset(&r, 0, sizeof(r));
            r.market = x.market;
            copyCode(r.code, x.code);
            r.time = x.time;
            r.delta = x.delta;
            r.gamma = x.gamma;
            r.vega = x.vega;
            r.theta = x.theta;
            r.rho = x.rho;
            r.riskFreeRate = x.riskFreeRate;
            r.underlyingVolatility = x.underlyingVolatility;
            r.impliedVolatility = x.impliedVolatility;
            r.theoreticalPrice = x.theoreticalPrice;
            r.premiumRate = x.premiumRate;
            r.intrinsicValue = x.intrinsicValue;
            r.timeValue = x.timeValue;
            r.exerciseValue = x.exerciseValue;
            append(records, r);
        }
        // No indicator is skipped, so the size of the input equals the number of records appended;
        // a filter added to the loop would need a counter of its own.
        return static_cast<int>(batch.indicators.size());
    }
};

// Initialising this constant is what registers the encoders, as a side effect during static
// initialisation; nothing needs to read its value. The chain stops at the first registration that
// returns false, leaving the later ones unregistered. Each pair of market type and sub data type
// appears once, and a new encoder needs its own line here to be found.
const bool registered = registerPushEncoder(MARKET_TYPE_STOCK, SUB_STOCK_SNAPSHOT, std::make_unique<StockSnapshotEncoder>())
    && registerPushEncoder(MARKET_TYPE_STOCK, SUB_LEVEL2_SNAPSHOT, std::make_unique<Level2SnapshotEncoder>())
    && registerPushEncoder(MARKET_TYPE_STOCK, SUB_INDEX_SNAPSHOT, std::make_unique<IndexSnapshotEncoder>())
    && registerPushEncoder(MARKET_TYPE_HKSTOCK, SUB_STOCK_SNAPSHOT, std::make_unique<HKStockSnapshotEncoder>())
    && registerPushEncoder(MARKET_TYPE_OPTION, SUB_STOCK_SNAPSHOT, std::make_unique<OptionSnapshotEncoder>())
    && registerPushEncoder(MARKET_TYPE_OPTION, SUB_OPTION_INDICATOR, std::make_unique<OptionIndicatorEncoder>());

} // namespace
} // namespace quotewire
