/*
 * Exercises the switch between the Level1 and Level2 quote modes by scripting the answers to
 * message boxes and replacing the market calls with a fake. A typical test saves an account
 * record, creates the controller, calls SwitchMarketMode(0) to send an entitlement request, then
 * feeds answers to CheckLevel2Right and looks at the mode in the ini file. The ini file is found
 * through the current folder, so that folder must be set before a controller exists and kept until
 * it is gone. The account record is a second file that outlives a controller, and is therefore
 * removed around the fixture's tests. The last two tests run against the real market-data library
 * instead of the fake.
 */
#include "frame/level2/Level2Controller.h"

#include "frame/level2/Level2AccountDialog.h"
#include "frame/level2/Level2PurchaseDialog.h"
#include "frame/tests/FakeLevel2Calls.h"
#include "frame/tests/FrameTestSupport.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/ProfileFile.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>

namespace {

// A Level2 switch over fake market calls, in a current folder of its own whose
// config\UserConfig.ini starts in Level2 mode, so that every write of the mode shows.
class Level2ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A record left by an interrupted run would bring up the saved-phone question in tests
        // that expect the login dialog.
        QFile::remove(Level2Controller::RecordFilePath());
        QDir(folder.path()).mkpath("config");
        QFile ini(folder.file("config/UserConfig.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("; the user's settings\r\n[Market]\r\nEnableLevel2=1\r\nMarketMode=1\r\n");
        ini.close();
        current = std::make_unique<frametest::CurrentFolder>(folder.path());
    }
    void TearDown() override
    {
        // The controller's destructor writes MarketMode through a relative path, so it must run
        // while the test's folder is still the current one.
        controller.reset();
        current.reset();
        QFile::remove(Level2Controller::RecordFilePath());
    }

    int marketMode() const
    {
        // The default -7 tells a missing key or file from a real 0 or 1. The call returns an
        // unsigned value, and the cast turns it back into -7.
        return int(GetPrivateProfileIntA("Market", "MarketMode", -7, ".\\config\\UserConfig.ini"));
    }
    // A saved member account with this phone number.
    void saveRecord(const QString& phone)
    {
        // Zero-initialised, so the fields not filled below are written to the file as zero bytes.
        Level2AccountRecord record{};
        win32::copyGbk(record.payload.kind, int(sizeof(record.payload.kind)), "1");
        win32::copyGbk(record.payload.phone, int(sizeof(record.payload.phone)), phone);
        win32::copyGbk(record.payload.account, int(sizeof(record.payload.account)), phone);
        QDir().mkpath(QFileInfo(Level2Controller::RecordFilePath()).absolutePath());
        QFile file(Level2Controller::RecordFilePath());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is the raw bytes of the struct, with no header. Its length must be exactly
        // sizeof(Level2AccountRecord), or the controller treats it as no record. The QFile
        // destructor flushes it before the caller creates a controller.
        file.write(reinterpret_cast<const char*>(&record), sizeof(record));
    }
    // Called after the record and the fake's results are in place. When a test calls it again, the
    // new controller is built before the assignment destroys the old one, so the old one's closing
    // write of mode 0 comes after the new one's opening write.
    Level2Controller& make()
    {
        controller = std::make_unique<Level2Controller>();
        return *controller;
    }
    // Brings the controller to a sent entitlement request with a saved phone number.
    void requestWithSavedPhone()
    {
        saveRecord("13800000001");
        frametest::BoxAnswerer boxes({QMessageBox::Yes});
        // -1 does not mean failure here: SwitchMarketMode(0) returns it both when no server is
        // found and when the request has gone out and its answer is awaited. IsLevel2Requested
        // tells the two apart. A result of 1 means that the login dialog was opened.
        EXPECT_EQ(make().SwitchMarketMode(0), -1);
        ASSERT_EQ(controller->IsLevel2Requested(), 1);
    }

    testkit::TempFolder folder;
    std::unique_ptr<frametest::CurrentFolder> current;
    // Declared before the controller so that it outlives it: the controller hands its server list
    // back through these calls when it is destroyed.
    FakeLevel2Calls calls;
    std::unique_ptr<Level2Controller> controller;
};

} // namespace

