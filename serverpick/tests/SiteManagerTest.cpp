/*
 * Drives the site settings dialog through its real widgets and checks three results: what the
 * widgets show, which calls reach the market servers, and what the site store and its file hold
 * afterwards. Most tests use a recording fake for the market calls, which has to exist before the
 * dialog because set-up already links and measures. Modal editors, message boxes and sub-dialogs
 * are answered by helpers registered before the click that opens them. Changes are then passed
 * through Save, or through DoModalSetSiteWnd, and the stored preferred marks are read back. One
 * test runs the library's own speed tester on simulated sites instead of the fake.
 */
#include "FakeMarketCalls.h"
#include "SiteTestSupport.h"

#include "include/MarketTypes.h"
#include "include/WindowMessageIds.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/TZDCMarketApi.h"
#include "serverpick/CDlgSiteManager.h"
#include "serverpick/CDlgSiteSpeed.h"
#include "serverpick/TZSiteSetApi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Turns a stored site into the record a linked server would report, so a test can tell the fake
// that a server is already on that site. The -1 values match those the dialog itself is expected
// to send in its lists.
CTZDCMarketServerInfo serverRecordOf(const TZ_MarketInfo& site)
{
    CTZDCMarketServerInfo record;
    // Zeroing comes first: only 127 bytes of address and name are copied below, and what lies
    // beyond them must stay zero.
    std::memset(&record, 0, sizeof record);
    std::memcpy(record.address, site.Address, 127);
    std::memcpy(record.name, site.Name, 127);
    record.port = site.Port;
    record.marketType = TZDCMARKET_STOCK;
    record.usingType = -1;
    record.preConnect = -1;
    return record;
}

// Fixture that owns the fake, the dialog and a snapshot of both site lists. A test that needs
// another store or an existing link prepares it first and calls open() last, since the dialog
// reads both during set-up.
class SiteManager : public sitetest::SiteDialogTest
{
protected:
    void SetUp() override
    {
        SiteDialogTest::SetUp();
        // These copies are taken before the test body runs and are not refreshed, so they serve as
        // the "before" state when the store is compared later.
        TZ_GetMarketSiteInfo(marketSites);
        TZ_GetTradeSiteInfo(tradeSites, 0);
    }
    void TearDown() override
    {
        // The dialog goes before the fake it makes its calls on, and both go before the base
        // fixture is torn down.
        dialog.reset();
        market.reset();
        SiteDialogTest::TearDown();
    }
    void open(int accountType = 10111)
    {
        // A fake made earlier by the test is kept, together with the links set on it; reopening
        // within one test keeps its recorded calls too.
        if (!market)
            market = std::make_unique<FakeMarketCalls>();
        dialog = std::make_unique<CDlgSiteManager>(accountType, nullptr);
        dialog->show();
    }
    template <typename T>
    T* child(const char* name)
    {
        // Finds a widget by object name. The dialog owns what is returned, so the pointer is void
        // after dialog.reset(). A missing name is reported with the name itself, which tells a
        // renamed widget from a wrong value.
        T* found = dialog->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QComboBox* combo(const char* name) { return child<QComboBox>(name); }
    void save(bool& tradeChanged, bool& marketChanged)
    {
        // Starts as true so that the check below proves Save wrote the third flag and did not
        // merely leave it alone. Callers preset the other two flags the same way, opposite to the
        // expected value.
        bool reserved = true;
        dialog->Save(tradeChanged, marketChanged, reserved);
        EXPECT_FALSE(reserved);
    }
    std::vector<TZ_MarketInfo> storedMarketSites()
    {
        // Asks the store again each time, unlike marketSites, which still holds the lists from
        // before the test.
        std::vector<TZ_MarketInfo> sites;
        TZ_GetMarketSiteInfo(sites);
        return sites;
    }

    std::vector<TZ_MarketInfo> marketSites;
    std::vector<TZ_TradeInfo> tradeSites;
    std::unique_ptr<FakeMarketCalls> market;
    std::unique_ptr<CDlgSiteManager> dialog;
};

TEST_F(SiteManager, ShowsTheListsAndSwitchesOfTheStore)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("通讯设置"));
    EXPECT_EQ(combo("cmBox_Market")->count(), 5);
    EXPECT_EQ(combo("cmBox_Market")->itemText(0), QString::fromUtf8("上海电信行情主站"));
    EXPECT_EQ(combo("cmBox_Place")->count(), 1);
    EXPECT_EQ(combo("cmBox_SysType")->currentText(), QString::fromUtf8("子系统1"));
    EXPECT_EQ(combo("cmBox_Trade")->count(), 4);
    EXPECT_EQ(combo("cmBox_Trade")->currentIndex(), 0);
    EXPECT_FALSE(child<QCheckBox>("ckBox_MFast")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("ckBox_TFast")->isChecked());
    EXPECT_TRUE(child<QPushButton>("btn_SiteSpeed")->isEnabled());
    // Sites of the installation cannot be changed.
    EXPECT_FALSE(child<QPushButton>("btn_MModify")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btn_TDelete")->isEnabled());

    // Each click toggles the box. The second click on the same box takes the first back, so the
    // last check sees the effect of ckBox_TFast alone.
    child<QCheckBox>("ckBox_AutoLink")->click();
    EXPECT_FALSE(child<QPushButton>("btn_SiteSpeed")->isEnabled());
    child<QCheckBox>("ckBox_AutoLink")->click();
    child<QCheckBox>("ckBox_TFast")->click();
    EXPECT_FALSE(child<QPushButton>("btn_SiteSpeed")->isEnabled());
}

