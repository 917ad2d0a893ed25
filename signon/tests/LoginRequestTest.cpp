/*
 * Follows a login from the form's fields to the request that goes out and back from the answer to
 * the form. Some tests replace a trade function with a capturing one, to read the request's bytes
 * at fixed offsets or to choose the answer; others log in against the simulated broker. Time moves
 * only as far as the tests advance it, so time-outs, late answers and lost links can be played
 * through in order. The last tests break the link after a successful login and check the silent
 * new login.
 */
#include "LoginTestSupport.h"

#include "include/WindowMessageIds.h"
#include "platform/panelhub/CPanelRegistry.h"
#include "platform/portfoliostore/PortfolioStore.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/simulation/CSimLoginFunctions.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "signon/Ccommon.h"
#include "signon/CLoginRequest.h"
#include "signon/CRememberedAccounts.h"
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <cstring>

using namespace logintest;

namespace {

// Stands in for the back end of one function: keeps every request's records and answers
// as told (by default with a failure, so that nothing logs in).
class CapturedFunction
{
public:
    // One entry per request, in the order sent; tests that read entry 0 in a loop clear the list
    // first.
    std::vector<std::vector<char>> records;
    // Called with every request after it was recorded. It may keep the reply for later, and when
    // it is empty the request stays unanswered.
    std::function<void(const TradeRequest&, CTradeFunctionRouter::Reply)> answer =
        [](const TradeRequest&, CTradeFunctionRouter::Reply reply) {
            reply(TradeAnswer::failure(gbk("已截获")));
        };

    // The router outlives this object: its functions must not call back into it afterwards,
    // and the tests after this one find the simulated broker's logins again.
    ~CapturedFunction()
    {
        for (int id : m_installed)
            CTradeFunctionRouter::instance().registerFunction(
                id, [](const TradeRequest&, CTradeFunctionRouter::Reply reply) {
                    reply(TradeAnswer::failure(gbk("已截获")));
                });
        // Comes after the loop, because a later registration replaces an earlier one: the other
        // way round the fixed failures would overwrite the broker's logins. Functions the broker
        // does not register keep the failure.
        CSimLoginFunctions::registerInto(CTradeFunctionRouter::instance());
    }

    void install(int functionId)
    {
        m_installed.push_back(functionId);
        CTradeFunctionRouter::instance().registerFunction(
            functionId, [this](const TradeRequest& request, CTradeFunctionRouter::Reply reply) {
                records.push_back(request.records);
                if (answer)
                    answer(request, std::move(reply));
            });
    }

private:
    std::vector<int> m_installed;
};

// Copies byte by byte since the records are packed and a field may start at an odd offset, such as
// the 32-bit value at 1, where a cast pointer would be misaligned. The field must lie inside the
// record, so the size is best asserted before.
template <typename T>
T at(const std::vector<char>& bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Reads up to the first zero byte but not beyond the field, so a field filled to its last byte
// gives all of it instead of running into the next one.
std::string textAt(const std::vector<char>& bytes, std::size_t offset, std::size_t size)
{
    return std::string(bytes.data() + offset, strnlen(bytes.data() + offset, size));
}

class LoginRequestTest : public LoginTest
{
protected:
    // A dialog for the type whose trade server is linked.
    std::unique_ptr<KZ_QLoginDialog> linkedDialog(const char* typeText = "普通账户", int mode = LOGIN_ANY)
    {
        auto dialog = openDialog(mode);
        // Only LOGIN_ANY offers a choice; other modes fix the type and ignore typeText. The choice
        // comes before the wait, so that the link waited for is the one that goes with the chosen
        // type.
        if (mode == LOGIN_ANY)
            chooseType(*dialog, typeText);
        // An expectation and not an assertion, as gtest's ASSERT macros need a function returning
        // void; the dialog is handed back even if the link failed.
        EXPECT_TRUE(waitTradeLinked(*dialog));
        return dialog;
    }

    // As a member of the fixture it outlives the dialogs, which are locals of the test bodies.
    CapturedFunction captured;
};

struct KindCase
{
    const char* type;
    std::int64_t accountKind;
};

} // namespace

TEST_F(LoginRequestTest, TradeLoginRecordCarriesItsFieldsAtTheirOffsets)
{
    // Futures are absent here because they use another function and record, tested separately
    // below.
    const KindCase kinds[] = {{"普通账户", 0x1001}, {"信用账户", 0x1002}, {"期权账户", 0x1004}};
    captured.install(TRADE_FUNC_LOGIN);
    for (const KindCase& kind : kinds) {
        SCOPED_TRACE(kind.type);
        captured.records.clear();
        auto dialog = linkedDialog(kind.type);
        enter(*dialog, "880001", "111111");
        clickLogin(*dialog);
        ASSERT_TRUE(advanceUntil([&] { return !captured.records.empty(); }));
        const std::vector<char>& record = captured.records[0];
        // The size and the offsets fit together: the account's 39 bytes from 13 end at 52, where
        // the password starts, and the digest's 32768 bytes from 32930 end exactly at 65698. A
        // field that grows by one byte shifts everything after it.
        ASSERT_EQ(record.size(), 65698u);
        EXPECT_EQ(record[0], '0');
        EXPECT_EQ(at<std::int32_t>(record, 1), 48);
        EXPECT_EQ(textAt(record, 13, 39), "880001");
        EXPECT_EQ(textAt(record, 52, 32), "111111");
        EXPECT_EQ(at<std::int64_t>(record, 152), kind.accountKind);
        EXPECT_EQ(textAt(record, 32930, 32768), dialog->digest().toStdString());
        EXPECT_EQ(dialog->digest().size(), 32);
        // the failure of the answer shows in the error line and ends the waiting
        ASSERT_TRUE(advanceUntil([&] { return errorLine(*dialog) == QString::fromUtf8("已截获"); }));
        // A timer id of 0 means that the timer is not running.
        EXPECT_EQ(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::Timeout), 0);
        EXPECT_EQ(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::Progress), 0);
        EXPECT_EQ(dialog->loginResult(), -1);
    }
}