TEST_F(Level2ControllerTest, StartsInLevel1AndWritesTheModeAtBothEnds)
{
    Level2Controller& level2 = make();
    EXPECT_EQ(marketMode(), 0);
    EXPECT_EQ(level2.IsLevel2Requested(), 0);
    // The dialogs do not exist until the first switch is tried.
    EXPECT_EQ(level2.accountDialog(), nullptr);
    EXPECT_EQ(level2.purchaseDialog(), nullptr);
    EXPECT_EQ(level2.serverId(), -1);
    // the write touches only the one line
    QFile ini(folder.file("config/UserConfig.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), QByteArray("; the user's settings\r\n[Market]\r\nEnableLevel2=1\r\nMarketMode=0\r\n"));
    ini.close();

    // Sets the mode back to 1, so that the 0 read below can only come from the destructor and not
    // from the constructor's write.
    WritePrivateProfileStringA("Market", "MarketMode", "1", ".\\config\\UserConfig.ini");
    controller.reset();
    EXPECT_EQ(marketMode(), 0);
}

TEST_F(Level2ControllerTest, BackToLevel1)
{
    requestWithSavedPhone();
    frametest::BoxAnswerer boxes;
    // Going back to Level1 returns 0 and drops a request that is still unanswered. The dialogs
    // stay allocated for the next switch.
    EXPECT_EQ(controller->SwitchMarketMode(1), 0);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("切换Level1成功")});
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("提示"));
    EXPECT_EQ(controller->IsLevel2Requested(), 0);
    EXPECT_EQ(marketMode(), 0);
    EXPECT_NE(controller->accountDialog(), nullptr);
    EXPECT_NE(controller->purchaseDialog(), nullptr);
}

TEST_F(Level2ControllerTest, WithoutStockServerNothingIsAsked)
{
    struct ServerCase { const char* name; std::vector<CTZDCMarketServerAccountInfo> servers; int result; };
    const ServerCase cases[] = {
        {"no server", {}, 0},
        {"futures only", {{31, 10212}}, 0},
        {"call fails", {{42, 10211}}, -1},
    };
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.name);
        calls.servers = c.servers;
        calls.accountResult = c.result;
        frametest::BoxAnswerer boxes;
        EXPECT_EQ(make().SwitchMarketMode(0), -1);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("获取行情服务器信息失败")});
        EXPECT_TRUE(calls.sentHeads.empty());
        // The dialog is created even when the lookup fails, so the check is that it stays hidden,
        // not that it is null.
        EXPECT_FALSE(controller->accountDialog()->isVisible());
        EXPECT_EQ(controller->SendLevel2Auth(), -1);
        EXPECT_EQ(controller->ReadLevel2Auth(), -1);
    }
}

