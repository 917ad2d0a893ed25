/*
 * Checks the function catalogue from both of its sources: menu files in XML and windows entered in
 * the plug-in registry. The file tests write XML to disk, let the catalogue read it and compare
 * the resulting map of category name to entries, including what remains after a bad file. The
 * window tests fill the registry first, then load it and look at the per-group lists, titles and
 * lookups. A menu load replaces the earlier content, while a window load adds to it, so the number
 * of calls matters only for the windows.
 */
#include "frame/startup/AppPluginManager.h"

#include "frame/tests/FrameTestSupport.h"
#include "frame/tests/TestRegistrations.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include <QFile>
#include <gtest/gtest.h>
#include <cstring>

namespace {

// A menu file in a temporary folder, read by a catalogue of its own.
class FunctionFileTest : public ::testing::Test
{
protected:
    // Replaces the file's content on each call, so one test can load several menus in turn. The
    // file is closed before the catalogue opens it by name, since buffered bytes might otherwise
    // not be on disk yet. A failed open ends only this helper, not the calling test.
    void load(const QByteArray& content)
    {
        QFile file(folder.file("Function.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        catalogue.LoadFunctionFile(file.fileName());
    }
    // The length is bounded by the field size, so a name without a terminator would not be read
    // past its array.
    QString nameOf(const FunctionEntry& entry) const
    {
        return win32::fromGbk(entry.Name, int(strnlen(entry.Name, sizeof(entry.Name))));
    }

    testkit::TempFolder folder;
    // Kept across all loads of one test, which lets a test see whether old entries survive the
    // next load.
    AppPluginManager catalogue;
};

} // namespace

TEST_F(FunctionFileTest, CategoriesAndEntriesInFileOrder)
{
    load("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<FunctionConfig>\n"
         "  <FastTrade><Function Name=\"QT-沪深交易\" ID=\"10101\"/><Other Name=\"第二\" ID=\"7\"/></FastTrade>\n"
         "  <Arbitrage><Function Name=\"ETF趋势套利(beta版)\" ID=\"20101\"/></Arbitrage>\n"
         "</FunctionConfig>\n");
    EXPECT_TRUE(catalogue.loaded());
    const auto& map = catalogue.catalogue();
    ASSERT_EQ(map.size(), 2);
    // Entries are checked by position, but categories are looked up by key, so the order of the
    // two categories themselves is not tested here.
    const QList<FunctionEntry> fast = map.value("FastTrade");
    ASSERT_EQ(fast.size(), 2);
    EXPECT_EQ(fast[0].ID, 10101);
    EXPECT_EQ(nameOf(fast[0]), QStringLiteral("QT-沪深交易"));
    EXPECT_EQ(QByteArray(fast[0].Name), win32::toGbk(QStringLiteral("QT-沪深交易")));   // kept in GBK
    EXPECT_EQ(fast[1].ID, 7);   // an entry counts whatever its element name
    EXPECT_EQ(nameOf(map.value("Arbitrage").at(0)), QStringLiteral("ETF趋势套利(beta版)"));
}

TEST_F(FunctionFileTest, LaterCategoryOfTheSameNameReplacesTheEarlier)
{
    // Several top-level elements are read in one pass. Only FunctionConfig blocks count, so ID 9
    // under Ignored never appears. The second Account replaces the whole list of the first: IDs 1
    // and 2 go and only 3 is left, rather than a merged list of three.
    load("<FunctionConfig><Account><F Name=\"甲\" ID=\"1\"/><F Name=\"乙\" ID=\"2\"/></Account></FunctionConfig>"
         "<Ignored><Account><F Name=\"不读\" ID=\"9\"/></Account></Ignored>"
         "<FunctionConfig><Account><F Name=\"丙\" ID=\"3\"/></Account><T0/></FunctionConfig>");
    const auto& map = catalogue.catalogue();
    ASSERT_EQ(map.size(), 2);
    const QList<FunctionEntry> account = map.value("Account");
    ASSERT_EQ(account.size(), 1);
    EXPECT_EQ(account[0].ID, 3);
    EXPECT_EQ(nameOf(account[0]), QStringLiteral("丙"));
    EXPECT_TRUE(map.contains("T0"));   // a category without entries is kept, empty
    EXPECT_TRUE(map.value("T0").isEmpty());
}

TEST_F(FunctionFileTest, AttributesThatAreMissingOrOdd)
{
    // The ID is read as a leading integer: blanks before it are skipped, a sign is accepted and
    // reading stops at the first other character, so "20101x" gives 20101. With no digits at all
    // the ID is 0, and the entry is still listed.
    struct IdCase { const char* attribute; int id; };
    const IdCase cases[] = {
        {"", 0}, {"ID=\"\"", 0}, {"ID=\"abc\"", 0}, {"ID=\"20101x\"", 20101}, {"ID=\"-5\"", -5}, {"ID=\" 42\"", 42},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.attribute);
        load(QByteArray("<FunctionConfig><C><F Name=\"名\" ") + c.attribute + "/></C></FunctionConfig>");
        // One entry after every pass shows that the previous case's entry was dropped, not added
        // to.
        ASSERT_EQ(catalogue.catalogue().value("C").size(), 1);
        EXPECT_EQ(catalogue.catalogue().value("C")[0].ID, c.id);
    }
    // A missing Name does not drop the entry either; its name is just the empty string.
    load("<FunctionConfig><C><F ID=\"5\"/></C></FunctionConfig>");
    const FunctionEntry entry = catalogue.catalogue().value("C").at(0);
    EXPECT_EQ(entry.ID, 5);
    EXPECT_EQ(entry.Name[0], '\0');
}

TEST_F(FunctionFileTest, LongNamesKeepTheirTerminator)
{
    // One byte per character, so this name can be cut at exactly the limit of 127 bytes. The
    // Chinese name takes two bytes per character and cannot: 63 characters make 126 bytes, and
    // byte 127 would be half of the 64th.
    const QByteArray ascii(200, 'N');
    QByteArray chinese;
    for (int i = 0; i < 70; ++i)
        chinese += "交";   // 140 GBK bytes
    load("<FunctionConfig><C><F Name=\"" + ascii + "\" ID=\"1\"/><F Name=\"" + chinese
         + "\" ID=\"2\"/></C></FunctionConfig>");
    const QList<FunctionEntry> entries = catalogue.catalogue().value("C");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(strnlen(entries[0].Name, sizeof(entries[0].Name)), 127u);
    EXPECT_EQ(QByteArray(entries[0].Name), ascii.left(127));
    // cut between characters: 63 of them, 126 bytes
    EXPECT_EQ(strnlen(entries[1].Name, sizeof(entries[1].Name)), 126u);
    EXPECT_EQ(nameOf(entries[1]), QString(63, QChar(0x4EA4)));
}

TEST_F(FunctionFileTest, MalformedOrMissingFileGivesAnEmptyCatalogue)
{
    // A good file goes first, so that the checks below see the catalogue being emptied and not one
    // that was never filled.
    load("<FunctionConfig><C><F Name=\"a\" ID=\"1\"/></C></FunctionConfig>");
    ASSERT_TRUE(catalogue.loaded());
    // In order: an element closed by the wrong end tag, an attribute value without its closing
    // quote, an empty file, and well-formed XML that has no FunctionConfig element. The last shows
    // that readable XML alone does not count as loaded.
    const QByteArray broken[] = {
        "<FunctionConfig><C><F Name=\"a\" ID=\"1\"></C></FunctionConfig>",
        "<FunctionConfig><C><F Name=\"a ID=1/></C>",
        "",
        "<Other><C><F Name=\"a\" ID=\"1\"/></C></Other>",
    };
    for (const QByteArray& content : broken) {
        SCOPED_TRACE(content.constData());
        load(content);
        EXPECT_FALSE(catalogue.loaded());
        EXPECT_TRUE(catalogue.catalogue().isEmpty());
        // Refills the catalogue so that the next broken file again has something to clear.
        load("<FunctionConfig><C><F Name=\"a\" ID=\"1\"/></C></FunctionConfig>");
    }
    // inputs that once made the XML reader read past its buffer or run out of stack
    QByteArray nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<FunctionConfig>";
    // The first two end in a UTF-8 lead byte whose continuation bytes are absent, the second after
    // a byte order mark. The third opens 100000 elements and closes none.
    for (const QByteArray& content : {QByteArray("<o>\xE8"), QByteArray("\xEF\xBB\xBF<e>\xD9"), nested}) {
        load(content);
        EXPECT_FALSE(catalogue.loaded());
        EXPECT_TRUE(catalogue.catalogue().isEmpty());
    }
    catalogue.LoadFunctionFile(folder.path());   // a folder, not a file
    EXPECT_FALSE(catalogue.loaded());
    catalogue.LoadFunctionFile(folder.file("absent.xml"));
    EXPECT_FALSE(catalogue.loaded());
    EXPECT_TRUE(catalogue.catalogue().isEmpty());
    catalogue.LoadFunctionFile(QString());
    EXPECT_FALSE(catalogue.loaded());
}

TEST(FunctionCatalogue, MenuFileComesFromTheRegistrysConfigurationFolder)
{
    // Declared outside the block so that the same catalogue outlives the temporary menu file. The
    // second load must then report failure instead of keeping the first result.
    AppPluginManager catalogue;
    {
        frametest::ProgramFile file("config/Function.xml",
                                    "<FunctionConfig><FastTrade><F Name=\"x\" ID=\"10101\"/></FastTrade>"
                                    "</FunctionConfig>");
        catalogue.LoadFunctionConfig();
        EXPECT_TRUE(catalogue.loaded());
        EXPECT_EQ(catalogue.catalogue().value("FastTrade").at(0).ID, 10101);
    }
    catalogue.LoadFunctionConfig();   // the test program's folder has none of its own
    EXPECT_FALSE(catalogue.loaded());
}

TEST(FunctionCatalogue, DefaultMenuFileListsTheModules)
{
    AppPluginManager catalogue;
    // Reads the menu file from the source tree, so changing an ID, a name or the number of entries
    // in these four categories means changing the table below too. Categories beyond the four are
    // not checked.
    catalogue.LoadFunctionFile(testkit::sourceDir() + "/resources/config/Function.xml");
    ASSERT_TRUE(catalogue.loaded());
    struct ModuleCase { const char* category; int id; const char* name; };
    const ModuleCase modules[] = {
        {"FastTrade", 10101, "QT-沪深交易"},
        {"Arbitrage", 20101, "ETF趋势套利(beta版)"},
        {"Portfolio", 10120, "QT-沪深Tessvar"},
        {"Account", 50002, "交易设置"},
    };
    for (const ModuleCase& m : modules) {
        SCOPED_TRACE(m.category);
        const QList<FunctionEntry> entries = catalogue.catalogue().value(m.category);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].ID, m.id);
        EXPECT_EQ(win32::fromGbk(entries[0].Name), QString::fromUtf8(m.name));
    }
}