TEST_F(LoginRequestTest, FuturesLoginGoesOutAsItsOwnRecord)
{
    captured.install(TRADE_FUNC_FUTURES_LOGIN);
    auto dialog = linkedDialog("期货账户");
    enter(*dialog, "880003", "333333");
    clickLogin(*dialog);
    ASSERT_TRUE(advanceUntil([&] { return !captured.records.empty(); }));
    const std::vector<char>& record = captured.records[0];
    // This record is shorter: the account and password sit where the other record has them, the
    // kind follows at 84, and the digest from 92 with 32768 bytes ends at 32860.
    ASSERT_EQ(record.size(), 32860u);
    EXPECT_EQ(textAt(record, 13, 39), "880003");
    EXPECT_EQ(textAt(record, 52, 32), "333333");
    EXPECT_EQ(at<std::int64_t>(record, 84), 0x1008);
    EXPECT_EQ(textAt(record, 92, 32768), dialog->digest().toStdString());
    EXPECT_TRUE(tradelink::clientInfo(10113).empty());   // set with length 0 before the login
}

struct FieldCase
{
    const char* name;
    QString account;
    QString password;
    const char* error;     // "" when the request goes out
};

TEST_F(LoginRequestTest, FieldsAreCheckedByTheBytesThatGoOut)
{
    // The fields have 39 and 32 bytes including the terminator, so 38 and 31 are the longest that
    // pass. The length counts bytes and not characters: 13 Chinese characters at three UTF-8 bytes
    // each make 39 and are refused, 11 in the password make 33.
    const FieldCase cases[] = {
        {"account of 38 bytes", QString(38, 'a'), "111111", ""},
        {"account of 39 bytes", QString(39, 'a'), "111111", "账户长度应小于39位!"},
        {"13 Chinese characters are 39 bytes", QString(13, QChar(0x6D4B)), "111111", "账户长度应小于39位!"},
        {"empty account", "", "111111", "账户不能为空!"},
        {"password of 31 bytes", "880001", QString(31, '1'), ""},
        {"password of 32 bytes", "880001", QString(32, '1'), "密码长度应小于32位!"},
        {"11 Chinese characters in the password are 33 bytes", "880001", QString(11, QChar(0x5BC6)),
         "密码长度应小于32位!"},
        {"empty password", "880001", "", "密码不能为空!"},
    };
    captured.install(TRADE_FUNC_LOGIN);
    // One dialog serves all the cases: the captured function answers with a failure, so an
    // accepted request does not close it.
    auto dialog = linkedDialog();
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        captured.records.clear();
        enter(*dialog, c.account, c.password);
        clickLogin(*dialog);
        // Gives a request time to arrive, and in the error cases shows that none comes later
        // either.
        advance(100);
        if (*c.error) {
            EXPECT_EQ(errorLine(*dialog), QString::fromUtf8(c.error));
            EXPECT_TRUE(captured.records.empty());
            EXPECT_EQ(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::Timeout), 0);
        } else {
            ASSERT_EQ(captured.records.size(), 1u);
            EXPECT_EQ(textAt(captured.records[0], 13, 39), c.account.toStdString());
            EXPECT_EQ(textAt(captured.records[0], 52, 32), c.password.toStdString());
        }
    }
}