// Set-up finds the servers on site 2: it selects the site and starts a speed test, but the
// servers stay where they are, with their caches.
TEST_F(SiteManager, OpeningOnTheLinkedSiteDoesNotRelink)
{
    market = std::make_unique<FakeMarketCalls>();
    // Two servers on the same site still give one selection and one speed test over the five
    // sites.
    market->linked = {serverRecordOf(marketSites[2]), serverRecordOf(marketSites[2])};
    open();
    EXPECT_EQ(combo("cmBox_Market")->currentIndex(), 2);
    EXPECT_TRUE(market->callsStartingWith("create").isEmpty());
    EXPECT_TRUE(market->callsStartingWith("end").isEmpty());
    EXPECT_EQ(market->callsStartingWith("speed"), QStringList{"speed 5"});
    EXPECT_EQ(child<QLabel>("lb_Market")->text(), "!");

    bool tradeChanged = false;
    bool marketChanged = false;
    save(tradeChanged, marketChanged);
    EXPECT_TRUE(marketChanged);   // the preferred mark moved to the linked site
    const auto stored = storedMarketSites();
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored[0].PreConnect, 0);
    EXPECT_EQ(stored[2].PreConnect, 1);
}

TEST_F(SiteManager, ALinkToASiteNotInTheListIsLeftAlone)
{
    market = std::make_unique<FakeMarketCalls>();
    // This address and port match no stored site, so set-up has nothing to select and stays on the
    // first entry.
    TZ_MarketInfo other = sitetest::marketSite("别处行情", "10.1.1.1", 9999);
    market->linked = {serverRecordOf(other)};
    open();
    EXPECT_EQ(combo("cmBox_Market")->currentIndex(), 0);
    EXPECT_TRUE(market->callsStartingWith("create").isEmpty());
    // measured, not linked: the mark of the site shown is its own
    EXPECT_EQ(market->callsStartingWith("speed"), QStringList{"speed 5"});
    // Both flags start as true, so the false results below must have been written by Save.
    bool tradeChanged = true;
    bool marketChanged = true;
    save(tradeChanged, marketChanged);
    EXPECT_FALSE(marketChanged);
    EXPECT_FALSE(tradeChanged);   // set-up chose the first trade site, which carried the mark already
}

// Every server gets the whole list with the chosen start; none is ended, so the caches
// and their windows' subscriptions survive the relink.
TEST_F(SiteManager, ChoosingAMarketSiteGivesTheServersTheirNewStart)
{
    open();
    // Set-up has made calls of its own; dropping them leaves just those caused by the choice.
    market->calls.clear();
    combo("cmBox_Market")->setCurrentIndex(3);
    // An entry reads server type, number of sites, start index: "create 10211 5 3" hands server
    // 10211 all five sites and starts it on index 3, the entry chosen in the combo box.
    EXPECT_EQ(market->callsStartingWith("create"),
              QStringList({"create 10211 5 3", "create 10212 5 3", "create 10213 5 3", "create 10214 5 3"}));
    EXPECT_TRUE(market->callsStartingWith("end").isEmpty());
    EXPECT_EQ(market->callsStartingWith("speed"), QStringList{"speed 5"});
    // Each list carries its own server's type but keeps the order of the store. That order
    // matters, because the start index is a position in this list and has to mean the same site
    // for all four servers.
    for (const auto& entry : market->lists) {
        SCOPED_TRACE(entry.first);
        ASSERT_EQ(entry.second.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(entry.second[i].marketType, entry.first);
            EXPECT_EQ(entry.second[i].port, marketSites[i].Port);
            EXPECT_EQ(entry.second[i].usingType, -1);
            EXPECT_EQ(entry.second[i].preConnect, -1);
        }
    }
}