namespace {

// The registered windows of the registry: the test plug-ins' and the frame tests' own.
class RegisteredWindowsTest : public ::testing::Test
{
protected:
    // The order counts: the registry is initialised and the test windows are registered before the
    // catalogue lists them. Each test gets a new fixture and so starts with exactly one load.
    void SetUp() override
    {
        TZ_StartLoad_Init();
        frametest::TestRegistrations::ensure();
        catalogue.LoadRegisteredWindows();
    }
    AppPluginManager catalogue;
};

} // namespace

TEST_F(RegisteredWindowsTest, WindowsAreSortedIntoTheirGroups)
{
    const QList<AppPluginInfo*> fast = catalogue.arbPlugins();
    ASSERT_EQ(fast.size(), 1);
    const AppPluginInfo* qt = fast[0];
    EXPECT_EQ(qt->groupId, 10000);
    EXPECT_EQ(qt->windowId, 19001);
    EXPECT_EQ(qt->title, QStringLiteral("测试模块"));
    EXPECT_EQ(qt->minSizeKey, "TestMin");
    EXPECT_TRUE(qt->qtWidget);
    EXPECT_TRUE(qt->embed);
    EXPECT_TRUE(qt->collectState);
    EXPECT_EQ(catalogue.arbTitles(), QStringList{QStringLiteral("测试模块")});

    const QList<AppPluginInfo*> grid = catalogue.gridPlugins();
    ASSERT_EQ(grid.size(), 1);
    EXPECT_EQ(grid[0]->windowId, 59001);
    EXPECT_FALSE(grid[0]->qtWidget);   // a runtime class: the registry hands out a window
    EXPECT_EQ(grid[0]->text, "free text");
    EXPECT_FALSE(grid[0]->collectState);

    // Two windows share a title and both are listed, so a title cannot serve to identify a window.
    EXPECT_EQ(catalogue.algTitles(), (QStringList{QStringLiteral("同名功能"), QStringLiteral("同名功能")}));
    EXPECT_EQ(catalogue.pofTitles(), QStringList{QStringLiteral("独立窗口")});
    EXPECT_TRUE(catalogue.t0Plugins().isEmpty());
    // The flag is set for these six groups; 70000 is not one of them, and no windows are listed
    // under it either.
    for (int group : {10000, 20000, 30000, 40000, 50000, 60000})
        EXPECT_TRUE(catalogue.menuFlag(group));
    EXPECT_FALSE(catalogue.menuFlag(70000));
}