TEST_F(LoginRequestTest, NothingGoesOutWhileTheTradeServerIsNotLinked)
{
    captured.install(TRADE_FUNC_LOGIN);
    auto dialog = openDialog(LOGIN_ANY);   // connecting, not linked yet
    enter(*dialog, "880001", "111111");
    clickLogin(*dialog);
    EXPECT_EQ(errorLine(*dialog), QString::fromUtf8("网络未连接!"));
    advance(50);
    EXPECT_TRUE(captured.records.empty());
    // A refused click must not start the waiting either, or the progress text would soon cover the
    // error.
    EXPECT_EQ(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::Progress), 0);
}

struct DemoCase
{
    const char* type;
    int accountType;
    const char* account;
    const char* password;
};

TEST_F(LoginRequestTest, EachDemoAccountLogsInAgainstTheSimulatedBroker)
{
    const DemoCase demos[] = {
        {"普通账户", 10111, "880001", "111111"},
        {"信用账户", 10112, "880002", "222222"},
        {"期货账户", 10113, "880003", "333333"},
        {"期权账户", 10114, "880004", "444444"},
    };
    for (const DemoCase& demo : demos) {
        SCOPED_TRACE(demo.account);
        restartBackEnd();
        // Without this the list of account types checked below would still contain those of the
        // earlier cases. The record file is left alone on purpose, since its four accounts are
        // counted at the end.
        portfoliostore::clearLoginAccounts();
        auto dialog = linkedDialog(demo.type);
        EXPECT_EQ(dialog->accountTypeInUse(), demo.accountType);
        enter(*dialog, demo.account, demo.password);
        clickLogin(*dialog);
        // The error line is printed on failure, as it usually tells why the login did not finish.
        ASSERT_TRUE(advanceUntil([&] { return dialog->loginResult() == 1; })) << errorLine(*dialog).toStdString();
        EXPECT_TRUE(dialog->isHidden());
        EXPECT_TRUE(loggedIn(demo.accountType, demo.account));
        EXPECT_EQ(portfolioAccountTypes(), std::vector<int>{demo.accountType});
        EXPECT_EQ(CPanelRegistry::Instance().LoginAccount(), demo.account);
        EXPECT_EQ(dialog->password(), demo.password);
    }
    // every new account was remembered, after one question each
    CRememberedAccounts file;
    file.setPath(win32::toGbk(accountFile()));
    ASSERT_EQ(file.load(), 0);
    EXPECT_EQ(file.count(), 4);
    EXPECT_EQ(boxes.texts().size(), 4);
}

TEST_F(LoginRequestTest, WrongPasswordShowsTheBrokersRefusal)
{
    auto dialog = linkedDialog();
    enter(*dialog, "880001", "654321");
    clickLogin(*dialog);
    // Progress and refusal share one label, so the wait passes over both the empty line and the
    // "登录中" texts to reach the final message.
    ASSERT_TRUE(advanceUntil([&] { return !errorLine(*dialog).startsWith(QString::fromUtf8("登录中")) &&
                                          !errorLine(*dialog).isEmpty(); }));
    EXPECT_EQ(errorLine(*dialog), QString::fromUtf8("账号或密码错误"));
    EXPECT_EQ(dialog->loginResult(), -1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::Timeout), 0);
    EXPECT_FALSE(loggedIn(10111, "880001"));
    // The account is remembered only after a successful login; a refused one does not even create
    // the file.
    EXPECT_FALSE(QFile::exists(accountFile()));
}

TEST_F(LoginRequestTest, MaskedAccountIsSentAndRememberedAsTyped)
{
    auto dialog = linkedDialog();
    enter(*dialog, "880001", "111111");
    child<QCheckBox>(*dialog, "CheckBox_hide_account")->click();
    // Confirms that the visible text is only asterisks when the login is clicked, so the account
    // sent must come from what the form kept aside.
    EXPECT_EQ(child<QComboBox>(*dialog, "accountComboBox")->currentText(), "********");
    clickLogin(*dialog);
    ASSERT_TRUE(advanceUntil([&] { return dialog->loginResult() == 1; })) << errorLine(*dialog).toStdString();
    EXPECT_TRUE(loggedIn(10111, "880001"));
    CRememberedAccounts file;
    file.setPath(win32::toGbk(accountFile()));
    ASSERT_EQ(file.load(), 0);
    ASSERT_EQ(file.count(), 1);
    EXPECT_STREQ(file.record(0).account, "880001");
}

