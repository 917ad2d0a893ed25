/*
 * Checks the combination plugin from outside, as its host sees it: through the hub's calls for
 * listing and activating windows, and through symbols resolved straight from the shared library.
 * The fixture keeps the windows it is given in one list and deletes them itself, so a test that
 * creates one by hand must add it to that list. The tests cover the registration record, creation
 * with and without a logged-in account, and several modules living side by side in one process.
 */
#include "CombWorld.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PanelHubRecords.h"
#include "platform/panelhub/PluginEntry.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/win32/CodePage.h"
#include "spreadbook/positions/TZStk_PosScan.h"
#include "deskwidgets/record/TcTableView.h"
#include <QLibrary>
#include <QPushButton>
#include <QTimer>
#include <cstring>

using namespace comb;
using namespace combtest;

namespace {

QString pluginPath(const char* name)
{
    return testkit::programFolder() + "/plugins/lib" + name + ".so";
}

template <typename Proc>
Proc entryPoint(const char* name)
{
    // The QLibrary object dies on return, but its destructor does not unload the library, so the
    // returned pointer stays callable. A symbol or library that is not found gives null, which
    // callers must test before calling.
    QLibrary library(pluginPath("spreadbook"));
    return reinterpret_cast<Proc>(library.resolve(name));
}


class ModuleEntryTest : public fundbaskettest::ModuleWorld
{
protected:
    void TearDown() override
    {
        // The windows go before the base fixture is torn down. Deleting a child also takes it off
        // tabHost, so the host does not delete it a second time.
        for (QWidget* window : windows)
            delete window;
        windows.clear();
        ModuleWorld::TearDown();
    }
    QWidget* open(int group, int windowId)
    {
        void* widget = nullptr;
        bool isNew = false;
        TZ_ActivaQtWidget(0, group, windowId, &tabHost, widget, isNew);
        if (widget) {
            // The fixture owns the window from here on. If closing deleted it, the list would keep
            // a dangling pointer and TearDown would delete it twice.
            static_cast<QWidget*>(widget)->setAttribute(Qt::WA_DeleteOnClose, false);
            windows.push_back(static_cast<QWidget*>(widget));
        }
        return static_cast<QWidget*>(widget);
    }
    QWidget tabHost;
    std::vector<QWidget*> windows;
};

} // namespace

TEST_F(ModuleEntryTest, RegistersTheAlgorithmWindow)
{
    void* records = nullptr;
    int count = 0;
    ASSERT_EQ(TZ_GetRegitWnd(records, count), 0);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        PluginRegistration record;
        // The records lie one after another as raw bytes, record i at i *
        // PLUGIN_REGISTRATION_SIZE. Copying into a local lets the fields be read whatever the
        // alignment of the block.
        std::memcpy(&record, static_cast<const char*>(records) + size_t(i) * PLUGIN_REGISTRATION_SIZE, sizeof record);
        if (record.groupId != 40000 || record.windowId != 10120)
            continue;
        found = true;
        EXPECT_EQ(QByteArray(record.title), win32::toGbk(QStringLiteral("QT-沪深Tessvar")));
        EXPECT_EQ(QByteArray(record.name), QByteArray(record.title));
        EXPECT_STREQ(record.maxSizeKey, "BasketStraMax");
        EXPECT_STREQ(record.minSizeKey, "BasketStraMin");
    }
    TZ_RegistWnd_ReleasePointer(records, true);
    EXPECT_TRUE(found);
    auto registInit = entryPoint<TZ_RegistInitProc>("TZ_RegistInit");
    ASSERT_TRUE(registInit);
    EXPECT_EQ(registInit(), 10120);
}

TEST_F(ModuleEntryTest, LoggedInAccountGetsAHiddenWindowWithoutLogin)
{
    logInNormalAccount();
    fundbaskettest::LoginCanceller login;
    auto create = entryPoint<TZ_CreateQtWidgetProc>("TZ_CreateQtWidget");
    ASSERT_TRUE(create);
    QWidget* made = nullptr;
    int windowId = 0;
    ASSERT_TRUE(create(&tabHost, &made, &windowId));
    ASSERT_TRUE(made);
    made->setAttribute(Qt::WA_DeleteOnClose, false);
    windows.push_back(made);
    EXPECT_FALSE(login.dialogShown);
    EXPECT_TRUE(made->isHidden());
    EXPECT_EQ(made->parentWidget(), &tabHost);
    EXPECT_EQ(HWND(windowId), win32::handleOf(made));
    EXPECT_STREQ(made->metaObject()->className(), "QWidget");   // no meta object of its own
    EXPECT_EQ(made->objectName(), "spreadbook");
}

TEST_F(ModuleEntryTest, WithoutAccountACancelledLoginLeavesNothing)
{
    auto create = entryPoint<TZ_CreateQtWidgetProc>("TZ_CreateQtWidget");
    ASSERT_TRUE(create);
    fundbaskettest::LoginCanceller login;
    // The host's address and 77 are marker values: finding both unchanged afterwards proves that a
    // cancelled login writes neither output, not even a null.
    QWidget* const untouched = &tabHost;
    QWidget* widget = untouched;
    int windowId = 77;
    const int before = tabHost.findChildren<QWidget*>().size();
    EXPECT_FALSE(create(&tabHost, &widget, &windowId));
    EXPECT_TRUE(login.dialogShown);
    EXPECT_EQ(widget, untouched);
    EXPECT_EQ(windowId, 77);
    EXPECT_EQ(tabHost.findChildren<QWidget*>().size(), before);
}

TEST_F(ModuleEntryTest, StockEtfAndCombinationModulesOpenInOneProcess)
{
    logInNormalAccount();
    QWidget* combination = open(40000, 10120);
    QWidget* stock = open(10000, 10101);
    QWidget* etf = open(20000, 20101);
    ASSERT_TRUE(combination);
    ASSERT_TRUE(stock);
    ASSERT_TRUE(etf);
    // each module's record model is its own class, though both are called TZ_QListView
    auto* view = combination->findChild<TcTableView*>("tabPosScan");
    ASSERT_TRUE(view);
    EXPECT_STREQ(view->getTableModel()->metaObject()->className(), "comb::TZ_QListView");
    bool stockHasItsOwn = false;
    for (QObject* child : stock->findChildren<QObject*>()) {
        if (std::strcmp(child->metaObject()->className(), "TZ_QListView") == 0)
            stockHasItsOwn = true;
    }
    EXPECT_TRUE(stockHasItsOwn);
    // only the two entry points leave the combination module
    QLibrary module(pluginPath("spreadbook"));
    EXPECT_FALSE(module.resolve("_ZN4comb12TZ_QListView12setTableKindEi"));
    EXPECT_FALSE(module.resolve("_ZNK4comb9CombTools18priceTypeFromIndexEi"));
    // This lookup gives the two failed ones their meaning: had the library not loaded at all, they
    // would come back null as well.
    EXPECT_TRUE(module.resolve("TZ_CreateQtWidget"));
}