TEST_F(RegisteredWindowsTest, SettingsWindowAndForeignGroupsAreLeftOut)
{
    // Window 50002 is an entry of the Account category in the default menu file, yet it is not
    // offered as a plug-in. Asking for a left-out window gives null, and asking for an unknown
    // group gives an empty list.
    EXPECT_TRUE(catalogue.accPlugins().isEmpty());
    EXPECT_EQ(catalogue.FindPlugin(60000, 50002), nullptr);
    EXPECT_EQ(catalogue.FindPlugin(70000, 70001), nullptr);
    EXPECT_TRUE(catalogue.plugins(70000).isEmpty());
}

TEST_F(RegisteredWindowsTest, FindPluginNeedsGroupAndWindow)
{
    AppPluginInfo* found = catalogue.FindPlugin(10000, 19001);
    ASSERT_NE(found, nullptr);
    // The lookup returns the very object held in the list, not a copy, so a change through one
    // pointer shows in the other.
    EXPECT_EQ(found, catalogue.arbPlugins().at(0));
    // First the right window under the wrong group, then the right group with an unknown window:
    // both parts must match.
    EXPECT_EQ(catalogue.FindPlugin(20000, 19001), nullptr);
    EXPECT_EQ(catalogue.FindPlugin(10000, 19002), nullptr);
    // of two windows the one asked for
    EXPECT_EQ(catalogue.FindPlugin(40000, 49002)->windowId, 49002);
}

TEST_F(RegisteredWindowsTest, LoadingAgainListsEveryWindowTwice)
{
    // SetUp has already loaded once. A second load appends new objects without clearing the old
    // ones, so the lists double, and a lookup still stops at the object from the first load.
    catalogue.LoadRegisteredWindows();
    ASSERT_EQ(catalogue.arbPlugins().size(), 2);
    EXPECT_NE(catalogue.arbPlugins()[0], catalogue.arbPlugins()[1]);
    EXPECT_EQ(catalogue.FindPlugin(10000, 19001), catalogue.arbPlugins()[0]);   // the first one
}

TEST(FunctionCatalogue, ProcessWideInstanceAndMetaType)
{
    AppPluginManager* instance = AppPluginManager::Instance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(AppPluginManager::Instance(), instance);
    // QMetaType::type gives 0 for a name that is not registered. Qt needs the registration to
    // carry this pointer type in queued signals.
    EXPECT_NE(QMetaType::type("AppPluginInfo*"), 0);
}