TEST_F(LoginRequestTest, OnlyTheAnswerOfTheSentRequestCounts)
{
    CTradeFunctionRouter::Reply pending;
    // Keeps the reply instead of calling it, which leaves the login waiting until the test decides
    // to answer.
    captured.answer = [&pending](const TradeRequest&, CTradeFunctionRouter::Reply reply) { pending = reply; };
    captured.install(TRADE_FUNC_LOGIN);
    auto dialog = linkedDialog();
    enter(*dialog, "880001", "111111");
    clickLogin(*dialog);
    // The request has reached the function by the time the click returns; calling an empty reply
    // further down would throw.
    ASSERT_TRUE(pending);
    // a stray answer: another request's key, then another function
    AnswerHead stray;
    std::memset(&stray, 0, sizeof stray);
    stray.size = 237;
    // The stray answer carries the login's own function id, so its foreign request key is what has
    // to get it turned away.
    stray.id = TRADE_FUNC_LOGIN;
    stray.requestKey = 987654321;
    stray.result = -1;
    std::strcpy(stray.failText, "stray");
    // Only the address of a local variable is posted, so the message has to be processed while
    // stray is still in scope.
    PostMessage(win32::handleOf(dialog.get()), WM_LOGIN_ANSWER, reinterpret_cast<WPARAM>(&stray), 0);
    testkit::processEvents();
    EXPECT_NE(errorLine(*dialog), "stray");
    // A running time-out timer shows that the dialog goes on waiting and did not take the stray
    // answer as its own.
    EXPECT_NE(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::Timeout), 0);
    // the real answer is handled
    pending(TradeAnswer::failure(gbk("真正的应答")));
    ASSERT_TRUE(advanceUntil([&] { return errorLine(*dialog) == QString::fromUtf8("真正的应答"); }));
}

TEST_F(LoginRequestTest, AnswerForAnotherFundAccountIsIgnored)
{
    captured.answer = [](const TradeRequest&, CTradeFunctionRouter::Reply reply) {
        // A successful answer in form, but for fund account 990099 while 880001 was entered. It
        // must neither log in nor count as a failure, since the request's own answer could still
        // follow.
        TradeAnswer answer;
        CTZTradeAccount other;
        std::memset(&other, 0, sizeof other);
        std::strcpy(other.fundAccount, "990099");
        answer.addPart(LOGIN_PART_ACCOUNT, other);
        reply(answer);
    };
    captured.install(TRADE_FUNC_LOGIN);
    auto dialog = linkedDialog();
    enter(*dialog, "880001", "111111");
    clickLogin(*dialog);
    advance(200);
    EXPECT_EQ(dialog->loginResult(), -1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::Timeout), 0);   // still waiting
}

TEST_F(LoginRequestTest, ProgressTimeoutAndALateAnswer)
{
    auto dialog = linkedDialog();
    // Holds the answer back long enough for the timers to be played through before it comes.
    sim::SimExchange::instance().delayNextAnswer(sim::RequestKind::Login, 25000);
    enter(*dialog, "880001", "111111");
    clickLogin(*dialog);
    // The timers are fired by hand, so the test does not wait for real time. Each progress tick
    // adds three dots: three after the first, six after the second.
    tick(*dialog, KZ_QLoginDialog::LoginTimer::Progress);
    EXPECT_EQ(errorLine(*dialog), QString::fromUtf8("登录中..."));
    tick(*dialog, KZ_QLoginDialog::LoginTimer::Progress);
    EXPECT_EQ(errorLine(*dialog), QString::fromUtf8("登录中......"));
    tick(*dialog, KZ_QLoginDialog::LoginTimer::Timeout);
    EXPECT_EQ(errorLine(*dialog), QString::fromUtf8("登录超时,请重新登录!"));
    EXPECT_EQ(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::Progress), 0);
    EXPECT_EQ(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::Timeout), 0);
    // the time-out withdraws nothing: the late answer still logs in
    advance(25200, 50);
    // The advance to 25200 passes the 25000 of the delay, so the answer has arrived although both
    // timers were already stopped.
    EXPECT_EQ(dialog->loginResult(), 1);
}

struct ServiceCase
{
    const char* name;
    const char* account;
    const char* password;
    int result;
    const char* error;
};

