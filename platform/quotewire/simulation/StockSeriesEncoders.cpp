// Push encoders of the stock server's ticks (sub data type 4), index ticks (5), trade-by-trade
// (6) and order-by-order data (9), stock and index minutes (2 and 3), and of the option and
// Hong Kong servers' ticks and minutes. The tick, order and minute encoders also make the
// records of the history requests.

#include "platform/quotewire/MDApiStockSeries.h"
#include "platform/quotewire/simulation/PushEncoder.h"
#include "platform/simexchange/SimExchange.h"

#include <cstring>
#include <memory>
#include <string>

namespace quotewire {
namespace {

// Market type is the first half of the key in the registrations at the end of the file, the sub
// data type the second. Stock and option both register MDAPI_SUBDATA_TICK and
// MDAPI_SUBDATA_MINUTE, so only this half tells their encoders apart.
constexpr std::int32_t MARKET_TYPE_STOCK = 0;
constexpr std::int32_t MARKET_TYPE_OPTION = 2;
constexpr std::int32_t MARKET_TYPE_HKSTOCK = 3;

// Cuts text to N - 1 characters: with N = 8, a ten-character code keeps its first seven. strncpy
// never writes the last byte, so the terminator comes from the memset.
template <std::size_t N>
void copyText(char (&out)[N], const std::string& text)
{
    std::memset(out, 0, N);
    std::strncpy(out, text.c_str(), N - 1);
}

// Narrows without a range check, so the value has to fit in 32 bits. The sign is kept, which the
// change field of the stock minutes relies on.
std::int32_t price(std::int64_t value)
{
    return static_cast<std::int32_t>(value);
}

// Negative prices become 0 instead of wrapping: -5 cast directly would go out as 4294967291.
std::uint32_t unsignedPrice(std::int64_t value)
{
    return value > 0 ? static_cast<std::uint32_t>(value) : 0u;
}

// Copies the record's raw bytes, so Record must be trivially copyable. Records lie back to back
// without separators; a reader finds the next one by the record size that the encoder's
// constructor declares.
template <class Record>
void append(std::vector<char>& records, const Record& record)
{
    const char* p = reinterpret_cast<const char*>(&record);
    records.insert(records.end(), p, p + sizeof(Record));
}

// The zeroed record of a code with its market, code, date and time.
template <class Record>
Record recordOf(const std::string& code, int market, int date, int time)
{
    // The memset also clears padding bytes, which append copies out with the rest. It has to come
    // before the assignments, and any field an encoder leaves alone goes out as 0.
    Record r;
    std::memset(&r, 0, sizeof(r));
    r.market = market;
    copyText(r.code, code);
    r.date = date;
    r.time = time;
    return r;
}

class StockTickEncoder : public KindedPushEncoder
{
public:
    // The braces hold the API kind, the sub-kind, the exchange data kind to subscribe to and the
    // record size. The size must be that of the type encode appends, since it is sent as the
    // stride of the data block.
    StockTickEncoder() : KindedPushEncoder({3, 1, sim::DataKind::Tick, sizeof(MDAPI_StockTick)}) {}

    // Adds to records without clearing it and returns the number of ticks, so a caller that starts
    // with an empty buffer gets count times record size bytes. An empty batch returns 0, on which
    // pushBatch sends nothing.
    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        for (const sim::Tick& t : batch.ticks) {
            auto r = recordOf<MDAPI_StockTick>(t.code, t.market, t.date, t.time);
            r.price = unsignedPrice(t.price);
            r.volume = t.volume;
            r.riseFlag = t.riseFlag;
            r.tickFlag = t.tickFlag;
            r.tradeSide = t.side;
            r.tickIndex = static_cast<std::int32_t>(t.index);
            r.innerVolume = t.innerVolume;
            r.outerVolume = t.outerVolume;
            append(records, r);
        }
        return static_cast<int>(batch.ticks.size());
    }
};

// Reads the same exchange ticks as StockTickEncoder but passes on just the total turnover and
// volume, under API kind 4 instead of 3. The tick's own price and volume are not copied.
class IndexTickEncoder : public KindedPushEncoder
{
public:
    IndexTickEncoder() : KindedPushEncoder({4, 1, sim::DataKind::Tick, sizeof(MDAPI_IndexTick)}) {}

    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        for (const sim::Tick& t : batch.ticks) {
            auto r = recordOf<MDAPI_IndexTick>(t.code, t.market, t.date, t.time);
            r.totalTurnover = t.totalAmount;
            r.totalVolume = t.totalVolume;
            append(records, r);
        }
        return static_cast<int>(batch.ticks.size());
    }
};