TEST_F(Level2ControllerTest, SavedPhoneSendsTheEntitlementRequest)
{
    saveRecord("13800000001");
    frametest::BoxAnswerer boxes({QMessageBox::Yes});
    EXPECT_EQ(make().SwitchMarketMode(0), -1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("查询到已保存手机号：13800000001，是否使用该手机号进行level2鉴权？"));
    EXPECT_EQ(boxes.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(controller->serverId(), 42);
    EXPECT_EQ(controller->IsLevel2Requested(), 1);

    ASSERT_EQ(calls.sentHeads.size(), 1u);
    EXPECT_EQ(calls.sentServers[0], 42);
    // The head is zero except for three 32-bit values at offsets 0, 8 and 13. Offset 13 is not
    // aligned for an int, hence memcpy. Comparing the whole array also proves that the bytes in
    // between are sent as zero.
    QByteArray expected(MARKET_REQUEST_HEAD_SIZE, '\0');
    const std::int32_t size = 133, type = 1108, one = 1;
    std::memcpy(expected.data(), &size, 4);
    std::memcpy(expected.data() + 8, &type, 4);
    std::memcpy(expected.data() + 13, &one, 4);
    EXPECT_EQ(calls.sentHeads[0], expected);
    Level2AuthPayload payload;
    std::memcpy(&payload, calls.sentPayloads[0].constData(), sizeof(payload));
    EXPECT_STREQ(payload.phone, "13800000001");
    // The record's payload must go out byte for byte, including the unused tail of each text
    // field.
    EXPECT_EQ(calls.sentPayloads[0], QByteArray(reinterpret_cast<const char*>(&controller->record().payload),
                                                int(sizeof(Level2AuthPayload))));
}

TEST_F(Level2ControllerTest, FailedSendingIsShownAndTheAnswerStillAwaited)
{
    calls.sendResult = -1;
    saveRecord("13800000001");
    frametest::BoxAnswerer boxes({QMessageBox::Yes});
    EXPECT_EQ(make().SwitchMarketMode(0), -1);
    // The first box is the question about the saved phone, the second reports the failed sending.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("发送Level2鉴权请求失败"));
    // The request counts as pending whatever the send returned; only the later checks can end it.
    EXPECT_EQ(controller->IsLevel2Requested(), 1);
}

TEST_F(Level2ControllerTest, RefusingTheSavedPhoneClearsItAndRunsTheLogin)
{
    saveRecord("13800000001");
    frametest::BoxAnswerer boxes({QMessageBox::No});
    EXPECT_EQ(make().SwitchMarketMode(0), 1);
    EXPECT_TRUE(calls.sentHeads.empty());
    // Refusing removes both copies of the number, the file and the record in memory, so a later
    // switch does not offer it again.
    EXPECT_FALSE(QFile::exists(Level2Controller::RecordFilePath()));
    EXPECT_EQ(controller->record().payload.phone[0], '\0');
    ASSERT_NE(controller->accountDialog(), nullptr);
    EXPECT_TRUE(controller->accountDialog()->isVisible());
    // Opening the login dialog is not yet a request; that starts with its login button.
    EXPECT_EQ(controller->IsLevel2Requested(), 0);
}

TEST_F(Level2ControllerTest, MemberLoginSavesTheAccountAndSendsTheRequest)
{
    {
        frametest::BoxAnswerer boxes;
        EXPECT_EQ(make().SwitchMarketMode(0), 1);
        EXPECT_TRUE(boxes.boxes.empty());
    }
    Level2AccountDialog* dialog = controller->accountDialog();
    ASSERT_TRUE(dialog->isVisible());
    // Seven digits keep the button disabled, the full eleven enable it.
    dialog->phoneEdit()->setText("1390000");
    EXPECT_FALSE(dialog->loginButton()->isEnabled());
    dialog->phoneEdit()->setText("13900000002");
    ASSERT_TRUE(dialog->loginButton()->isEnabled());
    // The click does the whole login before it returns: the record is saved, the request sent and
    // the dialog hidden, so the checks below need no event loop.
    dialog->loginButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(controller->IsLevel2Requested(), 1);

    ASSERT_EQ(calls.sentPayloads.size(), 1u);
    const Level2AuthPayload& payload = controller->record().payload;
    EXPECT_STREQ(payload.kind, "1");
    EXPECT_STREQ(payload.phone, "13900000002");
    EXPECT_STREQ(payload.account, "13900000002");
    EXPECT_STREQ(payload.appCode, payload.appCode2);
    EXPECT_NE(payload.appCode[0], '\0');
    EXPECT_EQ(payload.byte368, 1);
    EXPECT_EQ(payload.byte369, 7);
    // the account is saved whole, and offered again next time
    QFile file(Level2Controller::RecordFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(reinterpret_cast<const char*>(&controller->record()),
                                         int(sizeof(Level2AccountRecord))));
    file.close();
    frametest::BoxAnswerer again({QMessageBox::Yes});
    // The same controller is used again, and this time it asks about the number instead of opening
    // the dialog.
    EXPECT_EQ(controller->SwitchMarketMode(0), -1);
    ASSERT_FALSE(again.boxes.empty());
    EXPECT_TRUE(again.boxes[0].text.contains("13900000002"));
}

TEST_F(Level2ControllerTest, RecordFileOfAnotherSizeCountsAsNone)
{
    QDir().mkpath(QFileInfo(Level2Controller::RecordFilePath()).absolutePath());
    QFile file(Level2Controller::RecordFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, '1'));
    file.close();
    frametest::BoxAnswerer boxes;
    // A file of the wrong length is not read in part: the switch goes straight to the login
    // dialog, without the saved-phone question.
    EXPECT_EQ(make().SwitchMarketMode(0), 1);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Level2ControllerTest, RefusalsAndGrantsOfTheEntitlement)
{
    // One call of CheckLevel2Right: the answer it finds, the result expected, then the ini mode,
    // the pending flag and the box text afterwards. A null box means that none may appear.
    struct Step { int answer; bool granted; int mode; int requested; const char* box; };
    struct RightCase { const char* name; std::vector<Step> steps; };
    const int none = 99;   // no answer at all
    // Two refusals in a row switch back to Level1, and a missing answer counts like a non-zero
    // one. In the last case the answers 1, 0, 1, 0 never make two in a row: the grant resets the
    // run, so the third step returns false but leaves mode 1. The final grant shows no box because
    // Level2 is already on.
    const RightCase cases[] = {
        {"one refusal changes nothing", {{-1, false, 0, 1, nullptr}}},
        {"no answer twice switches back",
         {{none, false, 0, 1, nullptr}, {none, false, 0, 0, "无Level2权限或权限被取消，切换到Level1"}}},
        {"a non-zero answer refuses", {{5, false, 0, 1, nullptr}, {1, false, 0, 0, "无Level2权限或权限被取消，切换到Level1"}}},
        {"a grant switches once", {{0, true, 1, 1, "切换Level2成功"}, {0, true, 1, 1, nullptr}}},
        {"a grant ends a run of refusals", {{1, false, 0, 1, nullptr}, {0, true, 1, 1, "切换Level2成功"},
                                            {1, false, 1, 1, nullptr}, {0, true, 1, 1, nullptr}}},
    };
    for (const RightCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Creates a fresh controller for each case, which puts the mode back to 0 after a case
        // that ended in Level2 and starts with no refusals counted.
        requestWithSavedPhone();
        for (const Step& step : c.steps) {
            // Leaves exactly one answer, or none, for the single check that follows.
            calls.answers.clear();
            if (step.answer != none)
                calls.answers.push_back(step.answer);
            frametest::BoxAnswerer boxes;
            EXPECT_EQ(controller->CheckLevel2Right(), step.granted);
            EXPECT_EQ(marketMode(), step.mode);
            EXPECT_EQ(controller->IsLevel2Requested(), step.requested);
            if (step.box) {
                ASSERT_EQ(boxes.boxes.size(), 1u);
                EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(step.box));
            } else {
                EXPECT_TRUE(boxes.boxes.empty());
            }
        }
        EXPECT_EQ(calls.handedOut, 1);   // only the server list is still held
    }
}