TEST_F(LoginRequestTest, StrategyServiceLoginOfALoggedInAccount)
{
    const ServiceCase cases[] = {
        {"accepted", "880001", "111111", 1, ""},
        {"refused by the back end", "880001", "000000", -1, "账号或密码错误"},
        {"account not logged in", "880007", "111111", -1, "该账户尚未登录交易，请先登录交易账户!"},
    };
    for (const ServiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        restartBackEnd();
        // Only 880001 is logged in to trading, which the service login requires; 880007 is
        // therefore turned away with its own message whatever its password.
        markLoggedIn(10111, "880001");
        auto dialog = openDialog(LOGIN_NORMAL_STRATEGY);
        ASSERT_TRUE(waitTradeLinked(*dialog));
        enter(*dialog, c.account, c.password);
        clickLogin(*dialog);
        // Waits for either outcome, because success leaves the error line empty and a failure
        // leaves the result at -1. A wait that runs out is caught by the two checks that follow.
        advanceUntil([&] { return dialog->loginResult() == 1 || !errorLine(*dialog).isEmpty(); });
        EXPECT_EQ(dialog->loginResult(), c.result);
        EXPECT_EQ(errorLine(*dialog), QString::fromUtf8(c.error));
    }
}

TEST_F(LoginRequestTest, ServiceLoginRecordIsBuiltFromTheTradeRecord)
{
    CLoginRequest request;
    request.fill(false, '0', 48, 0x1001, "880001", "111111", "digest");
    const ServiceLoginRecord record = request.serviceRecord();
    const auto* bytes = reinterpret_cast<const char*>(&record);
    // The account is written twice, at 8 and 16 bytes later at 24, and the password follows
    // another 16 bytes on at 40.
    EXPECT_EQ(std::string(bytes + 8, 6), "880001");
    EXPECT_EQ(std::string(bytes + 24, 6), "880001");
    EXPECT_EQ(std::string(bytes + 40, 6), "111111");
    EXPECT_STREQ(bytes + 136, "7");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bytes[i], 0);
    request.wipe();
    // Zero first bytes are enough to make both fields read as empty strings.
    const TradeLoginRecord& wiped = request.tradeRequest();
    EXPECT_EQ(wiped.password[0], 0);
    EXPECT_EQ(wiped.account[0], 0);
}

