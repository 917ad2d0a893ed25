/*
 * Drives the module from outside, as the frame would: through the registry and the plugin
 * library's entry points, then by pressing buttons in its windows. The fixture owns the windows it
 * opens and closes them before the inherited surroundings are torn down. Message boxes and dialogs
 * are handled by helper objects that exist before the click that opens them and are asked
 * afterwards what appeared. For the ETF list, a fake stands in for the market library's calls and
 * records the buffers it gives out and gets back.
 */
#include "FundbasketTestSupport.h"

#include "fundbasket/common/constants.h"
#include "fundbasket/main/etfinfocalls.h"
#include "fundbasket/main/fundbasket.h"
#include "fundbasket/panes/bottomqueryarea.h"
#include "fundbasket/panes/leftetflistarea.h"
#include "fundbasket/panes/topbasketlistarea.h"
#include "fundbasket/workers/uidatamanager.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PluginEntry.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLibrary>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstring>
#include <memory>
#include <set>

using namespace fundbaskettest;

namespace {

QString pluginPath()
{
    return testkit::programFolder() + "/plugins/libfundbasket.so";
}

// Gives null if the library can't be loaded or lacks the name. The pointer outlives the local
// QLibrary, whose destructor doesn't unload the library. Proc has to match the exported function,
// as the cast checks nothing.
template <typename Proc>
Proc entryPoint(const char* name)
{
    QLibrary library(pluginPath());
    return reinterpret_cast<Proc>(library.resolve(name));
}


class ModuleEntryTest : public ModuleWorld
{
protected:
    // The windows go first, while what the base class set up for them is still there.
    void TearDown() override
    {
        windows.clear();
        ModuleWorld::TearDown();
    }

    // A new module window through the registry, as the frame opens a tab.
    fundbasket* open(QWidget* parent)
    {
        void* widget = nullptr;
        bool isNew = false;
        TZ_ActivaQtWidget(0, 20000, 20101, parent, widget, isNew);
        auto* window = qobject_cast<fundbasket*>(static_cast<QWidget*>(widget));
        // The fixture owns the window although it may also have a parent. A QObject that is
        // deleted first leaves its parent's child list, so it isn't deleted twice. A null result
        // is not stored, and the tests assert on it.
        if (window)
            windows.emplace_back(window);
        return window;
    }

    void clickAdd(fundbasket* window)
    {
        window->topArea()->findChild<QPushButton*>("btnAdd")->click();
    }

    QWidget tabHost;   // the frame's tab host; its windows are closed before it goes
    std::vector<std::unique_ptr<fundbasket>> windows;
    BoxAnswerer boxes;
};

// The market library's ETF list calls with buffers of our own: which outputs are handed out
// and what came back.
class FakeEtfInfo : public EtfInfoCalls
{
public:
    bool giveHead = true;
    bool giveList = true;
    int calls = 0;
    // Holds addresses rather than counts, so releasing something that was not handed out, null
    // included, makes the two sets differ.
    std::set<void*> handedOut;
    std::set<void*> released;

    // An output that isn't granted stays as the caller set it, and the result is 0 only if both
    // are given. With the head alone the result is -1 although one buffer is live, so the caller
    // has to release after a failure too.
    int etfInfo(int, char* code, int market, char*& head, char*& list) override
    {
        ++calls;
        askedCode = code;
        askedMarket = market;
        if (giveHead) {
            head = new char[sizeof(CTZMD_struETFRedemptionHead)]();
            auto* record = reinterpret_cast<CTZMD_struETFRedemptionHead*>(head);
            std::strcpy(record->code, code);
            // Agrees with the single entry written to the list buffer below.
            record->componentCount = 1;
            handedOut.insert(head);
        }
        if (giveList) {
            list = new char[sizeof(CTZMD_struETFRedemptionCodeList)]();
            std::strcpy(list, "600000");
            handedOut.insert(list);
        }
        return giveHead && giveList ? 0 : -1;
    }
    // The address is noted before the reference is cleared. Deleting as char* matches the new
    // char[] in etfInfo(), and the caller is left with null instead of a dangling pointer.
    void release(void*& buffer) override
    {
        released.insert(buffer);
        delete[] static_cast<char*>(buffer);
        buffer = nullptr;
    }
    std::string askedCode;
    int askedMarket = -1;
};

} // namespace