// Shares API kind 3 and sub-kind 1 with the stock ticks although the record differs, so a receiver
// cannot tell the layout from these two numbers alone.
class OptionTickEncoder : public KindedPushEncoder
{
public:
    OptionTickEncoder() : KindedPushEncoder({3, 1, sim::DataKind::Tick, sizeof(MDAPI_OptionTick)}) {}

    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        for (const sim::Tick& t : batch.ticks) {
            auto r = recordOf<MDAPI_OptionTick>(t.code, t.market, t.date, t.time);
            r.price = unsignedPrice(t.price);
            r.volume = t.volume;
            r.riseFlag = t.riseFlag;
            r.tickFlag = t.tickFlag;
            // The exchange has one side per tick, and it fills both the direction and the trade
            // side.
            r.priceDirection = t.side;
            r.tradeSide = t.side;
            r.openInterestChange = t.openInterestChange;
            r.openInterest = t.openInterest;
            r.tickIndex = t.index;
            append(records, r);
        }
        return static_cast<int>(batch.ticks.size());
    }
};

class StockTransEncoder : public KindedPushEncoder
{
public:
    // Trades go out with sub-kind 0, unlike ticks and minutes, which use 1.
    StockTransEncoder() : KindedPushEncoder({11, 0, sim::DataKind::Trade, sizeof(MDAPI_StockTrans)}) {}

    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        for (const sim::TradeRecord& t : batch.trades) {
            auto r = recordOf<MDAPI_StockTrans>(t.code, t.market, t.date, t.time);
            r.tradeIndex = static_cast<std::uint32_t>(t.index);
            r.price = unsignedPrice(t.price);
            // The seller's order is the ask and the buyer's the bid; swapping the two would link
            // the trade to the wrong orders in the order-by-order data.
            r.askOrderIndex = static_cast<std::uint32_t>(t.sellOrderIndex);
            r.bidOrderIndex = static_cast<std::uint32_t>(t.buyOrderIndex);
            r.volume = t.volume;
            r.amount = t.amount;
            r.side = t.side;
            r.kind = t.kind;
            // The character '0', not the zero byte that recordOf leaves, so it has to be set
            // explicitly.
            r.functionCode = '0';
            append(records, r);
        }
        return static_cast<int>(batch.trades.size());
    }
};

class StockOrderEncoder : public KindedPushEncoder
{
public:
    // API kind 14 with sub-kind 0. The record's orderIndex is the number that a trade's ask and
    // bid order indexes are matched against.
    StockOrderEncoder() : KindedPushEncoder({14, 0, sim::DataKind::Order, sizeof(MDAPI_StockOrder)}) {}

    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        for (const sim::OrderRecord& o : batch.orders) {
            auto r = recordOf<MDAPI_StockOrder>(o.code, o.market, o.date, o.time);
            r.orderIndex = static_cast<std::uint32_t>(o.index);
            r.price = unsignedPrice(o.price);
            r.volume = static_cast<std::uint32_t>(o.volume);
            // The names cross here: the exchange's type becomes the kind, and its side becomes the
            // code.
            r.orderKind = o.type;
            r.orderCode = o.side;
            append(records, r);
        }
        return static_cast<int>(batch.orders.size());
    }
};

// The minute encoders: API kind 1 (index minutes 2), sub-kind 1, one record per bar.
class MinuteEncoder : public KindedPushEncoder
{
public:
    // Derived classes pass the size of the record they append. Nothing checks the two against each
    // other, and a mismatch would make receivers step through the block at the wrong stride.
    MinuteEncoder(std::int32_t apiKind, std::uint32_t recordSize)
        : KindedPushEncoder({apiKind, 1, sim::DataKind::MinuteBar, recordSize})
    {
    }
};

class StockMinuteEncoder : public MinuteEncoder
{
public:
    StockMinuteEncoder() : MinuteEncoder(1, sizeof(MDAPI_StockMin)) {}

    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        for (const sim::MinuteBar& b : batch.bars) {
            auto r = recordOf<MDAPI_StockMin>(b.code, b.market, b.date, b.time);
            r.prevClose = price(b.prevClose);
            r.open = price(b.open);
            r.high = price(b.high);
            r.low = price(b.low);
            r.latest = price(b.close);
            r.totalVolume = b.totalVolume;
            r.iopv = price(b.iopv);
            r.totalAmount = b.totalAmount;
            r.totalBidVolume = b.bidVolume;
            r.totalAskVolume = b.askVolume;
            // Measured from the previous close, not from the open: a close of 980 after 1000 gives
            // -20, which is why these fields go through price and not unsignedPrice.
            r.change = price(b.close - b.prevClose);
            append(records, r);
        }
        return static_cast<int>(batch.bars.size());
    }
};

