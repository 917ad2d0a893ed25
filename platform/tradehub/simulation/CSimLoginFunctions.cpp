/*
 * Serves the login functions by reading a request's fixed-layout record into Credentials, having
 * the simulated exchange check them, and building the answer records in the exchange's callback.
 * tradeLogin either passes a routing probe to routeProbe, which opens no session, or logs in and
 * reports the new session to the trade connection before it replies. serviceLogin uses the login
 * purely as a password check and logs out again. Exchange strings are UTF-8 and are converted to
 * GBK for the answers. Both handlers wipe the password they have read before they return.
 */
#include "platform/tradehub/simulation/CSimLoginFunctions.h"

#include "platform/simexchange/SimExchange.h"
#include "platform/tradehub/TradeHubLog.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/portfoliostore/simulation/CompositionSimulation.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"
#include "platform/win32/CodePage.h"
#include <QString>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

std::string gbk(const char* utf8)
{
    return win32::utf8ToGbk(utf8);
}

// A text field of a request: at most size bytes, up to its NUL.
std::string field(const char* text, std::size_t size)
{
    return std::string(text, strnlen(text, size));
}

// The field is cleared first, so nothing stale goes out after the text, and the last byte always
// stays NUL: an 8-byte field keeps the first 7 bytes of a 10-byte text. The size must be at least
// 1, or size - 1 would wrap around.
void copyText(char* out, std::size_t size, const std::string& text)
{
    std::memset(out, 0, size);
    std::strncpy(out, text.c_str(), size - 1);
}

// The account type of a trade server; 0 when there is none.
int serverAccountType(int serverId)
{
    CTZDCTradeServerAccountInfo* list = nullptr;
    int count = 0;
    int type = 0;
    if (TZ_DCTradeGetServerAccoutInfo(list, count, serverId, nullptr) == 0 && list && count > 0)
        type = list[0].accountType;
    // The type was copied out above, as the list can't be read after this.
    TZ_DCTrade_ReleasePointer(list, true);
    return type;
}

CTZTradeAccount tradeAccountOf(const sim::Account& account)
{
    CTZTradeAccount record;
    // Clears the padding as well as the fields; tradeLogin hands this record on as raw bytes.
    std::memset(&record, 0, sizeof record);
    copyText(record.branchNo, sizeof record.branchNo, win32::utf8ToGbk(account.branch));
    copyText(record.account, sizeof record.account, win32::utf8ToGbk(account.account));
    // The simulation has one number per account, so it serves as both account and fundAccount.
    copyText(record.fundAccount, sizeof record.fundAccount, win32::utf8ToGbk(account.account));
    record.accountType = account.type;
    copyText(record.clientName, sizeof record.clientName, win32::utf8ToGbk(account.clientName));
    // Parsing stops at the first character that isn't a digit: "100012" gives 100012, while "A12"
    // gives 0.
    record.accountNo = static_cast<std::int32_t>(std::strtol(account.account.c_str(), nullptr, 10));
    return record;
}

// The fund account must already be GBK: routeProbe converts it, and loggedInAnswer takes it from a
// converted record.
LoginRouteAnswer routeAnswerOf(const std::string& fundAccount, int accountType)
{
    LoginRouteAnswer route;
    std::memset(&route, 0, sizeof route);
    copyText(route.fundAccount, sizeof route.fundAccount, fundAccount);
    copyText(route.subsystem, sizeof route.subsystem, CSimLoginFunctions::subsystemOf(accountType));
    return route;
}

TradeAnswer loggedInAnswer(const CTZTradeAccount& account)
{
    TradeAnswer answer;
    answer.account = account;
    LoginBranchAnswer branch;
    std::memset(&branch, 0, sizeof branch);
    // The char array becomes a std::string up to its NUL, which copyText in tradeAccountOf
    // guarantees is there.
    copyText(branch.branchNo, sizeof branch.branchNo, account.branchNo);
    copyText(branch.fundAccount, sizeof branch.fundAccount, account.fundAccount);
    answer.addPart(LOGIN_PART_ACCOUNT, account);
    answer.addPart(LOGIN_PART_BRANCH, branch);
    answer.addPart(LOGIN_PART_ROUTE, routeAnswerOf(field(account.fundAccount, sizeof account.fundAccount),
                                                   account.accountType));
    return answer;
}