TEST_F(ModuleEntryTest, RegistersItsTitlesAndWindowId)
{
    void* records = nullptr;
    int count = 0;
    ASSERT_EQ(TZ_GetRegitWnd(records, count), 0);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        PluginRegistration record;
        // Records lie PLUGIN_REGISTRATION_SIZE bytes apart, so record 2 starts at twice that
        // offset. Copying into a local avoids reading through a pointer that may be misaligned.
        std::memcpy(&record, static_cast<const char*>(records) + size_t(i) * PLUGIN_REGISTRATION_SIZE, sizeof record);
        if (record.groupId != 20000 || record.windowId != 20101)
            continue;
        found = true;
        EXPECT_EQ(QByteArray(record.title), win32::toGbk(QStringLiteral("ETF趋势套利(beta版)")));
        EXPECT_EQ(QByteArray(record.name), QByteArray(record.title));
        EXPECT_STREQ(record.maxSizeKey, "ETFTradeMax");
        EXPECT_STREQ(record.minSizeKey, "ETFTradeMin");
        EXPECT_EQ(record.runtimeClassRef, 0u);
    }
    TZ_RegistWnd_ReleasePointer(records, true);
    EXPECT_TRUE(found);
    // a second registration is refused by the registry; the module still answers its id
    auto registInit = entryPoint<TZ_RegistInitProc>("TZ_RegistInit");
    ASSERT_TRUE(registInit);
    EXPECT_EQ(registInit(), 20101);
}

TEST_F(ModuleEntryTest, LoggedInAccountOpensWithoutLoginAndTheRecordCarriesTheTitle)
{
    logInNormalAccount();
    LoginCanceller login;
    fundbasket* first = open(&tabHost);
    ASSERT_TRUE(first);
    EXPECT_FALSE(login.dialogShown);
    EXPECT_EQ(first->parentWidget(), &tabHost);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("ETF趋势套利beta版"));
    const FunctionOpenRecord& record = first->functionOpenRecord();
    // Windows are numbered from 1 in the order they open. The registry gives 1 and 2 here and the
    // plugin's own function gives 3 below, so both ways share one count.
    EXPECT_EQ(record.instance, 1);
    EXPECT_EQ(record.groupId, 20000);
    EXPECT_EQ(record.windowId, 20101);
    EXPECT_EQ(QByteArray(record.title), win32::toGbk(QStringLiteral("ETF趋势套利beta版")));
    EXPECT_TRUE(first->topArea() && first->bottomArea() && first->rightArea());

    fundbasket* second = open(&tabHost);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->functionOpenRecord().instance, 2);

    // the window-id output is the widget's own handle
    auto create = entryPoint<TZ_CreateQtWidgetProc>("TZ_CreateQtWidget");
    QWidget* made = nullptr;
    int windowId = 0;
    ASSERT_TRUE(create(&tabHost, &made, &windowId));
    windows.emplace_back(qobject_cast<fundbasket*>(made));
    EXPECT_EQ(HWND(windowId), win32::handleOf(made));
    EXPECT_EQ(windows.back()->functionOpenRecord().instance, 3);
}

TEST_F(ModuleEntryTest, WithoutAccountTheCancelledLoginCreatesNothing)
{
    auto create = entryPoint<TZ_CreateQtWidgetProc>("TZ_CreateQtWidget");
    ASSERT_TRUE(create);
    LoginCanceller login;
    // Both outputs start with recognisable values, so a write on the failure path shows. Starting
    // from null and 0 would hide a function that clears them.
    QWidget* const untouched = &tabHost;
    QWidget* widget = untouched;
    int windowId = 4242;
    const int before = fundbasket::openCount();
    EXPECT_FALSE(create(&tabHost, &widget, &windowId));
    EXPECT_TRUE(login.dialogShown);
    EXPECT_EQ(widget, untouched);
    EXPECT_EQ(windowId, 4242);
    EXPECT_EQ(fundbasket::openCount(), before);
    // Finds a window that was built under the parent but not reported to the caller.
    EXPECT_TRUE(tabHost.findChildren<fundbasket*>().isEmpty());
}