TEST_F(SiteManager, TheMarketMarkFollowsTheSpeedAnswerOfTheChosenSite)
{
    open();
    combo("cmBox_Market")->setCurrentIndex(1);
    QLabel* mark = child<QLabel>("lb_Market");
    // The fake hands out these records when the dialog asks for speed data. They are set after the
    // choice and before the message that makes the dialog look at them.
    market->speedRecords = simulatedMarketRecords(marketSites);
    PostMessage(win32::handleOf(dialog.get()), WM_MARKET_SPEED_RESULT, reinterpret_cast<WPARAM>(marketSpeedHead()), 0);
    // PostMessage only queues the answer; without this pass the label would still show its earlier
    // mark.
    testkit::processEvents();
    EXPECT_EQ(mark->text(), QString::fromUtf8("√"));
    EXPECT_EQ(mark->styleSheet(), "color:#007F00; font-weight:bold");

    // The records stay the same and only the selection moves on, so a changed mark proves that the
    // dialog looks up the chosen site and not the first or the fastest one.
    combo("cmBox_Market")->setCurrentIndex(2);   // 450 ms: fair, not good
    PostMessage(win32::handleOf(dialog.get()), WM_MARKET_SPEED_RESULT, reinterpret_cast<WPARAM>(marketSpeedHead()), 0);
    testkit::processEvents();
    EXPECT_EQ(mark->text(), "!");
    EXPECT_EQ(mark->styleSheet(), "color:#7F0000; font-weight:bold");
}

// The library's own speed tester on the simulated sites (7701 up, 7704 down): its thread
// measures in real time, so the simulation is moved on while the test waits, for a bounded
// time. Each mark is the shown site's own result, the one shown on opening included.
TEST_F(SiteManager, TheMarketMarkFollowsTheRealSpeedTestOfEachSite)
{
    // One step of the walk through the list: the combo index to choose, the port that must be
    // found there, and the mark expected once that site has been measured.
    struct Case
    {
        int index;
        int port;
        const char* mark;
    };
    // the first entry is the one shown on opening, with no site linked yet
    const Case cases[] = {{0, 7701, "√"}, {3, 7704, "!"}, {0, 7701, "√"}};
    // The dialog needs a running library here, as no fake stands in for it.
    ASSERT_TRUE(TZ_DCMarketStart());
    // Cleans up on every way out of the test, including a failed ASSERT, which returns early.
    // Speed tests and servers are ended and the simulated wire settles before the library is
    // stopped. The dialog still exists at that point, since the fixture destroys it later in
    // TearDown.
    struct Stop
    {
        ~Stop()
        {
            TZ_DCEndAllSpeedMarketServer();
            TZ_DCMarketEndServer(-1);
            quotewire::testing::settle();
            TZ_DCMarketStop();
        }
    } stop;
    // Built directly because open() would create the fake, and the speed test would then never
    // reach the simulated sites.
    dialog = std::make_unique<CDlgSiteManager>(10111, nullptr);
    dialog->show();
    QLabel* mark = child<QLabel>("lb_Market");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // Ties the table to the store: if the site list is reordered, this fails here and not as a
        // puzzling wrong mark.
        ASSERT_EQ(marketSites[size_t(c.index)].Port, c.port);
        // In the first round the box already stands on index 0, so Qt reports no change and the
        // mark must come from the test started on opening. The later rounds are real changes, and
        // the return to index 0 shows that a "!" is replaced by "√" again.
        combo("cmBox_Market")->setCurrentIndex(c.index);
        // the tester's own record of the site says what the mark must say
        int rating = -3;
        const bool rated = testkit::processEventsUntil(
            [&] {
                // Simulated time moves only when stepped, so each poll pushes it on a little and
                // lets the wire deliver before looking at the results.
                sim::SimExchange::instance().step(5);
                quotewire::testing::settle();
                char* data = nullptr;
                int count = 0;
                TZ_DCMarketGetSpeedData(data, count);
                for (int i = 0; data && i < count; ++i) {
                    SpeedTestRecord record;
                    // The data is a plain byte buffer of consecutive records; copying one out
                    // avoids reading a struct at an address that may not be aligned for it.
                    std::memcpy(&record, data + i * sizeof record, sizeof record);
                    if (record.server.port == c.port)
                        rating = record.rating;
                }
                void* raw = data;
                // Each poll fetches its own buffer, so each poll has to give it back before the
                // next one asks again.
                TZ_MarketReleaseData(raw, true);
                return rating == 1 || rating == -1 || rating == 0;
            },
            std::chrono::milliseconds(20000));
        ASSERT_TRUE(rated) << "rating " << rating;
        // The tester can have its record before the dialog has handled the message about it, hence
        // a second, shorter wait. Its result is ignored because the comparison below reports the
        // text actually shown.
        testkit::processEventsUntil([&] { return mark->text() == QString::fromUtf8(c.mark); },
                                    std::chrono::milliseconds(5000));
        EXPECT_EQ(mark->text(), QString::fromUtf8(c.mark)) << "rating " << rating;
    }
}

