#pragma once

#include <cstdint>
#include <string>

// Numbers and small types shared by every record of the simulated exchange and broker.
// Markets are numbered as TZ_ENUM_MARKET: 0 Shenzhen, 1 Shanghai, 2 CFFEX, 3 SHFE,
// 4 CZCE, 5 DCE, 6 Shanghai options, 7 Shenzhen options, 8 Hong Kong.
// Prices are integers in 1/10000 of the currency unit (yuan, HKD for market 8), volumes
// are shares (contracts for futures and options), amounts are doubles in the currency.
// Texts (names, refusal texts) are UTF-8; the platform layers convert them to GBK.
namespace sim {

constexpr int kMarketShenzhen = 0;
constexpr int kMarketShanghai = 1;
constexpr int kMarketCffex = 2;
constexpr int kMarketShfe = 3;
constexpr int kMarketCzce = 4;
constexpr int kMarketDce = 5;
constexpr int kMarketShOption = 6;
constexpr int kMarketSzOption = 7;
constexpr int kMarketHongKong = 8;
constexpr int kMarketCount = 9;

constexpr std::int64_t kPriceScale = 10000;   // 1 yuan = 10000

using LinkId = std::uint64_t;        // 0 = none
using SessionId = std::uint64_t;     // a logged-in trading session; 0 = none
using SubscriberId = std::uint64_t;  // a market-data or trade-push subscriber; 0 = none
using RequestId = std::uint64_t;     // a broker request, given back in its answer

enum class InstrumentKind {
    Stock,      // Shenzhen and Shanghai A shares
    Index,
    Etf,
    Bond,       // convertible bonds
    Future,
    Option,
    HkStock,
};

// Security kind as the code table carries it (int at byte 76 of MarketCodeItem).
// 0-15 are not tradable (indices); 21 marks STAR; high nibble 3 or 4 marks funds and bonds,
// whose quantities are not rounded to 100.
constexpr int kSecIndex = 1;
constexpr int kSecMainBoard = 16;    // 600/601/603/605/000/001/002/003
constexpr int kSecChiNext = 20;      // 300/301
constexpr int kSecStar = 21;         // 688
constexpr int kSecNewIssue = 17;     // a new issue's subscription code (787xxx, 301xxx ...)
constexpr int kSecEtf = 0x30;        // 48
constexpr int kSecConvertible = 0x40;// 64
constexpr int kSecFuture = 0x60;
constexpr int kSecOption = 0x70;
constexpr int kSecHkStock = 0x80;

// Data kinds a market-data subscriber asks for.
enum class DataKind {
    Snapshot,         // Snapshot of every instrument kind (ten-level book for stocks and funds)
    Tick,             // Tick
    Trade,            // TradeRecord, trade by trade
    Order,            // OrderRecord, order by order
    OrderQueue,       // OrderQueue of the best bid and ask
    MinuteBar,        // MinuteBar, the bar of the current minute whenever it changed
    OptionIndicator,  // OptionIndicator
};

// A code with its market; the key of every per-instrument table.
struct CodeRef
{
    std::string code;
    int market = -1;

    bool operator<(const CodeRef& o) const { return market != o.market ? market < o.market : code < o.code; }
    bool operator==(const CodeRef& o) const { return market == o.market && code == o.code; }
};

// The terminal's code key: the code immediately followed by the decimal market number.
inline std::string codeKey(const std::string& code, int market)
{
    return code + std::to_string(market);
}

// Trading phase of a market at a time of day, as the phase character of a snapshot.
constexpr char kPhaseClosed = 'E';     // before the open and after the close
constexpr char kPhaseAuction = 'C';    // opening call auction 9:15-9:25 (orders rest, no trades)
constexpr char kPhasePreOpen = 'P';    // 9:25-9:30 after the auction (orders rest, no trades)
constexpr char kPhaseTrading = 'T';    // continuous trading
constexpr char kPhaseBreak = 'B';      // midday break

// Trading status of an instrument (Snapshot::status).
constexpr int kStatusNormal = 0;
constexpr int kStatusLimitUp = 1;
constexpr int kStatusLimitDown = 2;
constexpr int kStatusSuspended = 3;

} // namespace sim