TEST_F(LoginRequestTest, ClientDigestIsTheProgramWithoutCarriageReturns)
{
    auto dialog = openDialog(LOGIN_ANY);
    QFile program(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    QByteArray bytes = program.readAll();
    // The expected digest is computed here independently, from the running test program itself
    // with each carriage return byte removed. The size is passed along because a binary contains
    // zero bytes that would end a string early.
    bytes.replace('\r', QByteArray());
    EXPECT_EQ(dialog->digest(), QString::fromLatin1(Ccommon().Md5Hex(bytes.constData(), bytes.size())));
    // the digest routine itself
    EXPECT_STREQ(Ccommon().Md5Hex("abc", 3), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_STREQ(Ccommon().Md5Hex("", 0), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(LoginRequestTest, StrategyLoginWithoutAnAnswerBlockFails)
{
    // An empty TradeAnswer reports no failure but has no parts, so the form has to notice the
    // missing block itself instead of taking the answer for a success.
    captured.answer = [](const TradeRequest&, CTradeFunctionRouter::Reply reply) { reply(TradeAnswer()); };
    captured.install(TRADE_FUNC_STRATEGY_LOGIN);
    // Needed to get as far as sending: an account not logged in to trading is refused before any
    // answer matters.
    markLoggedIn(10111, "880001");
    auto dialog = openDialog(LOGIN_NORMAL_STRATEGY);
    ASSERT_TRUE(waitTradeLinked(*dialog));
    enter(*dialog, "880001", "111111");
    clickLogin(*dialog);
    ASSERT_TRUE(advanceUntil([&] { return !errorLine(*dialog).isEmpty(); }));
    EXPECT_EQ(errorLine(*dialog), QString::fromUtf8("登录策略服务失败，未收到登录应答!"));
    EXPECT_EQ(dialog->loginResult(), -1);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(captured.records.size(), 1u);
    EXPECT_EQ(captured.records[0].size(), 144u);
    EXPECT_EQ(textAt(captured.records[0], 8, 16), "880001");
    EXPECT_EQ(textAt(captured.records[0], 40, 32), "111111");
}

TEST_F(LoginRequestTest, LongFailureTextsWrapInTheErrorLine)
{
    struct WrapCase { int bytes; bool wrap; int height; };
    // 52 bytes still fit on one line and 60 do not. The long text comes first, so the next case
    // also shows that wrapping and height are set back for a short one.
    const WrapCase cases[] = {{60, true, 26}, {40, false, 14}, {52, false, 14}};
    std::string text;
    // Refers to the local text, so each case changes the answer just by assigning a new one before
    // the click.
    captured.answer = [&text](const TradeRequest&, CTradeFunctionRouter::Reply reply) {
        reply(TradeAnswer::failure(text));
    };
    captured.install(TRADE_FUNC_LOGIN);
    auto dialog = linkedDialog();
    auto* line = child<QLabel>(*dialog, "labelErrorTip");
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        text = std::string(static_cast<std::size_t>(c.bytes), 'e');
        enter(*dialog, "880001", "111111");
        clickLogin(*dialog);
        ASSERT_TRUE(advanceUntil([&] { return line->text() == QString::fromStdString(text); }));
        EXPECT_EQ(line->wordWrap(), c.wrap);
        EXPECT_EQ(line->maximumHeight(), c.height);
    }
}

namespace {

// An account logged in through the dialog whose link the test breaks and restores.
class LoginAcrossALostLinkTest : public LoginRequestTest
{
protected:
    // The dialog is destroyed on return, so whatever logs in again after a lost link does so
    // without it. The server id is handed back for the tests to find the link and its session.
    int logInNormal()
    {
        auto dialog = linkedDialog();
        enter(*dialog, "880001", "111111");
        clickLogin(*dialog);
        EXPECT_TRUE(advanceUntil([&] { return dialog->loginResult() == 1; })) << errorLine(*dialog).toStdString();
        return dialog->siteChoice().tradeServerId;
    }

    // Drops the link, lets the worker link again, and waits for the new login's answer.
    void loseAndRestoreLink(int server)
    {
        ASSERT_TRUE(sim::SimExchange::instance().dropLink(tradelink::linkOf(server)));
        // The worker tries again only after this interval; the loop below then advances in small
        // steps while processing events, as the new login needs both simulated time and delivered
        // messages.
        advance(tradelink::relinkIntervalMs);
        ASSERT_TRUE(testkit::processEventsUntil([&] {
            advance(5);
            int state = 0;
            return TZ_DCTradeGetServerState(server, state) == 0 && state == TZDCTRADE_STATE_CONNECTED;
        }));
    }
};

} // namespace

TEST_F(LoginAcrossALostLinkTest, AccountIsLoggedInAgainWithoutADialog)
{
    const int server = logInNormal();
    // Taken before the link drops, so that the session afterwards can be told from the old one; a
    // nonzero id alone would not prove a new login.
    const sim::SessionId first = tradelink::sessionOf(server);
    loseAndRestoreLink(server);
    EXPECT_TRUE(loggedIn(10111, "880001"));
    EXPECT_NE(tradelink::sessionOf(server), 0u);
    EXPECT_NE(tradelink::sessionOf(server), first);
    // the type counts as logged in: no dialog for it
    KZ_QLoginDialog again;
    EXPECT_EQ(again.CheckLoginMode(LOGIN_NORMAL), 1);
}

TEST_F(LoginAcrossALostLinkTest, RefusedNewLoginLetsTheDialogLogInAgain)
{
    const int server = logInNormal();
    // Has to be set before the link is lost, so that it hits the automatic login. It applies to
    // one login only, which is why the one through the dialog later succeeds.
    sim::SimExchange::instance().failNextLogin("密码已过期");
    loseAndRestoreLink(server);
    EXPECT_FALSE(loggedIn(10111, "880001"));
    // 0 means that the server has no session, even though its link is up again.
    EXPECT_EQ(tradelink::sessionOf(server), 0u);

    auto dialog = openDialog(LOGIN_NORMAL);   // shown: the type is not logged in any more
    ASSERT_TRUE(waitTradeLinked(*dialog));
    // The dialog picks the server whose link was restored, so its login gives that link a session
    // again.
    EXPECT_EQ(dialog->siteChoice().tradeServerId, server);
    enter(*dialog, "880001", "111111");
    clickLogin(*dialog);
    ASSERT_TRUE(advanceUntil([&] { return dialog->loginResult() == 1; })) << errorLine(*dialog).toStdString();
    EXPECT_TRUE(loggedIn(10111, "880001"));
    EXPECT_NE(tradelink::sessionOf(server), 0u);
}