TEST_F(SiteManager, ChoosingATradeSiteMarksItAndMeasuresTheSites)
{
    open();
    QComboBox* trade = combo("cmBox_Trade");
    trade->setCurrentIndex(1);
    // The measurement needs time to finish before the mark is read: the 30 ms site gets 200, the
    // 450 ms site below gets 1200.
    advance(200);
    EXPECT_EQ(child<QLabel>("lb_Trade")->text(), QString::fromUtf8("√"));   // 30 ms
    trade->setCurrentIndex(2);
    advance(1200);
    EXPECT_EQ(child<QLabel>("lb_Trade")->text(), "!");                      // 450 ms
    // A site that is down shows the same "!" as a slow one; the label alone does not tell the two
    // apart.
    trade->setCurrentIndex(3);
    advance(200);
    EXPECT_EQ(child<QLabel>("lb_Trade")->text(), "!");                      // down

    bool tradeChanged = false;
    bool marketChanged = true;
    save(tradeChanged, marketChanged);
    EXPECT_TRUE(tradeChanged);
    EXPECT_FALSE(marketChanged);
    std::vector<TZ_TradeInfo> stored;
    TZ_GetTradeSiteInfo(stored, 0);
    for (size_t k = 0; k < stored.size(); ++k) {
        // The combo box lists only sites of kind 10111 while k counts the whole store. Comparing
        // with 3 works because in this test data the chosen combo entry has the same index in
        // both.
        if (stored[k].AccountType == 10111)
            EXPECT_EQ(stored[k].PreConnect, k == 3 ? 1 : 0) << k;
        else
            EXPECT_EQ(stored[k].PreConnect, tradeSites[k].PreConnect) << k;   // other kinds untouched
    }
}

// Without any trade site the market side is still set up.
TEST_F(SiteManager, NoTradeSitesLeaveTheMarketSideWorking)
{
    // Replaces the stored trade list with an empty one. This has to happen before open(), as the
    // dialog fills its boxes while it is built.
    TZ_UpdateTradeSiteInfo(nullptr, 0);
    open(10113);
    EXPECT_EQ(combo("cmBox_Trade")->count(), 0);
    EXPECT_EQ(combo("cmBox_Market")->count(), 5);
    EXPECT_EQ(child<QLabel>("lb_Trade")->text(), "!");
    market->calls.clear();
    combo("cmBox_Market")->setCurrentIndex(1);
    EXPECT_EQ(market->callsStartingWith("create").size(), 4);

    // A trade site can still be added, on an empty place and system.
    sitetest::EditorAnswerer editor(QString::fromUtf8("新期货站点"), false, "127.0.0.1", "7801");
    // The answerer must already exist at this point: the editor is modal, so click() does not
    // return until it has been closed.
    child<QPushButton>("btn_TAdd")->click();
    EXPECT_EQ(editor.opened(), 1);
    EXPECT_EQ(combo("cmBox_Trade")->count(), 1);
    // Unlike the installation's sites, a site the user added may be changed.
    EXPECT_TRUE(child<QPushButton>("btn_TModify")->isEnabled());
}