// A refused password is still a regular answer, with accepted 0 and the reason;
// TradeAnswer::failure is left for requests that got no verdict. The refusal must come in as GBK,
// while the account is converted here.
TradeAnswer serviceAnswer(const std::string& account, bool accepted, const std::string& refusalGbk)
{
    ServiceLoginAnswer record;
    std::memset(&record, 0, sizeof record);
    copyText(record.account, sizeof record.account, win32::utf8ToGbk(account));
    record.accepted = accepted ? 1 : 0;
    copyText(record.refusal, sizeof record.refusal, refusalGbk);
    TradeAnswer answer;
    answer.addPart(LOGIN_PART_ACCOUNT, record);
    return answer;
}

void wipeText(std::string& text)
{
    // Has to precede clear(), which resets the length but may leave the characters in the buffer.
    tradehub::wipe(text.data(), text.size());
    text.clear();
}

} // namespace

void CSimLoginFunctions::registerInto(CTradeFunctionRouter& router)
{
    // The simulated logins go over the simulated broker's links, and the position manager
    // trades on the same broker.
    tradelink::installSimulatedLink();
    portfoliostore::installSimulatedVenue();
    // Both logins share one handler; readTradeLogin picks the record layout from the function id.
    router.registerFunction(TRADE_FUNC_LOGIN, &CSimLoginFunctions::tradeLogin);
    router.registerFunction(TRADE_FUNC_FUTURES_LOGIN, &CSimLoginFunctions::tradeLogin);
    router.registerFunction(TRADE_FUNC_SERVICE_LOGIN, &CSimLoginFunctions::serviceLogin);
    router.registerFunction(TRADE_FUNC_STRATEGY_LOGIN, &CSimLoginFunctions::serviceLogin);
}

std::string CSimLoginFunctions::subsystemOf(int accountType)
{
    // Every type other than credit gets "ZA1"; there is no value for an unknown type.
    return accountType == sim::kAccountCredit ? "Z21" : "ZA1";
}

// Fits any layout that has loginStep, account and password. Without a usable record it returns
// false and leaves out untouched. Field sizes bound the reads, so a text that fills its field
// needs no NUL.
template <typename Record>
bool CSimLoginFunctions::readLoginRecord(const TradeRequest& request, Credentials& out)
{
    const auto* record = request.first<Record>();
    if (!record)
        return false;
    out.step = record->loginStep;
    out.account = field(record->account, sizeof record->account);
    out.password = field(record->password, sizeof record->password);
    return true;
}

bool CSimLoginFunctions::readTradeLogin(const TradeRequest& request, Credentials& out)
{
    // the futures login has a record of its own with the same step, account and password
    if (request.functionId == TRADE_FUNC_FUTURES_LOGIN)
        return readLoginRecord<FuturesLoginRecord>(request, out);
    return readLoginRecord<TradeLoginRecord>(request, out);
}

// Sets no step, which stays at its default: the service logins have no routing probe.
bool CSimLoginFunctions::readServiceLogin(const TradeRequest& request, Credentials& out)
{
    const auto* record = request.first<ServiceLoginRecord>();
    if (!record)
        return false;
    out.account = field(record->account, sizeof record->account);
    out.password = field(record->password, sizeof record->password);
    return true;
}

