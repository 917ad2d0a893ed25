/*
 * Checks how a link gets logged in: which maintainer a market has, how login answers move the
 * logged-in flag, when a timer pass makes an attempt, and which account comes out of the settings
 * file. Some tests drive a bare maintainer with hand-made answers, others a whole server on the
 * simulated exchange with a manual clock. The settings file name is static state shared by the
 * tests, so a test that redirects it sets an empty name again as soon as the account has been
 * read.
 */
#include "MarketFixture.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tracelib/Log4zManager.h"
#include "platform/win32/CodePage.h"
#include "quotefeed/MarketAccountSetting.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/maintain/CMaintianHKStockLogin.h"
#include "quotefeed/maintain/CMaintianOptionLogin.h"
#include "quotefeed/maintain/CMaintianStockLogin.h"
#include "quotefeed/maintain/MaintianFutureLogin.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <memory>

namespace {

// Stock has no case of its own: it comes out of the default branch, as would a market type that is
// not listed.
std::unique_ptr<CMaintianServerLogin> makeLogin(int marketType)
{
    switch (marketType) {
    case TZDCMARKET_FUTURE: return std::make_unique<MaintianFutureLogin>();
    case TZDCMARKET_OPTION: return std::make_unique<CMaintianOptionLogin>();
    case TZDCMARKET_HKSTOCK: return std::make_unique<CMaintianHKStockLogin>();
    default: return std::make_unique<CMaintianStockLogin>();
    }
}

// A login answer as the API delivers it, with a served-market table.
struct LoginAnswer
{
    // The head starts out as an accepted login answer; a test turns it into a refusal through
    // result, or into an answer without blocks through count. The layout's block size is that of
    // data, which is what bytes() hands over.
    MDAPI_AnsHead head{0, 0, MDAPI_KIND_LOGIN, 1, 0};
    MDAPI_AnsLayout layout{1, sizeof(MDAPI_AnsLogin)};
    MDAPI_AnsLogin data;

    LoginAnswer() { std::memset(&data, 0, sizeof(data)); }
    const char* bytes() const { return reinterpret_cast<const char*>(&data); }
};

} // namespace

TEST(LoginMaintian, AllFourCarryTheLoginDataTypeAndTheAccount)
{
    for (int type : {TZDCMARKET_STOCK, TZDCMARKET_FUTURE, TZDCMARKET_OPTION, TZDCMARKET_HKSTOCK}) {
        SCOPED_TRACE(type);
        auto login = makeLogin(type);
        EXPECT_EQ(login->DataType(), DATATYPE_LOGIN);
        EXPECT_EQ(login->ApiKind(), MDAPI_KIND_LOGIN);
        const MarketLoginAccount account = login->LoginAccount();
        EXPECT_STREQ(account.orgId, "TZKJ");
        EXPECT_STREQ(account.userId, "EENO82431");
        EXPECT_STREQ(account.password, "517302");
        EXPECT_FALSE(login->IsLoggedIn());
        // It serves no caller: the base bodies answer.
        char* out = nullptr;
        int count = 0;
        EXPECT_EQ(login->GetData(1, out, count, 0, nullptr, 0, TICKDATA_DEFAULT), 0);
        EXPECT_EQ(out, nullptr);
    }
}