TEST_F(SiteManager, AddingAMarketSiteLinksTheServersToIt)
{
    open();
    market->calls.clear();
    sitetest::EditorAnswerer editor(QString::fromUtf8("用户行情站点"), true, "quote.example.cn", "7710");
    child<QPushButton>("btn_MAdd")->click();
    ASSERT_EQ(combo("cmBox_Market")->count(), 6);
    EXPECT_EQ(combo("cmBox_Market")->currentIndex(), 5);
    // The new site is first added to each of the four servers' lists and then chosen. It sits
    // behind the five old ones, so the create calls end in " 6 5": six sites, start index 5.
    EXPECT_EQ(market->callsStartingWith("add"),
              QStringList({"add 10211 1", "add 10212 1", "add 10213 1", "add 10214 1"}));
    EXPECT_EQ(market->callsStartingWith("create").size(), 4);
    EXPECT_TRUE(market->callsStartingWith("create").first().endsWith(" 6 5"));
    EXPECT_TRUE(child<QPushButton>("btn_MModify")->isEnabled());

    bool tradeChanged = false;
    bool marketChanged = false;
    save(tradeChanged, marketChanged);
    const auto stored = storedMarketSites();
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_EQ(sitetest::text(stored[5].Name, 128), QString::fromUtf8("用户行情站点"));
    EXPECT_EQ(std::string(stored[5].Address), "quote.example.cn");
    EXPECT_EQ(stored[5].UsingType, 17);
    EXPECT_EQ(stored[5].DomainFlag, 1);
    EXPECT_EQ(stored[5].PreConnect, 1);

    // Read back from the file, the user's domain site is a domain site again.
    sitetest::resetStore();
    // The store was just reset, so this list has to come from the file at path. That shows the
    // domain flag survives writing and reading and is not merely remembered.
    char* records = nullptr;
    int count = 0;
    ASSERT_EQ(TZ_GetMarketSiteInfo(records, count, path.c_str(), false), 0);
    ASSERT_EQ(count, 6);
    TZ_MarketInfo reread;
    // Record 5 is the sixth, where the added site was appended.
    std::memcpy(&reread, records + 5 * sizeof(TZ_MarketInfo), sizeof reread);
    EXPECT_EQ(reread.DomainFlag, 1);
    TZ_GetMarketSiteInfo(records, count, nullptr, true);
}

TEST_F(SiteManager, AddingTheFirstMarketSiteCreatesTheServers)
{
    TZ_UpdateMarketSiteInfo(nullptr, 0);
    open();
    ASSERT_EQ(combo("cmBox_Market")->count(), 0);
    sitetest::EditorAnswerer editor(QString::fromUtf8("唯一行情"), false, "127.0.0.1", "7701");
    child<QPushButton>("btn_MAdd")->click();
    // With an empty list there were no servers whose list could be extended, so no "add" is
    // expected. The four servers are created twice instead, which makes eight calls, each with one
    // site and start index 0.
    EXPECT_TRUE(market->callsStartingWith("add").isEmpty());
    EXPECT_EQ(market->callsStartingWith("create").size(), 8);   // the first link, then the choice
    EXPECT_TRUE(market->callsStartingWith("create").first().endsWith(" 1 0"));
}

// One attempt to add a site and the answer it must get. The market field selects the list and the
// button used; a null message means the site is accepted and no box appears.
struct DuplicateCase
{
    const char* label;
    bool market;
    const char* name;
    const char* address;
    const char* port;
    const char* message;   // nullptr: accepted
};
const DuplicateCase duplicateCases[] = {
    {"market address and port", true, "新行情", "127.0.0.1", "7702", "该站点地址已存在，无需重复添加!"},
    {"market name", true, "深圳联通行情主站", "127.0.0.1", "7790", "重复的站点名称，操作失败!"},
    {"market address on another port", true, "新行情", "127.0.0.1", "7790", nullptr},
    {"trade address and port of the kind", false, "新交易", "127.0.0.1", "7803", "该站点地址已存在，无需重复添加!"},
    {"trade name of another kind", false, "上海电信信用主站", "127.0.0.1", "7890", "重复的站点名称，操作失败!"},
};

