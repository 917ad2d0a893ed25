/*
 * Drives the Level2 authorisation of a stock account from the caller's side: a payload is sent,
 * simulated time is stepped until the answer is in, and the stored result is read back. The small
 * helpers build payload and head and turn a read into three plain numbers, so each test compares
 * result, count and value. A result of -1 means no answer is stored for that payload. With a
 * result of 0 the value decides, 0 for granted and 1 for refused. Further tests cover the resend
 * timer, rejected arguments and the masking of phone numbers in the log.
 */
#include "ReferenceFixture.h"

#include "platform/tracelib/Log4zManager.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/maintain/CMaintianStkAuthLevel2.h"

#include <QDir>
#include <QFile>

namespace {

// The texts are copied without a length check, so each must fit its field with the closing zero.
// The oldPhone argument may be left out and then stays an empty text.
Level2AuthPayload payloadOf(const char* phone, const char* account, const char* oldPhone = "")
{
    Level2AuthPayload payload;
    // Clears padding and the fields not set below, so two payloads built from the same arguments
    // hold the same bytes.
    std::memset(&payload, 0, sizeof(payload));
    std::strcpy(payload.kind, "1");
    std::strcpy(payload.phone, phone);
    std::strcpy(payload.oldPhone, oldPhone);
    std::strcpy(payload.account, account);
    std::strcpy(payload.deviceId, "device-1");
    std::strcpy(payload.appCode, "app");
    std::strcpy(payload.appCode2, "app");
    payload.byte368 = 1;
    payload.byte369 = 7;
    return payload;
}

// The head the frame's Level2 switch sends: size, data type, the 1 at 13 and no window.
MarketRequestHead authHead()
{
    MarketRequestHead head;
    std::memset(&head, 0, sizeof(head));
    head.size = MARKET_REQUEST_HEAD_SIZE;
    head.dataType = DATATYPE_LEVEL2_AUTH;
    head.value13 = 1;
    return head;
}

// The starting values differ from what the tests expect of a successful read, so an output the
// call left untouched shows up. A value of -1 after the call means no buffer came back.
struct Read
{
    int result = -2;
    int count = -1;
    std::int32_t value = -1;
};

// Takes the payload by value because the export wants a non-const char pointer; the caller's const
// payload stays as it was.
Read readAuth(int id, Level2AuthPayload payload)
{
    Read read;
    char* out = nullptr;
    read.result = TZ_DCMarketGetMaintianData(id, DATATYPE_LEVEL2_AUTH, out, read.count, 0,
                                             reinterpret_cast<char*>(&payload), 1, TICKDATA_DEFAULT);
    // The number has to be copied out before the release below, as the buffer must not be read
    // after it.
    if (out)
        std::memcpy(&read.value, out, sizeof(read.value));
    void* buffer = out;
    TZ_MarketReleaseData(buffer, true);
    return read;
}

// Returns the result of sending, not the site's verdict; that is read with readAuth once time has
// been stepped. Head and payload are locals here, so their addresses hold just for the duration of
// the call.
int sendAuth(int id, Level2AuthPayload payload)
{
    MarketRequestHead head = authHead();
    return TZ_DCMarketSendReqData(id, reinterpret_cast<char*>(&head), reinterpret_cast<char*>(&payload), nullptr,
                                  nullptr, nullptr, nullptr);
}

} // namespace

using Level2Auth = ReferenceFixture;

TEST_F(Level2Auth, AnAccountIsGrantedThroughTheExports)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    const int id = server->ServiceHandle();
    const Level2AuthPayload payload = payloadOf("13800138000", "13800138000");

    // Before any request the read fails with -1 and count 0, yet still hands out a buffer. Its 0
    // equals the value of a grant, so a caller must look at result or count before trusting the
    // value.
    const Read before = readAuth(id, payload);
    EXPECT_EQ(before.result, -1);
    EXPECT_EQ(before.count, 0);
    EXPECT_EQ(before.value, 0) << "the caller gets one int32 holding 0";

    ASSERT_EQ(sendAuth(id, payload), 0);
    Step(SITE_DELAY_MS);
    const Read granted = readAuth(id, payload);
    EXPECT_EQ(granted.result, 0);
    EXPECT_EQ(granted.count, 1);
    EXPECT_EQ(granted.value, 0);
}

// Two requests are in flight together, so an answer filed under whichever request came last would
// give the member the refusal, value 1 instead of 0.
TEST_F(Level2Auth, EachAnswerIsKeptUnderTheAccountOfItsOwnRequest)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    const int id = server->ServiceHandle();
    const Level2AuthPayload member = payloadOf("13800138000", "member-a");
    const Level2AuthPayload nobody = payloadOf("13900139000", "");
    // Both go out before either is answered.
    ASSERT_EQ(sendAuth(id, member), 0);
    ASSERT_EQ(sendAuth(id, nobody), 0);
    Step(SITE_DELAY_MS);

    const Read a = readAuth(id, member);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.value, 0) << "the member's grant is not filed under the later request";
    const Read b = readAuth(id, nobody);
    // A refusal is an answer too: the read succeeds and the 1 sits in the value. The account asked
    // for last was not requested at all and gives -1.
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(b.value, 1) << "a request without account is refused";
    EXPECT_EQ(readAuth(id, payloadOf("", "member-x")).result, -1);
}