TEST(LoginMaintian, AnswersDecideTheLoggedInFlag)
{
    auto login = makeLogin(TZDCMARKET_STOCK);
    // Without a head there is no result to go by, so the flag must stay clear, and the call has to
    // cope with null in all four pointers.
    login->OnRspData(nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_FALSE(login->IsLoggedIn());

    LoginAnswer refused;
    refused.head.result = -1;
    // The API's message texts are GBK, so the literal is converted first and the length passed
    // below is that of the converted bytes.
    const std::string text = win32::utf8ToGbk("用户名或密码错误");
    login->OnRspData(&refused.head, &refused.layout, refused.bytes(), text.c_str(), static_cast<int>(text.size()));
    EXPECT_FALSE(login->IsLoggedIn());
    // A refusal may come without a message: a null text of length 0 must leave the flag clear just
    // the same.
    login->OnRspData(&refused.head, &refused.layout, refused.bytes(), nullptr, 0);
    EXPECT_FALSE(login->IsLoggedIn());

    // Accepted without blocks: logged in, and the tables stay as they were.
    LoginAnswer empty;
    // Market 1 is marked in the record although the count is 0. Had the record been read in spite
    // of that, ServedMarket(1) would answer 1 below instead of 0.
    empty.head.count = 0;
    empty.data.servedMarkets[1] = 1;
    login->OnRspData(&empty.head, &empty.layout, empty.bytes(), nullptr, 0);
    EXPECT_TRUE(login->IsLoggedIn());
    EXPECT_EQ(login->ServedMarket(1), 0);

    login->ReUpdate();
    EXPECT_FALSE(login->IsLoggedIn());
    // The head alone is enough to log in when it announces no blocks; layout and data may then be
    // null.
    login->OnRspData(&empty.head, nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(login->IsLoggedIn());
    login->ClearCache();
    EXPECT_FALSE(login->IsLoggedIn());
}

using LoginOnServer = MarketFixture;

// The attempts are paced by the clock, but a new link must not wait for a pace set before it came
// up. The test shows this twice: shortly after the server is made, and right after an attempt that
// ReUpdate made void.
TEST_F(LoginOnServer, FirstAttemptAtTheLinksFirstPassThenThreeSecondsApart)
{
    std::vector<CTZDCMarketServerInfo> sites = SiteList(TZDCMARKET_FUTURE);
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_FUTURE, sites.data(), 3, 0), 0);
    CTZ_DCMarketServer* server = m_servers[TZDCMARKET_FUTURE];
    const std::uint64_t created = m_clock.nowMs();
    ASSERT_TRUE(StepUntilConnected(server));

    // Well within 3 s of the server's making, the first pass of the new link logs it in.
    ASSERT_LT(m_clock.nowMs(), created + 3000);
    // The pass only sends the login. The answer is due after the site's delay of 5 ms, so it takes
    // the Step to deliver it and set the flag.
    server->OnFastTimer();
    Step(SITE_DELAY_MS);
    EXPECT_TRUE(server->IsLoggedIn());
    EXPECT_LT(m_clock.nowMs(), created + 3000);
    // The table of served markets in the answer reaches the other maintainers too: the test sites
    // serve markets 0 to 8, so the snapshot maintainer now reports 1 for market 2.
    EXPECT_EQ(server->FindMaintian(DATATYPE_FUTURE_SNAPSHOT)->ServedMarket(2), 1);

    // A reconnect right after an attempt clears the login; the new link logs in at its first
    // pass all the same.
    auto* login = static_cast<CMaintianServerLogin*>(server->FindMaintian(DATATYPE_LOGIN));
    login->ReUpdate();
    EXPECT_FALSE(login->IsLoggedIn());
    // The clock has moved just 5 ms since the last attempt, so the three-second spacing alone
    // would hold this one back. It goes out because ReUpdate started the login over.
    login->OnTimer(0);
    Step(SITE_DELAY_MS);
    EXPECT_TRUE(login->IsLoggedIn());
}

TEST_F(LoginOnServer, WithoutTheAccountFileNoLoginIsAttempted)
{
    testkit::TempFolder folder;
    // The file is never written. The name has to be in place while the server is created, since
    // the login maintainer reads its account when it is made; that is why it can be reset right
    // after the creation.
    MarketAccountSetting::SetFileName(folder.file("missing.ini").toStdString());
    std::vector<CTZDCMarketServerInfo> sites = SiteList(TZDCMARKET_STOCK);
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 1, 0), 0);
    MarketAccountSetting::SetFileName(std::string());
    CTZ_DCMarketServer* server = m_servers[TZDCMARKET_STOCK];
    ASSERT_TRUE(StepUntilConnected(server));
    // Eight passes a second apart cover the three-second spacing more than twice, so an attempt
    // that was merely put off would show up.
    for (int i = 0; i < 8; ++i) {
        Step(1000);
        server->OnFastTimer();
        Step(SITE_DELAY_MS);
    }
    EXPECT_FALSE(server->IsLoggedIn()) << "an empty account is never sent";
}

TEST(MarketAccountSetting, TheProgramFolderShipsTheBuiltInAccount)
{
    // The tests run in the program folder, where the build laid out config/.
    const MarketLoginAccount account = MarketAccountSetting::Load();
    EXPECT_STREQ(account.orgId, "TZKJ");
    EXPECT_STREQ(account.userId, "EENO82431");
    EXPECT_STREQ(account.password, "517302");
    EXPECT_EQ(MarketAccountSetting::MissingKey(account), nullptr);
}