TEST_F(ModuleEntryTest, AtMostFourWindowsAndAnotherOneAfterAClose)
{
    logInNormalAccount();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(open(&tabHost));
    ASSERT_EQ(fundbasket::openCount(), 4);
    // The limit concerns all open windows, so each of them has to refuse. Clearing the texts
    // before a click ties one refusal to that click.
    for (auto& window : windows) {
        boxes.clear();
        clickAdd(window.get());
        EXPECT_EQ(boxes.texts(), QStringList(QStringLiteral("达到窗口多开数量上限")));
    }
    // the ETF list's context menu asks the same way
    boxes.clear();
    windows[1]->leftArea()->contextMenu()->actions().last()->trigger();   // "新增套利"
    EXPECT_EQ(boxes.texts(), QStringList(QStringLiteral("达到窗口多开数量上限")));
    // None of the five attempts, four buttons and one menu entry, reached the frame: the refusal
    // comes before the request.
    EXPECT_TRUE(frame.opened.empty());

    windows.pop_back();
    EXPECT_EQ(fundbasket::openCount(), 3);
    boxes.clear();
    clickAdd(windows[0].get());
    EXPECT_TRUE(boxes.texts().isEmpty());
    ASSERT_EQ(frame.opened.size(), 1u);
    EXPECT_EQ(frame.opened[0].instance, 1);   // fixed when the window was built
    EXPECT_EQ(frame.opened[0].groupId, 20000);
    EXPECT_EQ(frame.opened[0].windowId, 20101);
    EXPECT_EQ(QByteArray(frame.opened[0].title), win32::toGbk(WindowTitle));
    EXPECT_EQ(frame.secondParams[0], 0);
}