TEST_F(Level2ControllerTest, RefusalBoxOffersYesAndNo)
{
    requestWithSavedPhone();
    frametest::BoxAnswerer boxes;
    // The first check without a grant is silent and the second reaches the limit, so exactly one
    // box is expected.
    controller->CheckLevel2Right();
    controller->CheckLevel2Right();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
}

TEST_F(Level2ControllerTest, ReadingTheAnswerUsesThePayloadAndGivesTheBufferBack)
{
    requestWithSavedPhone();
    calls.answers = {0};
    EXPECT_EQ(controller->ReadLevel2Auth(), 0);
    calls.answers = {-3};
    EXPECT_EQ(controller->ReadLevel2Auth(), -3);
    // With no answer waiting the result is -1. The payload is still passed to the read call, hence
    // three payloads, but there is no buffer to give back, hence two releases.
    EXPECT_EQ(controller->ReadLevel2Auth(), -1);
    ASSERT_EQ(calls.readPayloads.size(), 3u);
    EXPECT_EQ(calls.readPayloads[0], calls.sentPayloads[0]);
    EXPECT_EQ(calls.released, 2);
}

TEST_F(Level2ControllerTest, ServerListGoesBackToTheLibrary)
{
    requestWithSavedPhone();
    // The controller keeps the list after the lookup. The count of buffers held goes 1, then 0 and
    // 1 again in the second lookup, and 0 once the controller is destroyed.
    ASSERT_EQ(calls.handedOut, 1);
    // a second lookup gives the first list back before it takes a new one
    frametest::BoxAnswerer boxes({QMessageBox::Yes});
    controller->SwitchMarketMode(0);
    EXPECT_EQ(calls.handedOut, 1);
    controller.reset();
    EXPECT_EQ(calls.handedOut, 0);
}

