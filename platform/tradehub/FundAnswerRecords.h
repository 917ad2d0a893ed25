/*
 * Maps raw fund answers onto four packed structs, so that amounts are read as doubles at fixed
 * byte positions. The reserved arrays hold the gaps and carry their own offset in their name; the
 * asserts at the end stop the build when an edit moves an asserted field or changes a record's
 * size.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// Fund answers of the four account types (functions 110301, 120302, 130301, 140301): blocks
// of packed records, one per currency; the currency byte at 40 is '0' for renminbi. Only the
// fields the terminal reads are named.

constexpr int TRADE_FUNC_STOCK_FUNDS = 110301;
constexpr int TRADE_FUNC_CREDIT_FUNDS = 120302;
constexpr int TRADE_FUNC_FUTURES_FUNDS = 130301;
constexpr int TRADE_FUNC_OPTION_FUNDS = 140301;

#pragma pack(push, 1)

// The 51 reserved bytes after the currency put available at 40 + 1 + 51 = 92.
struct CTZStockAnsFun0301
{
    char   reserved0[40];
    char   currency;          // '0' CNY, '1' USD, '2' HKD
    char   reserved41[51];
    double available;         // 可用资金
    double withdrawable;      // 可取资金
    char   reserved108[8];
    double marketValue;       // 市值
    char   reserved124[8];
    double totalAssets;       // 总资产
    char   reserved140[16];
};

// Here available follows the currency byte directly, at 41. Without the packing it would be
// aligned to 48, and the doubles after it would move too. Read such fields by value: a plain
// double pointer assumes alignment.
struct CTZCreditAnsFun0302
{
    char   reserved0[40];
    char   currency;
    double available;
    double withdrawable;
    char   reserved57[8];
    double marketValue;
    char   reserved73[8];
    double totalAssets;
    char   reserved89[280];
};

struct CTZFutureAnsFun0301
{
    char   reserved0[40];
    char   currency;
    char   reserved41;
    double availableMargin;   // 可用保证金
    char   reserved50[32];
    double equity;            // 当前权益
    char   reserved90[16];
    double closeProfit;       // 平仓盈亏
    char   reserved114[40];
};

// Close to the futures record but not interchangeable with it: equity is at 82 in both, while 42
// holds the used margin here and the available margin there, and 106 the available funds here and
// the close profit there.
struct CTZOptionAnsFun0301
{
    char   reserved0[40];
    char   currency;
    char   reserved41;
    double usedMargin;        // 已占用保证金及冻结金额
    char   reserved50[16];
    double positionValue;     // 期权持仓市值
    char   reserved74[8];
    double equity;            // 动态市值权益
    char   reserved90[16];
    double available;         // 可用资金
    char   reserved114[8];
    double riskRatio;         // 风险度, a ratio
    char   reserved130[16];
};

#pragma pack(pop)

// The size is also the step between records: in an array of these the second starts at byte 156.
static_assert(sizeof(CTZStockAnsFun0301) == 156);
static_assert(offsetof(CTZStockAnsFun0301, currency) == 40);
static_assert(offsetof(CTZStockAnsFun0301, available) == 92);
static_assert(offsetof(CTZStockAnsFun0301, withdrawable) == 100);
static_assert(offsetof(CTZStockAnsFun0301, marketValue) == 116);
static_assert(offsetof(CTZStockAnsFun0301, totalAssets) == 132);

static_assert(sizeof(CTZCreditAnsFun0302) == 369);
static_assert(offsetof(CTZCreditAnsFun0302, available) == 41);
static_assert(offsetof(CTZCreditAnsFun0302, withdrawable) == 49);
static_assert(offsetof(CTZCreditAnsFun0302, marketValue) == 65);
static_assert(offsetof(CTZCreditAnsFun0302, totalAssets) == 81);

static_assert(sizeof(CTZFutureAnsFun0301) == 154);
static_assert(offsetof(CTZFutureAnsFun0301, availableMargin) == 42);
static_assert(offsetof(CTZFutureAnsFun0301, equity) == 82);
static_assert(offsetof(CTZFutureAnsFun0301, closeProfit) == 106);

// Last field at 122, plus 8 bytes and 16 reserved, gives 146.
static_assert(sizeof(CTZOptionAnsFun0301) == 146);
static_assert(offsetof(CTZOptionAnsFun0301, usedMargin) == 42);
static_assert(offsetof(CTZOptionAnsFun0301, positionValue) == 66);
static_assert(offsetof(CTZOptionAnsFun0301, equity) == 82);
static_assert(offsetof(CTZOptionAnsFun0301, available) == 106);
static_assert(offsetof(CTZOptionAnsFun0301, riskRatio) == 122);