TEST_F(Level2Auth, AFailedAnswerIsSentAgainEveryThreeSeconds)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    const int id = server->ServiceHandle();
    // The exports do not show whether a request counts as sent, so the test takes the cache object
    // itself from the server.
    auto* auth = dynamic_cast<CMaintianStkAuthLevel2*>(server->FindMaintian(DATATYPE_LEVEL2_AUTH));
    ASSERT_NE(auth, nullptr);
    const Level2AuthPayload payload = payloadOf("13800138000", "member-a");
    ASSERT_EQ(sendAuth(id, payload), 0);
    Step(SITE_DELAY_MS);
    EXPECT_TRUE(auth->IsSent());

    // Pushes a failed answer and waits until it is handled; without that wait IsSent could be read
    // too early. It returns nothing because ASSERT_TRUE needs a void function.
    const auto fail = [&] {
        quotewire::testing::pushData(id, MDAPI_AnsHead{id, 0, MDAPI_KIND_LEVEL2_AUTH, 1, -1}, MDAPI_AnsLayout{0, 0},
                                     {}, "鉴权服务繁忙");
        ASSERT_TRUE(quotewire::testing::settle());
    };
    fail();
    EXPECT_FALSE(auth->IsSent());
    // The first resend counts from construction, long past.
    RunFast(server, 250);
    EXPECT_TRUE(auth->IsSent());
    Step(SITE_DELAY_MS);   // its answer

    fail();
    // 2750 ms stays below the 3000 ms interval; the 500 ms that follow bring the sum to 3250 ms
    // and so past it.
    RunFast(server, 2750);
    EXPECT_FALSE(auth->IsSent()) << "not within 3 s of the last resend";
    RunFast(server, 500);
    EXPECT_TRUE(auth->IsSent());
    EXPECT_EQ(readAuth(id, payload).value, 0);

    // A reconnect forgets the results and sends the last request again.
    auth->ReUpdate();
    EXPECT_EQ(readAuth(id, payload).result, -1);
    // 3500 ms covers a full interval of 3000 ms and leaves time for the answer to be stored again.
    RunFast(server, 3500);
    EXPECT_EQ(readAuth(id, payload).result, 0);
}

// Works on a cache object of its own, outside a server. The first three calls each spoil one
// argument: the service id, the kind, then the payload. The fourth has them all in order and fails
// just for want of a connection.
TEST_F(Level2Auth, RefusedRequests)
{
    CMaintianStkAuthLevel2 auth;
    MarketRequestHead head = authHead();
    Level2AuthPayload payload = payloadOf("1", "a");
    char* raw = reinterpret_cast<char*>(&payload);
    EXPECT_EQ(auth.ReqData(0, MDAPI_KIND_LEVEL2_AUTH, &head, raw, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(auth.ReqData(1, MDAPI_KIND_ETF, &head, raw, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(auth.ReqData(1, MDAPI_KIND_LEVEL2_AUTH, &head, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    // The service is not connected: the API refuses, the request waits for its resend.
    EXPECT_EQ(auth.ReqData(1, MDAPI_KIND_LEVEL2_AUTH, &head, raw, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_FALSE(auth.IsSent());
    char* out = nullptr;
    int count = 0;
    // With no payload to look up, the read gives no buffer at all, unlike the exported read of an
    // unknown account.
    EXPECT_EQ(auth.GetData(0, out, count, 0, nullptr, 1, TICKDATA_DEFAULT), -1);
    EXPECT_EQ(out, nullptr);
}

// The masked text keeps its length: 11 characters become 7 stars and the last 4. A text of four
// characters or fewer is starred completely, since its last four would be the whole of it.
TEST(Level2AuthMask, OnlyTheLastFourCharactersShow)
{
    const struct
    {
        const char* text;
        const char* masked;
    } cases[] = {
        {"13800138000", "*******8000"}, {"abcd", "****"}, {"ab", "**"}, {"", ""}, {"member-a", "****er-a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char field[64] = {};
        std::strcpy(field, c.text);
        // The size passed is that of the whole 64-byte field, so the text's end has to be found
        // from its closing zero.
        EXPECT_EQ(CMaintianStkAuthLevel2::Masked(field, sizeof(field)), c.masked);
    }
}

TEST_F(Level2Auth, PhoneNumbersStayOutOfTheLog)
{
    testkit::TempFolder folder;
    auto& manager = zsummer::log4z::ILog4zManager::getRef();
    const std::string path = folder.path().toStdString() + "/";
    ASSERT_TRUE(manager.setLoggerPath(MarketLog::Id(), path.c_str()));
    // At the lowest level the detailed lines are written too, so the check covers them as well.
    ASSERT_TRUE(manager.setLoggerLevel(MarketLog::Id(), zsummer::log4z::LOG_LEVEL_TRACE));
    manager.start();

    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(sendAuth(server->ServiceHandle(), payloadOf("13912345678", "13912345678", "13700001111")), 0);
    Step(SITE_DELAY_MS);
    // Flushed and stopped before the files are read, so that lines still queued are in them. The
    // path is then set back, or later tests would log into this test's folder.
    manager.flush();
    manager.stop();
    manager.setLoggerPath(MarketLog::Id(), "./log/");

    QByteArray text;
    for (const QString& name : QDir(folder.path()).entryList({"market_*.log"})) {
        QFile log(folder.file(name));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        text += log.readAll();
    }
    // These two finds prove that the request and its grant were logged; on an empty log the two
    // checks for missing numbers would pass without showing anything.
    EXPECT_TRUE(text.contains("*******5678"));
    EXPECT_TRUE(text.contains(QString("level2鉴权成功").toUtf8()));
    EXPECT_FALSE(text.contains("13912345678"));
    EXPECT_FALSE(text.contains("13700001111"));
}