TEST(Level2ControllerLibrary, WithoutMarketDataServersTheSwitchStaysInLevel1)
{
    testkit::TempFolder folder;
    // Only the folder is made; the controller's first write has to create the ini file in it.
    QDir(folder.path()).mkpath("config");
    frametest::CurrentFolder current(folder.path());
    Level2Controller level2;   // the market-data library's own calls; no server was created
    frametest::BoxAnswerer boxes;
    EXPECT_EQ(level2.SwitchMarketMode(0), -1);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("获取行情服务器信息失败")});
    EXPECT_EQ(level2.SendLevel2Auth(), -1);
    EXPECT_FALSE(level2.CheckLevel2Right());
    EXPECT_EQ(GetPrivateProfileIntA("Market", "MarketMode", -7, ".\\config\\UserConfig.ini"), 0u);
}

TEST(Level2ControllerLibrary, StockServerThatIsNotLoggedInKeepsTheRequestAndNoRightComes)
{
    ASSERT_TRUE(TZ_DCMarketStart());
    // a site that nothing serves: the server exists but never logs in
    CTZDCMarketServerInfo site;
    std::memset(&site, 0, sizeof(site));
    std::strcpy(site.address, "127.0.0.2");
    site.port = 9;
    site.marketType = TZDCMARKET_STOCK;
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, &site, 1, 0), 0);
    {
        // The block ends the controller, and with it its hold on the server list, before the
        // servers are ended and the library is stopped.
        testkit::TempFolder folder;
        QDir(folder.path()).mkpath("config");
        frametest::CurrentFolder current(folder.path());
        Level2AccountRecord record{};
        win32::copyGbk(record.payload.phone, int(sizeof(record.payload.phone)), "13800000009");
        QDir().mkpath(QFileInfo(Level2Controller::RecordFilePath()).absolutePath());
        QFile file(Level2Controller::RecordFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(&record), sizeof(record));
        // The file object stays in scope while the controller runs, so it must be closed here for
        // the buffered bytes to reach the disk before they are read.
        file.close();

        Level2Controller level2;
        frametest::BoxAnswerer boxes({QMessageBox::Yes});
        EXPECT_EQ(level2.SwitchMarketMode(0), -1);
        // The library assigns the id, so the test can only check that one was found.
        EXPECT_NE(level2.serverId(), -1);
        // The library keeps the request until its server is logged in: it is not refused.
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(level2.ReadLevel2Auth(), -1);   // no answer
        // Two checks without an answer form the run of refusals that cancels the request and shows
        // the second box.
        EXPECT_FALSE(level2.CheckLevel2Right());
        EXPECT_FALSE(level2.CheckLevel2Right());
        EXPECT_EQ(level2.IsLevel2Requested(), 0);
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("无Level2权限或权限被取消，切换到Level1"));
        QFile::remove(Level2Controller::RecordFilePath());
    }
    CTZDCMarketServerAccountInfo* servers = nullptr;
    int count = 0;
    TZ_DCMarketGetServerAccoutInfo(servers, count, 0);
    // Ends each server the library lists, so that none created here is left for a later test in
    // the same process.
    for (int i = 0; i < count; ++i)
        TZ_DCMarketEndServer(servers[i].serverId);
    void* buffer = servers;
    // The list is the library's memory and goes back through its own call, after the loop has read
    // the last id from it and before the library stops.
    TZ_MarketReleaseData(buffer, true);
    TZ_DCMarketStop();
}