TEST_F(ModuleEntryTest, WindowWithoutParentNeverAsksTheFrame)
{
    fundbasket loose(nullptr);
    clickAdd(&loose);
    EXPECT_TRUE(frame.opened.empty());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// The callback runs while the first box is open, which makes the second call a nested one. It
// returns Cancel although it offers just Ok, and its text doesn't appear among those shown. A
// caller can therefore get Cancel without the user having chosen it.
TEST_F(ModuleEntryTest, SecondMessageBoxWhileOneIsOpenIsCancel)
{
    int nested = 0;
    boxes.duringBox = [&nested] { nested = fundbasket::showMessageBox(nullptr, QStringLiteral("再一个"), QMessageBox::Ok); };
    const int result = fundbasket::showMessageBox(nullptr, QStringLiteral("一个"), QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(result, QMessageBox::Ok);
    EXPECT_EQ(nested, QMessageBox::Cancel);
    EXPECT_EQ(boxes.texts(), QStringList(QStringLiteral("一个")));
    // free again afterwards
    boxes.duringBox = nullptr;
    // The callback is removed first, or this box would start a nested one again.
    EXPECT_EQ(fundbasket::showMessageBox(nullptr, QStringLiteral("又一个"), QMessageBox::Ok), QMessageBox::Ok);
}

TEST_F(ModuleEntryTest, TheModulesBoxDrawsItsOwnTitleBarAndBorderOverItsWindow)
{
    QWidget window;
    window.setGeometry(100, 100, 1000, 700);
    window.show();
    bool framed = false;
    QPoint centre;
    // The box has to be examined while it is open. If it isn't found, framed stays false and
    // centre stays at (0, 0), so both checks below fail.
    boxes.duringBox = [&] {
        auto* box = window.findChild<QMessageBox*>();
        if (!box)
            return;
        framed = (box->windowFlags() & Qt::FramelessWindowHint) && box->findChild<QWidget*>("boxTitleBar");
        centre = box->frameGeometry().center();
    };
    fundbasket::showMessageBox(&window, QStringLiteral("股票委托成功!"), QMessageBox::Ok);
    EXPECT_TRUE(framed);
    // Adds the horizontal and vertical distances: one pixel of rounding on both axes makes 2 and
    // passes, while 2 and 1 make 3 and fail.
    EXPECT_LE((centre - window.frameGeometry().center()).manhattanLength(), 2);
}

TEST_F(ModuleEntryTest, CreationListShowsOrTellsAndReleasesEveryBuffer)
{
    FakeEtfInfo market;
    // The fake has to stay alive while it is installed, so the last line takes it out again before
    // it goes out of scope.
    EtfInfoCalls::install(&market);
    fundbasket window(nullptr);
    auto* etfListButton = window.topArea()->findChild<QPushButton*>("btnEtfList");

    // no current ETF: nothing is asked for
    etfListButton->click();
    EXPECT_EQ(boxes.texts(), QStringList(QStringLiteral("未获取到对应的ETF清单！")));
    EXPECT_EQ(market.calls, 0);

    QByteArray code("510300");
    // Pads the 6 digits with 18 zero bytes to a length of 24.
    code.append(QByteArray(24 - code.size(), '\0'));
    UiDataManager* store = window.dataManager().uiDataManager();
    store->setCurrentEtfCode(code);
    EtfFullInfo info;
    std::strcpy(info.head.code, "510300");
    info.head.market = 1;
    store->setCurrentEtfInfo(info, false);

    const struct
    {
        // The list is shown only if both parts arrive; otherwise the message appears. The two
        // middle cases matter for the buffers, since one is live although the call failed.
        const char* name;
        bool head;
        bool list;
        bool shown;
    } cases[] = {{"neither", false, false, false}, {"head only", true, false, false},
                 {"list only", false, true, false}, {"both", true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        market.giveHead = c.head;
        market.giveList = c.list;
        DialogCloser closer("TZ_QEtfListPopup");
        etfListButton->click();
        EXPECT_EQ(closer.titles.size(), c.shown ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(closer.titles.value(0), QStringLiteral("ETF申购赎回清单"));
        }
        EXPECT_EQ(boxes.texts(), c.shown ? QStringList() : QStringList(QStringLiteral("未获取到对应的ETF清单！")));
        // The sets grow over the four cases and have to agree after each one, whether or not the
        // popup was shown.
        EXPECT_EQ(market.released, market.handedOut);
        EXPECT_EQ(market.askedCode, "510300");
        EXPECT_EQ(market.askedMarket, 1);
    }
    EtfInfoCalls::install(nullptr);
}

TEST_F(ModuleEntryTest, SettingsRefreshTheQueryTabAndPositionsGetTabs)
{
    fundbasket window(nullptr);
    // Stays in scope for both clicks on the settings button, so the second dialog is covered too.
    DialogCloser closer("EtfSettingDialog");
    window.topArea()->findChild<QPushButton*>("btnSetting")->click();
    EXPECT_EQ(closer.titles, QStringList(QStringLiteral("ETF设置")));
    EXPECT_EQ(window.bottomArea()->refreshCount(), 1) << "also after cancel";

    BasketBuySell label{};
    std::strcpy(label.name, "买510300×2");
    emit window.topArea()->basketLocalTradeSignal(QStringLiteral("P001"), label);
    QTabWidget* tabs = window.bottomArea()->queryTabs();
    // Asserted because the next checks rely on index 5: the new tab is the sixth and last.
    ASSERT_EQ(tabs->count(), 6);
    EXPECT_EQ(tabs->tabText(5), QStringLiteral("买510300×2"));
    EXPECT_EQ(tabs->currentIndex(), 5);
    // a position tab is not a query tab
    window.topArea()->findChild<QPushButton*>("btnSetting")->click();
    // Still 1, because the position tab is now the current one and the refresh is meant for a
    // query tab.
    EXPECT_EQ(window.bottomArea()->refreshCount(), 1);

    emit window.topArea()->updateTitleChanged(QStringLiteral("510300 沪深300ETF"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("510300 沪深300ETF"));
}

// A futures user opens the module, whose own login puts a normal account beside: the window
// names the account it trades in its fund bar, whatever the menu window shows.
TEST_F(ModuleEntryTest, TheWindowNamesTheAccountItTrades)
{
    // This account is logged in first, so a window that simply took the first login would show
    // 880003 instead of 880001.
    logInAccount(10113, "880003");
    logInNormalAccount();

    fundbasket* window = open(&tabHost);
    ASSERT_TRUE(window);
    auto* account = window->topArea()->findChild<QLabel*>("showFundAccount");
    auto* caption = window->topArea()->findChild<QLabel*>("labelFundAccount");
    ASSERT_TRUE(account && caption);
    EXPECT_EQ(caption->text(), QStringLiteral("资金账号："));
    // Waits up to ten seconds, since the label may be filled after the window has opened. On
    // failure the text found is printed.
    EXPECT_TRUE(testkit::processEventsUntil([account] { return account->text() == QStringLiteral("880001"); },
                                            std::chrono::seconds(10)))
        << account->text().toStdString();
}