// API kind 2 sets index minutes apart from the other minute encoders, which use 1. The record's
// volume and amount carry the bar's total values, the same ones the stock minutes send as
// totalVolume and totalAmount.
class IndexMinuteEncoder : public MinuteEncoder
{
public:
    IndexMinuteEncoder() : MinuteEncoder(2, sizeof(MDAPI_IndexMin)) {}

    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        for (const sim::MinuteBar& b : batch.bars) {
            auto r = recordOf<MDAPI_IndexMin>(b.code, b.market, b.date, b.time);
            r.prevClose = price(b.prevClose);
            r.open = price(b.open);
            r.high = price(b.high);
            r.low = price(b.low);
            r.latest = price(b.close);
            r.volume = b.totalVolume;
            r.amount = b.totalAmount;
            append(records, r);
        }
        return static_cast<int>(batch.bars.size());
    }
};

class OptionMinuteEncoder : public MinuteEncoder
{
public:
    OptionMinuteEncoder() : MinuteEncoder(1, sizeof(MDAPI_OptionMin)) {}

    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        sim::SimExchange& venue = sim::SimExchange::instance();
        sim::Snapshot snapshot;
        // The snapshot is kept while consecutive bars share code and market, so a history of one
        // code needs a single lookup. Bars ordered A, A, B, A cause three.
        for (const sim::MinuteBar& b : batch.bars) {
            // The settlement prices are the snapshot's: a bar carries none.
            if (snapshot.code != b.code || snapshot.market != b.market) {
                // Reset before the lookup, so that the settlement prices of one code cannot be
                // carried over to the next if the lookup fills nothing.
                snapshot = sim::Snapshot();
                venue.snapshot(b.code, b.market, snapshot);
            }
            auto r = recordOf<MDAPI_OptionMin>(b.code, b.market, b.date, b.time);
            r.openInterest = b.openInterest;
            r.totalVolume = b.totalVolume;
            r.amount = b.totalAmount;
            r.preSettle = price(snapshot.prevSettle);
            r.open = price(b.open);
            r.high = price(b.high);
            r.low = price(b.low);
            r.latest = price(b.close);
            r.settle = price(snapshot.settle);
            append(records, r);
        }
        return static_cast<int>(batch.bars.size());
    }
};

// The bar's close goes into a field named close here, where the stock, index and option records
// call it latest.
class HKStockMinuteEncoder : public MinuteEncoder
{
public:
    HKStockMinuteEncoder() : MinuteEncoder(1, sizeof(MDAPI_HKStockMin)) {}

    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        for (const sim::MinuteBar& b : batch.bars) {
            auto r = recordOf<MDAPI_HKStockMin>(b.code, b.market, b.date, b.time);
            r.open = price(b.open);
            r.high = price(b.high);
            r.low = price(b.low);
            r.close = price(b.close);
            r.prevClose = price(b.prevClose);
            r.totalVolume = b.totalVolume;
            r.totalAmount = b.totalAmount;
            append(records, r);
        }
        return static_cast<int>(batch.bars.size());
    }
};

// Runs during static initialization, before any subscription can look an encoder up through normal
// program flow. The && chain stops at the first registration that returns false, leaving the later
// ones out. Subscriptions keep plain pointers to these encoders inside exchange callbacks, so a
// registered encoder has to outlive them. Everything here is in the unnamed namespace, so in a
// static library no outside reference pulls this object file in.
const bool registered =
    registerPushEncoder(MARKET_TYPE_STOCK, MDAPI_SUBDATA_TICK, std::make_unique<StockTickEncoder>())
    && registerPushEncoder(MARKET_TYPE_STOCK, MDAPI_SUBDATA_INDEX_TICK, std::make_unique<IndexTickEncoder>())
    && registerPushEncoder(MARKET_TYPE_STOCK, MDAPI_SUBDATA_STOCK_TRANS, std::make_unique<StockTransEncoder>())
    && registerPushEncoder(MARKET_TYPE_STOCK, MDAPI_SUBDATA_STOCK_ORDER, std::make_unique<StockOrderEncoder>())
    && registerPushEncoder(MARKET_TYPE_STOCK, MDAPI_SUBDATA_MINUTE, std::make_unique<StockMinuteEncoder>())
    && registerPushEncoder(MARKET_TYPE_STOCK, MDAPI_SUBDATA_INDEX_MINUTE, std::make_unique<IndexMinuteEncoder>())
    && registerPushEncoder(MARKET_TYPE_OPTION, MDAPI_SUBDATA_TICK, std::make_unique<OptionTickEncoder>())
    && registerPushEncoder(MARKET_TYPE_OPTION, MDAPI_SUBDATA_MINUTE, std::make_unique<OptionMinuteEncoder>())
    && registerPushEncoder(MARKET_TYPE_HKSTOCK, MDAPI_SUBDATA_MINUTE, std::make_unique<HKStockMinuteEncoder>());

} // namespace
} // namespace quotewire