TEST_F(SiteManager, DuplicateSitesAreRefused)
{
    for (const auto& c : duplicateCases) {
        SCOPED_TRACE(c.label);
        open();
        QComboBox* list = combo(c.market ? "cmBox_Market" : "cmBox_Trade");
        // Counted anew after each opening, so the expected size does not depend on whether a site
        // accepted in an earlier row is still listed.
        const int before = list->count();
        sitetest::MessageBoxAnswerer boxes;
        sitetest::EditorAnswerer editor(QString::fromUtf8(c.name), false, c.address, c.port);
        child<QPushButton>(c.market ? "btn_MAdd" : "btn_TAdd")->click();
        // A refused site leaves the list as it was and shows exactly one box; an accepted one adds
        // one entry silently. With five market sites, row one must still give 5.
        EXPECT_EQ(list->count(), before + (c.message ? 0 : 1));
        EXPECT_EQ(boxes.texts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        dialog.reset();
    }
}

// A trade site with the address and port of a credit site is a new normal site.
TEST_F(SiteManager, ATradeAddressOfAnotherKindIsAccepted)
{
    // The credit kind gets the address first; after that the same address and port are offered to
    // the normal kind, whose list must grow from 4 to 5.
    open(10112);
    sitetest::EditorAnswerer editor(QString::fromUtf8("新信用站点"), false, "127.0.0.1", "7805");
    child<QPushButton>("btn_TAdd")->click();
    dialog.reset();
    open(10111);
    sitetest::EditorAnswerer again(QString::fromUtf8("新普通站点"), false, "127.0.0.1", "7805");
    child<QPushButton>("btn_TAdd")->click();
    EXPECT_EQ(combo("cmBox_Trade")->count(), 5);
}

TEST_F(SiteManager, ModifyingAndDeletingAUserSite)
{
    open();
    {
        sitetest::EditorAnswerer editor(QString::fromUtf8("用户行情"), false, "127.0.0.1", "7790");
        child<QPushButton>("btn_MAdd")->click();
    }
    ASSERT_EQ(combo("cmBox_Market")->currentIndex(), 5);
    {
        // Each answerer lives in its own block, so it answers for one click only and cannot meet
        // the next editor. The empty name stands for leaving that field untouched.
        sitetest::EditorAnswerer editor(QString(), false, "127.0.0.1", "7791");   // the name stays
        child<QPushButton>("btn_MModify")->click();
        EXPECT_EQ(editor.opened(), 1);
    }
    EXPECT_EQ(combo("cmBox_Market")->currentText(), QString::fromUtf8("用户行情"));

    market->calls.clear();
    {
        // Answering no must leave everything as it is: still six entries and not a single call to
        // the servers.
        sitetest::MessageBoxAnswerer no(false);
        child<QPushButton>("btn_MDelete")->click();
        EXPECT_EQ(no.texts(), QStringList{QString::fromUtf8("确定删除当前选中站点？")});
    }
    EXPECT_EQ(combo("cmBox_Market")->count(), 6);
    EXPECT_TRUE(market->calls.isEmpty());
    {
        sitetest::MessageBoxAnswerer yes(true);
        child<QPushButton>("btn_MDelete")->click();
    }
    EXPECT_EQ(combo("cmBox_Market")->count(), 5);
    EXPECT_EQ(combo("cmBox_Market")->currentIndex(), 0);
    // The servers are told port 7791, the value after the change and not the 7790 the site was
    // added with. The selection then falls back to the first entry, so the servers restart on the
    // remaining five sites from index 0 without being ended.
    EXPECT_EQ(market->callsStartingWith("del"),
              QStringList({"del 10211 7791", "del 10212 7791", "del 10213 7791", "del 10214 7791"}));
    EXPECT_EQ(market->callsStartingWith("create").first(), "create 10211 5 0");
    EXPECT_TRUE(market->callsStartingWith("end").isEmpty());
}

TEST_F(SiteManager, DeletingTheOnlyLinkedSiteEndsTheServers)
{
    std::vector<TZ_MarketInfo> one = {sitetest::marketSite("唯一行情", "127.0.0.1", 7701, 16, 1)};
    TZ_UpdateMarketSiteInfo(reinterpret_cast<char*>(one.data()), 1);
    market = std::make_unique<FakeMarketCalls>();
    market->linked = {serverRecordOf(one[0])};
    // Gives the fake one existing server on the only site. Just one "end" is therefore expected
    // below, not four.
    market->CreateServer(TZDCMARKET_STOCK, market->linked.data(), 1, 0);
    open();
    // Also removes the create call made by hand above, which would otherwise spoil the check that
    // deleting creates nothing.
    market->calls.clear();
    sitetest::MessageBoxAnswerer yes(true);
    child<QPushButton>("btn_MDelete")->click();
    EXPECT_EQ(combo("cmBox_Market")->count(), 0);
    EXPECT_EQ(market->callsStartingWith("end").size(), 1);
    EXPECT_TRUE(market->callsStartingWith("create").isEmpty());
}

TEST_F(SiteManager, ModifyOrDeleteWithoutAChoiceSaysSo)
{
    TZ_UpdateMarketSiteInfo(nullptr, 0);
    TZ_UpdateTradeSiteInfo(nullptr, 0);
    open();
    sitetest::MessageBoxAnswerer boxes;
    // QAbstractButton::click() does nothing on a disabled button, so these four messages also
    // prove that the buttons stay enabled while the lists are empty, unlike with an installation
    // site selected. The texts are compared in click order.
    for (const char* button : {"btn_MModify", "btn_MDelete", "btn_TModify", "btn_TDelete"})
        child<QPushButton>(button)->click();
    EXPECT_EQ(boxes.texts(), QStringList({QString::fromUtf8("请选择需要修改的站点!"), QString::fromUtf8("请选择需要删除的站点!"),
                                          QString::fromUtf8("请选择需要修改的站点!"), QString::fromUtf8("请选择需要删除的站点!")}));
}

TEST_F(SiteManager, TheSpeedTestDialogHandsItsChoicesBack)
{
    open();
    market->speedRecords = simulatedMarketRecords(marketSites);
    // Registered before the click further down, which blocks until the speed-test dialog closes.
    // The steps inside run while that dialog is open.
    sitetest::whenModal([this](QWidget* modal) {
        auto* speed = qobject_cast<CDlgSiteSpeed*>(modal);
        ASSERT_NE(speed, nullptr);
        // The answer is posted to the manager dialog's window, not to the speed-test dialog, yet
        // the latter's table must show the result.
        PostMessage(win32::handleOf(dialog.get()), WM_MARKET_SPEED_RESULT,
                    reinterpret_cast<WPARAM>(marketSpeedHead()), 0);
        advance(200);
        auto* table = speed->findChild<QTableView*>("tV_TSite");
        table->setCurrentIndex(table->model()->index(1, 0));
        // btn_Select acts on the list being shown: first row 1 of the trade sites, then, after the
        // radio button switches lists, row 4 of the market sites.
        speed->findChild<QPushButton*>("btn_Select")->click();
        speed->findChild<QRadioButton*>("rBtn_Market")->click();
        auto* quotes = speed->findChild<QTableView*>("tV_MSite");
        EXPECT_EQ(quotes->model()->index(0, 4).data().toString(), QString::fromUtf8("良好"));
        quotes->setCurrentIndex(quotes->model()->index(4, 0));
        speed->findChild<QPushButton*>("btn_Select")->click();
        // Cancel only closes the dialog. Both choices were handed over when they were selected, so
        // they must survive it.
        speed->findChild<QPushButton*>("btn_Cancel")->click();
    });
    market->calls.clear();
    child<QPushButton>("btn_SiteSpeed")->click();
    EXPECT_EQ(combo("cmBox_Market")->currentIndex(), 4);
    EXPECT_EQ(combo("cmBox_Trade")->currentIndex(), 1);
    EXPECT_EQ(market->callsStartingWith("create").first(), "create 10211 5 4");
}

TEST_F(SiteManager, DoModalSetSiteWndSavesWhateverWayTheDialogCloses)
{
    // open() is not used here, as DoModalSetSiteWnd builds its own dialog, so the fake has to be
    // made by hand first.
    market = std::make_unique<FakeMarketCalls>();
    sitetest::whenModal([](QWidget* modal) {
        modal->findChild<QComboBox*>("cmBox_Trade")->setCurrentIndex(2);
        // Leaves through the close button of the window without confirming anything; the new trade
        // choice must be saved all the same.
        modal->findChild<QToolButton*>("siteCloseButton")->click();
    });
    bool tradeChanged = false;
    bool marketChanged = true;
    bool reserved = true;
    EXPECT_EQ(DoModalSetSiteWnd(10111, 0, tradeChanged, marketChanged, reserved, nullptr, false), 0);
    EXPECT_TRUE(tradeChanged);
    EXPECT_FALSE(marketChanged);
    EXPECT_FALSE(reserved);
    std::vector<TZ_TradeInfo> stored;
    TZ_GetTradeSiteInfo(stored, 0);
    EXPECT_EQ(stored[2].PreConnect, 1);
    EXPECT_EQ(stored[0].PreConnect, 0);

    // With the trade server linked to the marked site, set-up chooses that site again and
    // closing changes nothing.
    std::vector<CTZDCTradeServerInfo> servers;
    // Builds the server list from the sites of kind 10111 in store order, so that start index 2
    // below is the site just marked and also entry 2 of the combo box.
    for (const auto& site : stored) {
        if (site.AccountType != 10111)
            continue;
        CTZDCTradeServerInfo record;
        std::memset(&record, 0, sizeof record);
        std::memcpy(record.address, site.Address, 127);
        std::memcpy(record.name, site.Name, 127);
        record.port = site.Port;
        record.accountType = site.AccountType;
        servers.push_back(record);
    }
    ASSERT_GT(TZ_DCTradeCreateServer(TZDCTRADE_NORMAL, servers.data(), static_cast<int>(servers.size()), 2), 0);
    sitetest::whenModal([](QWidget* modal) {
        EXPECT_EQ(modal->findChild<QComboBox*>("cmBox_Trade")->currentIndex(), 2);
        modal->findChild<QPushButton*>("btn_Cancel")->click();
    });
    // tradeChanged still holds true from the first run, so the false checked next must come from
    // this one.
    EXPECT_EQ(DoModalSetSiteWnd(10111, 0, tradeChanged, marketChanged, reserved, nullptr, false), 0);
    EXPECT_FALSE(tradeChanged);
    EXPECT_FALSE(marketChanged);
}

} // namespace