void CSimLoginFunctions::tradeLogin(const TradeRequest& request, CTradeFunctionRouter::Reply reply)
{
    Credentials credentials;
    if (!readTradeLogin(request, credentials)) {
        tradehub::log(4, "登录请求[%d]的记录长度[%d]不足", request.functionId, request.recordSize);
        reply(TradeAnswer::failure(gbk("登录请求数据错误")));
        return;
    }
    const int serverId = request.serverId;
    const sim::LinkId link = tradelink::linkOf(serverId);
    if (!link) {
        wipeText(credentials.password);
        reply(TradeAnswer::failure(gbk("交易服务器未连接")));
        return;
    }
    // A probe needs just the account, so the password is wiped before the lookup starts.
    if (credentials.step == LOGIN_STEP_ROUTE_PROBE) {
        wipeText(credentials.password);
        routeProbe(serverId, credentials.account, std::move(reply));
        return;
    }
    tradehub::log(2, "交易服务器[%d]发送登录请求, 账号[%s]", serverId, credentials.account.c_str());
    // The trade connection keeps the credentials to log the account in again after a lost
    // link; until the answer they live only here, wiped with the last copy.
    std::shared_ptr<tradelink::LoginCredentials> kept(
        new tradelink::LoginCredentials{credentials.account, credentials.password},
        [](tradelink::LoginCredentials* c) {
            tradelink::wipe(c->password);
            delete c;
        });
    // The callback holds its own share of kept, so the credentials last as long as the exchange
    // holds the callback.
    const sim::RequestId id = sim::SimExchange::instance().login(
        link, serverAccountType(serverId), credentials.account, credentials.password,
        [serverId, reply, kept](const sim::BrokerAnswer& answer) {
            // Nothing is recorded for a refused login; the deleter wipes the kept password when
            // the callback is released.
            if (answer.result != 0) {
                reply(TradeAnswer::failure(win32::utf8ToGbk(answer.text)));
                return;
            }
            const CTZTradeAccount account = tradeAccountOf(answer.account);
            // listed as logged in before the window hears of the answer
            tradelink::setLoggedIn(serverId, answer.session, reinterpret_cast<const char*>(&account), kept.get());
            // Must follow setLoggedIn, which is handed the password through kept. Wiping here
            // avoids waiting until the exchange lets go of the callback.
            tradelink::wipe(kept->password);
            reply(loggedInAnswer(account));
        });
    // Gives up this function's share, leaving the callback's as the last. If the exchange kept no
    // callback, the wiping deleter runs right here.
    kept.reset();
    wipeText(credentials.password);
    if (!id)
        reply(TradeAnswer::failure(gbk("交易服务器未连接")));
}

void CSimLoginFunctions::routeProbe(int serverId, const std::string& account, CTradeFunctionRouter::Reply reply)
{
    sim::SimExchange& exchange = sim::SimExchange::instance();
    const sim::LinkId link = tradelink::linkOf(serverId);
    // The lookup runs inside the delivered callback, with account and reply captured by value
    // because the caller's credentials are gone once tradeLogin returns.
    const bool sent = exchange.deliver(link, [account, reply] {
        for (const sim::Account& known : sim::SimExchange::instance().accounts()) {
            if (known.account != account)
                continue;
            TradeAnswer answer;
            answer.addPart(LOGIN_PART_ROUTE, routeAnswerOf(win32::utf8ToGbk(account), known.type));
            reply(std::move(answer));
            return;
        }
        // Reached only when no account matched, since a match replies and returns; the probe is
        // thus answered once.
        reply(TradeAnswer::failure(win32::utf8ToGbk("账号不存在")));
    });
    if (!sent)
        reply(TradeAnswer::failure(gbk("交易服务器未连接")));
}

// The back end checks the account's password again; the check's session is closed at once,
// the account's trading session stays as it is.
void CSimLoginFunctions::serviceLogin(const TradeRequest& request, CTradeFunctionRouter::Reply reply)
{
    Credentials credentials;
    if (!readServiceLogin(request, credentials)) {
        reply(TradeAnswer::failure(gbk("登录请求数据错误")));
        return;
    }
    const sim::LinkId link = tradelink::linkOf(request.serverId);
    if (!link) {
        wipeText(credentials.password);
        reply(TradeAnswer::failure(gbk("交易服务器未连接")));
        return;
    }
    sim::SimExchange& exchange = sim::SimExchange::instance();
    const std::string account = credentials.account;
    const sim::RequestId id = exchange.login(
        link, serverAccountType(request.serverId), credentials.account, credentials.password,
        [account, reply](const sim::BrokerAnswer& answer) {
            if (answer.result != 0) {
                reply(serviceAnswer(account, false, win32::utf8ToGbk(answer.text)));
                return;
            }
            // The logout's result is ignored and the reply doesn't wait for it. Without the
            // logout, each accepted check would leave a session of its own open.
            sim::SimExchange::instance().logout(answer.session, [](const sim::BrokerAnswer&) {});
            reply(serviceAnswer(account, true, std::string()));
        });
    // The exchange has been given the password by now, and the callback captures the account but
    // not the password.
    wipeText(credentials.password);
    if (!id)
        reply(TradeAnswer::failure(gbk("交易服务器未连接")));
}