TEST(MarketAccountSetting, WithoutTheFileOrWithAnEmptyValueTheAccountIsIncomplete)
{
    testkit::TempFolder folder;
    struct Case
    {
        const char* content;   // null: no file
        const char* missing;
    };
    // MissingKey gives the first key without a value, in the order OrgId, UserId, Password: with
    // no file all three are missing and OrgId is named. A key that is absent and a key with
    // nothing behind the equals sign count alike, and null means the account is complete.
    const Case cases[] = {{nullptr, "OrgId"},
                          {"[Account]\r\nOrgId=A\r\nUserId=B\r\nPassword=\r\n", "Password"},
                          {"[Account]\r\nOrgId=A\r\nPassword=C\r\n", "UserId"},
                          {"[Account]\r\nOrgId=A\r\nUserId=B\r\nPassword=C\r\n", nullptr}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QString file = folder.file(QString("account%1.ini").arg(n++));
        if (c.content) {
            // The file object ends with this block, which closes it and writes its buffer out
            // before Load reads the same file.
            QFile ini(file);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(c.content);
        }
        // No assertion that could leave the test stands between the two SetFileName calls, so the
        // redirected name cannot carry over into a later test.
        MarketAccountSetting::SetFileName(file.toStdString());
        const MarketLoginAccount account = MarketAccountSetting::Load();
        MarketAccountSetting::SetFileName(std::string());
        const char* missing = MarketAccountSetting::MissingKey(account);
        if (c.missing)
            EXPECT_STREQ(missing, c.missing);
        else
            EXPECT_EQ(missing, nullptr);
    }
}

TEST(MarketAccountSetting, TheSettingsFileReplacesTheAccount)
{
    testkit::TempFolder folder;
    const QString file = folder.file("MarketAccount.ini");
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Account]\r\nOrgId=ORG2\r\nUserId=USER2\r\nPassword=pw-2\r\n");
    // Closed by hand, because the object lives to the end of the test while the login below reads
    // the file at once.
    ini.close();
    MarketAccountSetting::SetFileName(file.toStdString());
    // The constructor reads the account: the name is reset on the next line, and LoginAccount
    // still gives the values of the file.
    CMaintianStockLogin login;
    MarketAccountSetting::SetFileName(std::string());
    const MarketLoginAccount account = login.LoginAccount();
    EXPECT_STREQ(account.orgId, "ORG2");
    EXPECT_STREQ(account.userId, "USER2");
    EXPECT_STREQ(account.password, "pw-2");
}

TEST(MarketAccountSetting, OverlongTextsAreCutToTheirFields)
{
    testkit::TempFolder folder;
    const QString file = folder.file("MarketAccount.ini");
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Account]\r\nPassword=" + QByteArray(100, 'p') + "\r\n");
    ini.close();
    MarketAccountSetting::SetFileName(file.toStdString());
    const MarketLoginAccount account = MarketAccountSetting::Load();
    MarketAccountSetting::SetFileName(std::string());
    // Of the 100 letters 31 are kept and a terminator follows, so the field can be read as a C
    // string.
    EXPECT_EQ(std::string(account.password), std::string(31, 'p'));
    EXPECT_STREQ(account.userId, "") << "no built-in value behind a missing key";
}

using LoginLog = MarketFixture;

TEST_F(LoginLog, ThePasswordNeverReachesTheLog)
{
    testkit::TempFolder folder;
    auto& manager = zsummer::log4z::ILog4zManager::getRef();
    const std::string path = folder.path().toStdString() + "/";
    ASSERT_TRUE(manager.setLoggerPath(MarketLog::Id(), path.c_str()));
    // Trace is the most detailed level, so the search at the end also covers lines that a normal
    // run would leave out.
    ASSERT_TRUE(manager.setLoggerLevel(MarketLog::Id(), zsummer::log4z::LOG_LEVEL_TRACE));
    manager.start();

    std::vector<CTZDCMarketServerInfo> sites = SiteList();
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, 0), 0);
    CTZ_DCMarketServer* server = m_servers[TZDCMARKET_STOCK];
    ASSERT_TRUE(StepUntilConnected(server));
    // One refused login followed by an accepted one brings both outcomes into the log. The 8000 ms
    // of passes leave room for the second attempt, which comes three seconds after the first.
    sim::SimExchange::instance().failNextLogin("密码错误");
    RunFast(server, 8000);
    ASSERT_TRUE(server->IsLoggedIn());
    // Flushing and stopping come before the files are read, so that no line is still waiting in
    // the logger. Its path is then moved away from the temporary folder, which does not outlive
    // the test.
    manager.flush();
    manager.stop();
    manager.setLoggerPath(MarketLog::Id(), "./log/");

    QByteArray text;
    for (const QString& name : QDir(folder.path()).entryList({"market_*.log"})) {
        QFile log(folder.file(name));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        text += log.readAll();
    }
    // The user id and both outcome texts must be found first: they prove that the logins were
    // logged into these files. Without them, a missing password would prove nothing.
    EXPECT_TRUE(text.contains("EENO82431"));
    EXPECT_TRUE(text.contains(QString("登录成功").toUtf8()));
    EXPECT_TRUE(text.contains(QString("登录失败").toUtf8()));
    EXPECT_FALSE(text.contains("517302"));
}