namespace {

// After the speed tests both marks show the chosen sites as good; with SITE_SCREENSHOT_DIR
// set, the dialog and its speed-test dialog are saved there as pictures.
TEST_F(SiteManager, MarksShowBothChosenSitesAfterASpeedTest)
{
    open();
    combo("cmBox_Market")->setCurrentIndex(1);
    combo("cmBox_Trade")->setCurrentIndex(1);
    // The records have to be in place before the speed-test dialog opens, since the market answer
    // is posted while it is still running.
    market->speedRecords = simulatedMarketRecords(marketSites);
    const QString pictures = qEnvironmentVariable("SITE_SCREENSHOT_DIR");
    sitetest::whenModal([&](QWidget* modal) {
        modal->findChild<QPushButton*>("btn_Speed")->click();
        // Long enough for the whole round of trade sites, including the one in row 3 that must end
        // as a failed connection.
        advance(1400);
        PostMessage(win32::handleOf(dialog.get()), WM_MARKET_SPEED_RESULT,
                    reinterpret_cast<WPARAM>(marketSpeedHead()), 0);
        testkit::processEvents();
        testkit::processEvents();
        auto* trade = modal->findChild<QTableView*>("tV_TSite");
        EXPECT_EQ(trade->model()->index(3, 4).data().toString(), QString::fromUtf8("连接失败"));
        if (!pictures.isEmpty())
            modal->grab().save(pictures + "/site_speed_dialog.png");
        modal->findChild<QPushButton*>("btn_Cancel")->click();
    });
    child<QPushButton>("btn_SiteSpeed")->click();
    // Once the modal dialog is gone, the manager's own measurement gets time to finish and the
    // market answer is posted once more, so that both labels are up to date when read.
    advance(100);
    PostMessage(win32::handleOf(dialog.get()), WM_MARKET_SPEED_RESULT, reinterpret_cast<WPARAM>(marketSpeedHead()), 0);
    testkit::processEvents();
    EXPECT_EQ(child<QLabel>("lb_Market")->text(), QString::fromUtf8("√"));
    EXPECT_EQ(child<QLabel>("lb_Trade")->text(), QString::fromUtf8("√"));
    if (!pictures.isEmpty())
        dialog->grab().save(pictures + "/site_manager_dialog.png");
}

} // namespace

