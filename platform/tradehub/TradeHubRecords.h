#pragma once

#include <cstddef>
#include <cstdint>

// Records of the business core: the trading account record that every trade request and
// answer carries, and the login requests and answers of the trading back end. Packed,
// little-endian; texts are NUL-terminated in the encoding their comment names.

// Function ids of the logins.
constexpr int TRADE_FUNC_LOGIN = 110100;            // normal, credit and option accounts
constexpr int TRADE_FUNC_FUTURES_LOGIN = 130100;
constexpr int TRADE_FUNC_SERVICE_LOGIN = 140830;    // the same account again, for service A
constexpr int TRADE_FUNC_STRATEGY_LOGIN = 140930;   // the same account, to the strategy server

// Sections of a login answer (GetTradeResponse's part number).
constexpr int LOGIN_PART_ACCOUNT = 0;    // CTZTradeAccount; ServiceLoginAnswer for 1408xx/1409xx
constexpr int LOGIN_PART_BRANCH = 1;     // LoginBranchAnswer
constexpr int LOGIN_PART_ROUTE = 2;      // LoginRouteAnswer

// loginStep of a login request.
constexpr char LOGIN_STEP_LOGIN = '0';
constexpr char LOGIN_STEP_REMEMBERED = '2';  // login with a remembered verification kind
constexpr char LOGIN_STEP_ROUTE_PROBE = '3'; // asks only for the account's back-end subsystem

// Account-kind flag of a login request, by the account type of the trade server.
constexpr std::int64_t ACCOUNT_KIND_NORMAL = 0x1001;
constexpr std::int64_t ACCOUNT_KIND_CREDIT = 0x1002;
constexpr std::int64_t ACCOUNT_KIND_OPTION = 0x1004;
constexpr std::int64_t ACCOUNT_KIND_FUTURES = 0x1008;

#pragma pack(push, 1)

// A trading account as the back end logged it in (220 bytes).
struct CTZTradeAccount
{
    char         branchNo[8];      // branch number, GBK
    char         account[16];      // the account text the user typed (client number), GBK
    char         fundAccount[16];  // fund account, GBK
    std::int32_t accountType;      // 10111 .. 10114
    char         clientName[64];   // GBK
    char         reserved108[108];
    std::int32_t accountNo;        // the account's number (decimal text in the per-account file names)
};

// Login of a normal, credit or option account (function 110100).
struct TradeLoginRecord
{
    char         loginStep;        // LOGIN_STEP_...
    std::int32_t verifyKind;       // 48 by default, 1 or 2 from a remembered account
    char         reserved5[8];
    char         account[39];      // UTF-8, at most 38 bytes
    char         password[32];     // UTF-8, at most 31 bytes
    char         reserved84[68];
    std::int64_t accountKind;      // ACCOUNT_KIND_...
    char         reserved160[32770];
    char         clientInfo[32768];// UTF-8 client digest, at most 32767 bytes
};

// Login of a futures account (function 130100).
struct FuturesLoginRecord
{
    char         loginStep;
    std::int32_t verifyKind;
    char         reserved5[8];
    char         account[39];
    char         password[32];
    std::int64_t accountKind;
    char         clientInfo[32768];
};

// Login of a logged-in account to a service (functions 140830 and 140930).
struct ServiceLoginRecord
{
    char reserved0[8];
    char account[16];              // UTF-8, the first 16 bytes of the trade login's account
    char account2[16];             // the same again
    char password[32];             // UTF-8
    char reserved72[64];
    char version[8];               // "7"
};

// Section 1 of a login answer: the branch and the fund account.
struct LoginBranchAnswer
{
    char branchNo[8];              // GBK, at most 7 bytes
    char reserved8[16];
    char fundAccount[16];          // GBK, at most 15 bytes
    char reserved40[24];
};

// Section 2 of a login answer: the back-end subsystem that keeps the account.
struct LoginRouteAnswer
{
    char fundAccount[16];
    char reserved16[20];
    char subsystem[12];            // subsystem code, "ZA1", "Z21", ...
};

// Section 0 of a service login answer.
struct ServiceLoginAnswer
{
    char account[16];
    char reserved16[16];
    char accepted;                 // 0: refused
    char refusal[512];             // GBK refusal text
};

#pragma pack(pop)

static_assert(sizeof(CTZTradeAccount) == 220);
static_assert(offsetof(CTZTradeAccount, account) == 8);
static_assert(offsetof(CTZTradeAccount, fundAccount) == 24);
static_assert(offsetof(CTZTradeAccount, accountNo) == 216);

static_assert(sizeof(TradeLoginRecord) == 65698);
static_assert(offsetof(TradeLoginRecord, verifyKind) == 1);
static_assert(offsetof(TradeLoginRecord, account) == 13);
static_assert(offsetof(TradeLoginRecord, password) == 52);
static_assert(offsetof(TradeLoginRecord, accountKind) == 152);
static_assert(offsetof(TradeLoginRecord, clientInfo) == 32930);

static_assert(sizeof(FuturesLoginRecord) == 32860);
static_assert(offsetof(FuturesLoginRecord, account) == 13);
static_assert(offsetof(FuturesLoginRecord, password) == 52);
static_assert(offsetof(FuturesLoginRecord, accountKind) == 84);
static_assert(offsetof(FuturesLoginRecord, clientInfo) == 92);

static_assert(sizeof(ServiceLoginRecord) == 144);
static_assert(offsetof(ServiceLoginRecord, account) == 8);
static_assert(offsetof(ServiceLoginRecord, account2) == 24);
static_assert(offsetof(ServiceLoginRecord, password) == 40);
static_assert(offsetof(ServiceLoginRecord, version) == 136);

static_assert(offsetof(LoginBranchAnswer, fundAccount) == 24);
static_assert(offsetof(LoginRouteAnswer, subsystem) == 36);
static_assert(offsetof(ServiceLoginAnswer, accepted) == 32);
static_assert(offsetof(ServiceLoginAnswer, refusal) == 33);