// A changed list that cannot be written is told, and the file keeps every byte it had.
TEST_F(SiteManager, AWriteThatFailsIsToldAndTheFileKept)
{
    // The two ways a write can fail here: vanish moves the file away while the dialog is open,
    // otherwise the file is made read-only.
    struct FailCase { const char* label; bool vanish; };
    const FailCase cases[] = {{"read-only file", false}, {"file removed meanwhile", true}};
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.label);
        const QString file = QString::fromStdString(path);
        QFile original(file);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // The bytes are read before the dialog opens, so the later comparison covers anything the
        // dialog does to the file from set-up to the failed save.
        const QByteArray before = original.readAll();
        original.close();
        open();
        // A click toggles the box, so each round produces a change in both lists whatever state
        // the boxes opened in. Without a change there would be nothing to write and nothing to
        // fail.
        child<QCheckBox>("ckBox_MFast")->click();
        child<QCheckBox>("ckBox_TFast")->click();
        if (c.vanish)
            ASSERT_TRUE(QFile::rename(file, file + ".away"));
        else
            QFile::setPermissions(file, QFile::ReadOwner);
        sitetest::MessageBoxAnswerer boxes;
        bool tradeChanged = false;
        bool marketChanged = false;
        save(tradeChanged, marketChanged);
        // The flags tell that the settings differ, not that they reached the file, so both are
        // true even though the write fails. The user sees one box naming both lists, not one for
        // each.
        EXPECT_TRUE(tradeChanged);
        EXPECT_TRUE(marketChanged);
        EXPECT_EQ(boxes.texts(),
                  QStringList(QString::fromUtf8("站点文件无法写入，交易站点和行情站点设置未能保存，站点文件保持原样！")));
        if (c.vanish) {
            // Puts the file back under its own name, both for the comparison and for whatever uses
            // it next.
            ASSERT_TRUE(QFile::rename(file + ".away", file));
        }
        // Write permission is restored in either case, so that the read-only round does not hinder
        // the next one.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_EQ(original.readAll(), before);
        original.close();
        dialog.reset();
    }
}
