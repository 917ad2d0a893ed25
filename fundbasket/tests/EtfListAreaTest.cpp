/*
 * Drives the pane that lists ETFs by exchange or common list through its buttons, menu, table and
 * splitter, and checks what it shows, stores and emits. In EtfListAreaTest a test writes a layout
 * file if it needs one, opens the pane, feeds rows to its model and acts on it; destroying the
 * splitter destroys the pane, which then saves its layout. The other two fixtures put the list
 * into the module window and over a live market worker. The layout folder, the common lists and
 * the worker's timer switch are process-wide, so the fixtures reset those they set.
 */
#include "BasketTestRows.h"
#include "EtfListTestRows.h"
#include "FundbasketTestSupport.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/etflist/etflistmodel.h"
#include "fundbasket/main/fundbasket.h"
#include "fundbasket/panes/topbasketlistarea.h"
#include "fundbasket/widgets/etfcombobox.h"
#include "fundbasket/widgets/etfcombomodel.h"
#include "fundbasket/panes/leftetflistarea.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/testkit/TestSupport.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include "viewkit/table/BaseTableView.h"
#include "viewkit/tests/TableTestRows.h"
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace etflisttest;

namespace {

// Exposes the splitter's own move, which a drag of its handle makes.
class DraggableSplitter : public QSplitter
{
public:
    using QSplitter::moveSplitter;
};

// An action's visibility is its own flag, so the entries can be read in menu order without opening
// the menu.
QStringList visibleEntries(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (action->isVisible())
            texts << action->text();
    return texts;
}

// Finds hidden entries too, so that a test can ask whether one is hidden.
QAction* entry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no menu entry " << text.toStdString();
    return nullptr;
}

// The pane in a splitter beside a neighbour, with the layout file in a folder of its own and
// the process-wide settings store's common lists emptied before and after.
class EtfListAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder.path() + "/Data"));
        // This must come before a test writes a layout or opens the pane, because both take the
        // file's path from this static folder.
        LeftEtfListArea::setLayoutFolder(folder.path());
        clearCommonLists();
    }

    void TearDown() override
    {
        // The pane goes first: it saves its layout while being destroyed, and that save must still
        // land in the test's own folder.
        splitter.reset();
        LeftEtfListArea::setLayoutFolder(QString());
        clearCommonLists();
    }

    static void clearCommonLists()
    {
        ConfigManager* store = ConfigManager::instance();
        store->setCommon1Codes({});
        store->setCommon2Codes({});
        store->setCommon3Codes({});
    }

    // Call it before openArea, since the pane reads the file while it is being set up. The file is
    // closed when this function returns, so the content is complete by then.
    void writeLayout(const QByteArray& content)
    {
        QFile file(LeftEtfListArea::layoutFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Builds and shows the pane anew. The splitter owns both widgets, so area is valid only until
    // splitter.reset(), and a test that reopens the pane resets the splitter first to have the old
    // layout saved.
    void openArea()
    {
        splitter = std::make_unique<DraggableSplitter>();
        area = new LeftEtfListArea(splitter.get());
        splitter->addWidget(area);
        splitter->addWidget(new QWidget(splitter.get()));
        area->attachSplitter(splitter.get(), 0);
        // The fixed 1000 pixels are what the width checks count with: the pane, the handle and the
        // neighbour always add up to them.
        splitter->resize(1000, 500);
        splitter->show();
        // The visibility and size checks need a window that is really on screen, as a child of a
        // hidden window reports itself invisible.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(splitter.get()));
        // the buttons' minimum widths hold the expanded pane at about 230 pixels here
        splitter->setSizes({260, 1000 - 260 - splitter->handleWidth()});
    }

    QPushButton* button(const char* name) const { return area->findChild<QPushButton*>(QString::fromLatin1(name)); }
    EtfListModel* model() const { return area->model(); }
    BaseTableView* table() const { return area->table(); }
    QMenu* menu() const { return area->contextMenu(); }

    // The first list is Shenzhen, the second Shanghai. Smart sorting puts the larger profit first,
    // so Shenzhen shows as 159902 (5), 159903 (3), 159901 (1) and Shanghai as 510300 (9), 510050
    // (2).
    void showLists()
    {
        model()->setEtfListData(rankedRows({{"159901", 1}, {"159902", 5}, {"159903", 3}}),
                                rankedRows({{"510050", 2}, {"510300", 9}}, 1));
    }

    // The row counts as the user sees it, so the index comes from the table's own model and not
    // from the order in which the rows were fed in.
    void makeCurrent(int viewRow)
    {
        table()->setCurrentIndex(table()->model()->index(viewRow, EtfListModel::CodeColumn));
    }

    // A right click on the table as the user makes it: the menu adjusts itself, then opens.
    void rightClick()
    {
        QWidget* viewport = table()->viewport();
        // The point does not choose the row. The entries act on the current row, so a test calls
        // makeCurrent first.
        const QPoint at(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        // sendEvent delivers at once: on return the entries are already adjusted to the current
        // row. Hiding the menu afterwards leaves their visibility flags as they are.
        QApplication::sendEvent(viewport, &event);
        menu()->hide();
    }

    QStringList shownCodes() const
    {
        QStringList codes;
        for (int row = 0; row < table()->model()->rowCount(); ++row)
            codes << table()->model()->index(row, EtfListModel::CodeColumn).data().toString();
        return codes;
    }

    // Declared before the splitter and so destroyed after it, which keeps the folder there for the
    // pane's last save.
    testkit::TempFolder folder;
    std::unique_ptr<DraggableSplitter> splitter;
    LeftEtfListArea* area = nullptr;
};

TEST_F(EtfListAreaTest, TheFormHasItsButtonsTableAndMenu)
{
    openArea();
    EXPECT_EQ(area->windowTitle(), QStringLiteral("LeftEtfListArea"));
    EXPECT_TRUE(area->testAttribute(Qt::WA_StyledBackground));
    EXPECT_TRUE(button("btnAllEtf")->isChecked());
    EXPECT_TRUE(button("btnShen")->isChecked());
    EXPECT_TRUE(button("btnShen")->isVisible());
    EXPECT_FALSE(button("btnComEtf1")->isVisible());
    EXPECT_EQ(button("btnHide")->text(), QStringLiteral("<<"));
    EXPECT_FALSE(area->verticalLabel()->isVisible());
    EXPECT_EQ(area->verticalLabel()->text(), QStringLiteral("E\n\nT\n\nF\n\n列\n\n表"));
    EXPECT_EQ(table()->objectName(), QStringLiteral("etfListTable"));
    EXPECT_EQ(model()->listMode(), 0);
    EXPECT_TRUE(model()->smartSort());
    EXPECT_EQ(table()->model()->columnCount(), 22);
    EXPECT_EQ(table()->columnWidth(2), 105);
    // Section -1 means that no column carries a sort arrow while smart sorting is in charge.
    EXPECT_EQ(table()->horizontalHeader()->sortIndicatorSection(), -1);

    QStringList all;
    for (const QAction* action : menu()->actions())
        all << action->text();
    EXPECT_EQ(all, QStringList({"置顶", "取消置顶", "开启智能排序", "关闭智能排序", "设为常用1", "设为常用2",
                                "设为常用3", "取消常用", "刷新", "复制", "新增套利"}));
    // Two entries are hidden at the start: "开启智能排序", because smart sorting is already on, and
    // "取消常用", because no common list is on display.
    EXPECT_EQ(visibleEntries(menu()), QStringList({"置顶", "取消置顶", "关闭智能排序", "设为常用1", "设为常用2",
                                                   "设为常用3", "刷新", "复制", "新增套利"}));

    // the buttons choose the list
    QTest::mouseClick(button("btnHu"), Qt::LeftButton);
    // The modes run from 0 to 4: Shenzhen, Shanghai, then the common lists 1 to 3. So btnHu gives
    // 1, btnComEtf 2 and btnComEtf3 4.
    EXPECT_EQ(model()->listMode(), 1);
    QTest::mouseClick(button("btnComEtf"), Qt::LeftButton);
    EXPECT_EQ(model()->listMode(), 2);
    EXPECT_TRUE(button("btnComEtf1")->isChecked());
    EXPECT_FALSE(button("btnHu")->isVisible());
    QTest::mouseClick(button("btnComEtf3"), Qt::LeftButton);
    EXPECT_EQ(model()->listMode(), 4);
    // back to all ETFs: the exchange button still checked
    QTest::mouseClick(button("btnAllEtf"), Qt::LeftButton);
    EXPECT_EQ(model()->listMode(), 1);
    EXPECT_TRUE(button("btnHu")->isVisible());
    EXPECT_FALSE(button("btnComEtf3")->isVisible());
    // common ETFs start on common list 1 again
    QTest::mouseClick(button("btnComEtf"), Qt::LeftButton);
    // The view was last on common list 3 (mode 4). Coming back gives 2, so the common sub-list is
    // not remembered, while the chosen exchange is.
    EXPECT_EQ(model()->listMode(), 2);
}

TEST_F(EtfListAreaTest, TheLayoutFileSetsTheWidthsItHolds)
{
    // without a file: the declared widths, the pin and code columns wide enough for their texts
    QFile::remove(LeftEtfListArea::layoutFilePath());
    openArea();
    const QList<BaseHeaderSetItem> declared = EtfListModel::columnDeclarations();
    std::vector<int> defaults;
    // Columns 0 to 20 are compared, not the last of the 22. Their widths are measured here because
    // the cases below expect them wherever the file gives none.
    for (int column = 0; column < 21; ++column) {
        defaults.push_back(table()->columnWidth(column));
        // Columns 0 and 1 are left out of the exact check, as they may be widened to fit their
        // texts; the checks after the loop give them lower bounds only.
        if (column > 1) {
            EXPECT_EQ(defaults.back(), declared.at(column).width) << column;
        }
    }
    EXPECT_GE(defaults[0], declared.at(0).width);
    EXPECT_GE(defaults[1], declared.at(1).width);
    const QFontMetrics font(model()->cellFont());
    EXPECT_GT(defaults[1], font.horizontalAdvance("510300"));
    EXPECT_GT(defaults[0], font.horizontalAdvance(QStringLiteral("置顶")));
    // Closing the pane saves a layout file of its own, which the first case then overwrites.
    splitter.reset();

    struct Case
    {
        const char* label;
        QByteArray content;
        std::vector<int> expected;   // widths of the first columns; the others keep theirs
    };
    // Thirty widths from 31 to 60 for 22 columns: the surplus ones must be ignored, and column 20
    // gets 51.
    QJsonArray longer;
    for (int i = 0; i < 30; ++i)
        longer.append(31 + i);
    const std::vector<Case> cases = {
        {"shorter", R"({"width": [11, 12, 13], "model": null})", {11, 12, 13}},
        {"longer", QJsonDocument(QJsonObject{{"width", longer}}).toJson(), {31, 32, 33}},
        {"malformed", R"({"width": [11, 12)", {}},
        {"not an object", "[11, 12, 13]", {}},
        {"no widths", R"({"model": null})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeLayout(c.content);
        openArea();
        for (int column = 0; column < 21; ++column) {
            // Past the end of the expected widths the default applies: with "shorter", columns 0
            // to 2 are 11, 12 and 13, and column 3 keeps defaults[3].
            const int expected = column < int(c.expected.size()) ? c.expected[size_t(column)] : defaults[size_t(column)];
            // The three widths given for "longer" are only its beginning; this branch checks all
            // 21 compared columns by the rule 31 + column.
            if (std::string(c.label) == "longer")
                EXPECT_EQ(table()->columnWidth(column), 31 + column) << column;
            else
                EXPECT_EQ(table()->columnWidth(column), expected) << column;
        }
        // The old pane must be gone before the next case writes its content, otherwise its save on
        // closing would replace that content.
        splitter.reset();
    }
}

// A layout file that is no layout: the table keeps its widths, the file is kept aside byte for
// byte and the user is told where, once the pane is built.
TEST_F(EtfListAreaTest, ALayoutFileThatIsNoLayoutIsKeptAsideAndNamed)
{
    const QByteArray cut = R"({"width": [11, 12)";
    writeLayout(cut);
    openArea();
    const QFileInfo layout(LeftEtfListArea::layoutFilePath());
    // The copy's name is the layout's own name with a suffix that varies, so it is searched for by
    // pattern and exactly one match is expected.
    const QStringList copies = layout.dir().entryList({layout.fileName() + ".broken-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(layout.dir().filePath(copies.front()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), cut);
    QString told;
    // The box is not there yet when openArea returns, so events are processed until a visible one
    // has a text.
    ASSERT_TRUE(testkit::processEventsUntil([&] {
        for (QMessageBox* box : area->findChildren<QMessageBox*>())
            told = box->isVisible() ? box->text() : told;
        return !told.isEmpty();
    }));
    EXPECT_TRUE(told.contains(copies.front())) << told.toStdString();
    splitter.reset();   // the pane's save replaces the file; the copy stays
    // The same list as before also shows that closing the pane made no second copy.
    EXPECT_EQ(layout.dir().entryList({layout.fileName() + ".broken-*"}, QDir::Files), copies);
}

TEST_F(EtfListAreaTest, ClosingWritesTheWidthsOfEveryColumnIndented)
{
    QFile::remove(LeftEtfListArea::layoutFilePath());
    openArea();
    table()->setColumnWidth(2, 77);
    // The pin column's width depends on the font, so it is read here, while the table still
    // exists, and not written as a number.
    const int pinWidth = table()->columnWidth(0);
    splitter.reset();   // the pane goes with its splitter

    QFile file(LeftEtfListArea::layoutFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    const QJsonObject layout = QJsonDocument::fromJson(written).object();
    // The key has to be looked for separately: a missing key gives an undefined value, which is
    // not the same as null.
    ASSERT_TRUE(layout.contains("model"));
    EXPECT_TRUE(layout.value("model").isNull());
    const QJsonArray widths = layout.value("width").toArray();
    // All 22 columns are saved, also the last one, which the width checks on reading leave out.
    ASSERT_EQ(widths.size(), 22);
    EXPECT_EQ(widths.at(0).toInt(), pinWidth);
    EXPECT_EQ(widths.at(2).toInt(), 77);
    EXPECT_EQ(widths.at(20).toInt(), 120);
    // indented by four spaces, "model" before "width"
    EXPECT_TRUE(written.startsWith(QByteArray("{\n    \"model\": null,\n    \"width\": [\n        ")
                                   + QByteArray::number(pinWidth) + ",\n"))
        << written.toStdString();

    // the next pane reads what the last one wrote
    openArea();
    // No reset comes before openArea here, as the splitter was already destroyed above and its
    // save is the file being read.
    EXPECT_EQ(table()->columnWidth(2), 77);
}

TEST_F(EtfListAreaTest, EveryFigureShowsWholeAndLongNamesTellThemselves)
{
    QFile::remove(LeftEtfListArea::layoutFilePath());
    openArea();
    // The long negative profit and rate are the widest figures fed in, with sign, many digits and
    // decimals, so a column that is too narrow would show up here.
    ETFMonitor large = rankedRow("159919", -157757.45);
    large.premiumRate = -1234.5678;
    QList<ETFMonitor> shenzhen = rankedRows({{"159901", -26978.09}, {"159902", 5}});
    shenzhen.append(large);
    model()->setEtfListData(shenzhen, rankedRows({{"510050", 1697.0}}, 1));
    // Pending layout work has to run before the cells are measured against their columns.
    QApplication::processEvents();
    EXPECT_EQ(tabletest::cutFigures(table()), QStringList());
}

TEST_F(EtfListAreaTest, CollapsingFollowsTheButtonAndTheSplitter)
{
    openArea();
    ASSERT_EQ(splitter->sizes().at(0), 260);
    QSignalSpy widths(area, &LeftEtfListArea::widthChanged);

    QTest::mouseClick(button("btnHide"), Qt::LeftButton);
    EXPECT_TRUE(area->isCollapsed());
    EXPECT_EQ(splitter->sizes().at(0), 30);
    // The neighbour takes what the pane gives up: 260 shrinks to 30, so it gains 230 and the sum
    // stays 1000 less the handle.
    EXPECT_EQ(splitter->sizes().at(0) + splitter->sizes().at(1), 1000 - splitter->handleWidth());
    EXPECT_EQ(button("btnHide")->text(), QStringLiteral(">>"));
    EXPECT_TRUE(area->verticalLabel()->isVisible());
    EXPECT_FALSE(table()->isVisible());
    EXPECT_FALSE(button("btnAllEtf")->isVisible());
    EXPECT_FALSE(button("btnShen")->isVisible());
    QTest::mouseClick(button("btnHide"), Qt::LeftButton);
    EXPECT_FALSE(area->isCollapsed());
    // The width from before the collapse comes back, not a fixed default.
    EXPECT_EQ(splitter->sizes().at(0), 260);
    EXPECT_TRUE(table()->isVisible());
    EXPECT_TRUE(button("btnShen")->isVisible());
    EXPECT_FALSE(button("btnComEtf1")->isVisible());
    EXPECT_FALSE(area->verticalLabel()->isVisible());
    // One signal for the collapse and one for the expansion.
    EXPECT_EQ(widths.count(), 2);

    // a drag to 30 or less collapses and snaps to 30; again while collapsed snaps again
    splitter->moveSplitter(20, 1);
    EXPECT_TRUE(area->isCollapsed());
    EXPECT_EQ(splitter->sizes().at(0), 30);
    EXPECT_EQ(area->savedWidth(), 60);   // at least twice the strip
    splitter->moveSplitter(25, 1);
    EXPECT_TRUE(area->isCollapsed());
    EXPECT_EQ(splitter->sizes().at(0), 30);
    // wider expands to the saved width
    splitter->moveSplitter(45, 1);
    // The position 45 is above the strip's 30, so the pane expands, but not to 45. It goes to the
    // saved 60 or to the minimum its buttons force on it, whichever is larger, hence the lower
    // bounds below.
    EXPECT_FALSE(area->isCollapsed());
    EXPECT_GE(splitter->sizes().at(0), 60);
    EXPECT_GE(splitter->sizes().at(0), area->minimumSizeHint().width());
    // a drag on an expanded pane just moves it
    splitter->moveSplitter(250, 1);
    EXPECT_FALSE(area->isCollapsed());
    // 250 lies above the pane's minimum width, so the splitter can place it exactly.
    EXPECT_EQ(splitter->sizes().at(0), 250);

    // collapsed common view: expanding shows the common buttons, not the exchange ones
    QTest::mouseClick(button("btnComEtf"), Qt::LeftButton);
    // Set by code and not by the button, yet the buttons and the width must follow just the same.
    area->setCollapsed(true);
    EXPECT_FALSE(button("btnComEtf2")->isVisible());
    area->setCollapsed(false);
    EXPECT_TRUE(button("btnComEtf2")->isVisible());
    EXPECT_FALSE(button("btnHu")->isVisible());
    // The last expanded width, 250, was saved at the collapse.
    EXPECT_EQ(splitter->sizes().at(0), 250);
}

TEST_F(EtfListAreaTest, TheMenuOffersWhatTheListAndTheRowAllow)
{
    openArea();
    showLists();   // shown: 159902, 159903, 159901

    // common ETFs: no pinning, no adding, "取消常用"; back again
    QTest::mouseClick(button("btnComEtf"), Qt::LeftButton);
    EXPECT_EQ(visibleEntries(menu()), QStringList({"关闭智能排序", "取消常用", "刷新", "复制", "新增套利"}));
    QTest::mouseClick(button("btnAllEtf"), Qt::LeftButton);
    EXPECT_EQ(visibleEntries(menu()), QStringList({"置顶", "取消置顶", "关闭智能排序", "设为常用1", "设为常用2",
                                                   "设为常用3", "刷新", "复制", "新增套利"}));

    // a right click on a row that is not pinned offers "置顶" only
    makeCurrent(1);
    rightClick();
    EXPECT_TRUE(entry(menu(), "置顶")->isVisible());
    EXPECT_FALSE(entry(menu(), "取消置顶")->isVisible());
    entry(menu(), "置顶")->trigger();
    // nothing moves until the next update
    EXPECT_EQ(shownCodes(), QStringList({"159902", "159903", "159901"}));
    // The pin is already recorded although the rows have not moved, so the entry has turned into
    // "取消置顶".
    rightClick();
    EXPECT_FALSE(entry(menu(), "置顶")->isVisible());
    EXPECT_TRUE(entry(menu(), "取消置顶")->isVisible());
    showLists();
    // The pinned 159903 (3) stands before the larger 159902 (5); the rest stays in order of
    // profit.
    EXPECT_EQ(shownCodes(), QStringList({"159903", "159902", "159901"}));
    makeCurrent(0);
    rightClick();
    EXPECT_EQ(visibleEntries(menu()).mid(0, 2), QStringList({"取消置顶", "关闭智能排序"}));
    entry(menu(), "取消置顶")->trigger();
    // The argument is the exchange, 0 for Shenzhen and 1 for Shanghai, and each has a set of pins
    // of its own.
    EXPECT_TRUE(model()->pinnedCodes(0).empty());
    // Unpinning has not moved the rows either, so row 2 is still 159901.
    makeCurrent(2);
    rightClick();
    EXPECT_TRUE(entry(menu(), "置顶")->isVisible());

    // the same code pinned in Shenzhen is not pinned in Shanghai
    entry(menu(), "置顶")->trigger();   // 159901
    QTest::mouseClick(button("btnHu"), Qt::LeftButton);
    // Row 0 is now 510300 in Shanghai, and the pin just set in Shenzhen must not show here.
    makeCurrent(0);
    rightClick();
    EXPECT_TRUE(entry(menu(), "置顶")->isVisible());

    // smart sort entries swap, and the model follows
    entry(menu(), "关闭智能排序")->trigger();
    EXPECT_FALSE(model()->smartSort());
    EXPECT_TRUE(entry(menu(), "开启智能排序")->isVisible());
    EXPECT_FALSE(entry(menu(), "关闭智能排序")->isVisible());
    QTest::mouseClick(button("btnComEtf"), Qt::LeftButton);   // the rule keeps the smart-sort state
    EXPECT_TRUE(entry(menu(), "开启智能排序")->isVisible());
    entry(menu(), "开启智能排序")->trigger();
    EXPECT_TRUE(model()->smartSort());
    EXPECT_FALSE(entry(menu(), "开启智能排序")->isVisible());

    // without a current row the row actions do nothing
    QTest::mouseClick(button("btnAllEtf"), Qt::LeftButton);
    // An invalid index takes the current row away, so the entries have no ETF to act on.
    table()->setCurrentIndex(QModelIndex());
    entry(menu(), "置顶")->trigger();
    entry(menu(), "设为常用1")->trigger();
    // The exchange asked for is 1, since btnHu is still checked behind the common view and a wrong
    // pin would land there.
    EXPECT_EQ(model()->pinnedCodes(1).size(), 0u);
    EXPECT_TRUE(ConfigManager::instance()->common1Codes().empty());
}

TEST_F(EtfListAreaTest, CommonListEntriesEditTheStoreListOnDisplay)
{
    openArea();
    QList<ETFMonitor> shanghai = rankedRows({{"510050", 2}, {"510300", 9}}, 1);
    // The record keeps its name as GBK bytes in a fixed field, so the text is converted on the way
    // in, bounded by the field's size, and converted back for the comparison below.
    win32::copyGbk(shanghai[1].name, int(sizeof shanghai[1].name), QStringLiteral("沪深300ETF"));
    model()->setEtfListData(rankedRows({{"159901", 1}}), shanghai);
    QTest::mouseClick(button("btnHu"), Qt::LeftButton);
    // The larger profit comes first, so row 0 is 510300 although it was fed in second.
    makeCurrent(0);   // 510300
    entry(menu(), "设为常用1")->trigger();
    entry(menu(), "设为常用2")->trigger();
    makeCurrent(1);   // 510050
    entry(menu(), "设为常用2")->trigger();
    ConfigManager* store = ConfigManager::instance();
    ASSERT_EQ(store->common1Codes().size(), 1u);
    EXPECT_STREQ(store->common1Codes()[0].code, "510300");
    EXPECT_EQ(QString::fromUtf8(win32::gbkToUtf8(store->common1Codes()[0].name).c_str()),
              QStringLiteral("沪深300ETF"));
    EXPECT_EQ(store->common1Codes()[0].market, 1);
    // List 2 now holds both ETFs and list 1 only 510300, so a removal from the wrong list would be
    // noticed.
    ASSERT_EQ(store->common2Codes().size(), 2u);

    // "取消常用" on common list 2 takes the ETF off list 2 only
    QTest::mouseClick(button("btnComEtf"), Qt::LeftButton);
    QTest::mouseClick(button("btnComEtf2"), Qt::LeftButton);
    EXPECT_EQ(shownCodes(), QStringList({"510300", "510050"}));
    makeCurrent(0);
    entry(menu(), "取消常用")->trigger();
    ASSERT_EQ(store->common2Codes().size(), 1u);
    EXPECT_STREQ(store->common2Codes()[0].code, "510050");
    ASSERT_EQ(store->common1Codes().size(), 1u);
    // Unlike a pin, a removal shows at once, without a new update of the lists.
    EXPECT_EQ(shownCodes(), QStringList({"510050"}));
    QTest::mouseClick(button("btnComEtf1"), Qt::LeftButton);
    EXPECT_EQ(shownCodes(), QStringList({"510300"}));
}

TEST_F(EtfListAreaTest, TheHighlightAndAClickFollowTheEtfThroughEveryResort)
{
    openArea();
    // A code is a field of 24 bytes, six digits and 18 zero bytes. QByteArray compares the length
    // too, so the expected value needs the same padding.
    const QByteArray aimed = QByteArray("159903") + QByteArray(18, '\0');
    // The current index belongs to the table's order, so it is mapped to the model's data before
    // the code is read; with no current row the result is empty.
    const auto highlighted = [&] { return model()->codeAt(table()->modelDataIndex(table()->currentIndex())); };
    const auto shownRowOf = [&](const char* code) { return shownCodes().indexOf(QString::fromLatin1(code)); };
    // The point is right only for the order shown at this moment and has to be asked for again
    // after a re-sort.
    const auto cellOf = [&](int shownRow) {
        return table()->visualRect(table()->model()->index(shownRow, EtfListModel::NameColumn)).center();
    };
    showLists();   // 159902, 159903, 159901
    QSignalSpy codes(area, &LeftEtfListArea::etfCodeClicked);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cellOf(shownRowOf("159903")));
    ASSERT_EQ(codes.count(), 1);
    EXPECT_EQ(highlighted(), aimed);

    // new profits move 159903 to the top and then to the bottom: the highlight goes with it
    struct Resort
    {
        std::vector<std::pair<const char*, double>> rows;
        int row;   // where 159903 is shown then
    };
    // With profits 8, 5 and 1, 159903 comes first in row 0; with 5, 4 and 0.5 it comes last in row
    // 2.
    const Resort resorts[] = {{{{"159901", 1}, {"159902", 5}, {"159903", 8}}, 0},
                              {{{"159901", 4}, {"159902", 5}, {"159903", 0.5}}, 2}};
    for (const Resort& r : resorts) {
        model()->setEtfListData(rankedRows(r.rows), rankedRows({{"510050", 2}}, 1));
        EXPECT_EQ(shownRowOf("159903"), r.row);
        EXPECT_EQ(highlighted(), aimed);
        // The current index and the selection are separate in Qt, so both are checked: one row is
        // selected, and it is the one the ETF moved to.
        EXPECT_EQ(table()->selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(table()->selectionModel()->selectedRows().value(0).row(), r.row);
    }
    // an update without it highlights no other ETF
    model()->setEtfListData(rankedRows({{"159901", 1}, {"159902", 5}}), rankedRows({{"510050", 2}}, 1));
    // Keeping the row number instead of the ETF would leave a different one highlighted here.
    EXPECT_TRUE(highlighted().isEmpty());
    EXPECT_TRUE(table()->selectionModel()->selectedRows().isEmpty());

    // a re-sort between the press and the release: the click opens the ETF that was pressed
    showLists();   // 159902, 159903, 159901
    codes.clear();
    // The point is taken once, while 159902 is in row 0, and used for both press and release, as
    // with a mouse that is held still.
    const QPoint pressed = cellOf(shownRowOf("159902"));
    QTest::mousePress(table()->viewport(), Qt::LeftButton, Qt::NoModifier, pressed);
    // 159901 now has 9 and takes row 0 from under the pointer, while 159902 with 5 moves down to
    // row 1.
    model()->setEtfListData(rankedRows({{"159901", 9}, {"159902", 5}, {"159903", 3}}), rankedRows({{"510050", 2}}, 1));
    ASSERT_NE(shownRowOf("159902"), 0) << "another ETF is under the pointer now";
    QTest::mouseRelease(table()->viewport(), Qt::LeftButton, Qt::NoModifier, pressed);
    ASSERT_EQ(codes.count(), 1);
    // The signal has to name the ETF pressed; one that looked at the row under the release would
    // carry 159901.
    EXPECT_EQ(codes.at(0).at(0).toByteArray(), QByteArray("159902") + QByteArray(18, '\0'));
    EXPECT_EQ(highlighted(), QByteArray("159902") + QByteArray(18, '\0'));
}

// The module window whose list and picker a test fills; the market worker's cycle is off.
class EtfListHighlightTest : public fundbaskettest::ModuleWorld
{
protected:
    void SetUp() override
    {
        ModuleWorld::SetUp();
        // This has to come before the test builds the window, so that no timed update replaces the
        // lists the test fills in.
        MarketOperate::setTimersEnabled(false);
    }
    void TearDown() override
    {
        MarketOperate::setTimersEnabled(true);
        ModuleWorld::TearDown();
    }
};

TEST_F(EtfListHighlightTest, TheListHighlightsTheBasketsEtfHoweverItWasChosen)
{
    // the worker finds no creation/redemption list of these ETFs and says so
    fundbaskettest::BoxAnswerer boxes;
    fundbasket window(nullptr);
    window.resize(1400, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    LeftEtfListArea* list = window.leftArea();
    TopBasketListArea* basket = window.topArea();
    BaseTableView* table = list->table();
    // The picker and the list get the same four codes, so an ETF can be chosen from either side
    // and looked for in the other.
    basket->etfBox()->comboModel()->setEtfList(
        {baskettest::etfRow("159901", "深100ETF", 0), baskettest::etfRow("159915", "创业板ETF", 0)},
        {baskettest::etfRow("510050", "上证50ETF", 1), baskettest::etfRow("510300", "300ETF", 1)});
    list->model()->setEtfListData(rankedRows({{"159901", 2}, {"159915", 1}}),
                                  rankedRows({{"510050", 2}, {"510300", 1}}, 1));
    // Building the string from constData stops at the first zero byte, so the padded field
    // compares equal to a plain code, and no current row gives "".
    const auto highlighted = [&] {
        const QByteArray code = list->model()->codeAt(table->modelDataIndex(table->currentIndex()));
        return std::string(code.constData());
    };
    const auto selectedRows = [&] { return table->selectionModel()->selectedRows().size(); };
    // The row is searched for by code, since its position changes with the list and its order. The
    // search ends with the click, which may itself change the rows.
    const auto clickRow = [&](const char* code) {
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QModelIndex cell = table->model()->index(row, EtfListModel::NameColumn);
            if (std::string(list->model()->codeAt(table->modelDataIndex(cell)).constData()) == code)
                return QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                                         table->visualRect(cell).center());
        }
        ADD_FAILURE() << code << " is not listed";
    };
    const auto button = [&](const char* name) { return list->findChild<QPushButton*>(QLatin1String(name)); };

    struct Step
    {
        const char* what;
        std::function<void()> act;
        const char* basketEtf;
        const char* highlight;   // "": no row
    };
    // The steps build on one another, so their order matters: each starts with the basket and the
    // list as the one before left them. Only a choice of an ETF changes the basket; switching the
    // exchange changes the list alone, and the highlight goes out where the basket's ETF is not
    // listed.
    const Step steps[] = {
        {"a click in the list", [&] { clickRow("159915"); }, "159915", "159915"},
        {"the code box", [&] { basket->etfBox()->setCurrentCode(fundbaskettest::codeField("159901")); }, "159901", "159901"},
        {"to the Shanghai list, which lacks it", [&] { QTest::mouseClick(button("btnHu"), Qt::LeftButton); }, "159901", ""},
        {"the picker on the Shanghai list", [&] { basket->etfBox()->setCurrentCode(fundbaskettest::codeField("510300")); }, "510300",
         "510300"},
        {"a new list in another order", [&] {
             // The profits of the Shanghai pair are swapped, so 510300 moves from row 1 to row 0
             // and the highlight has to move with it.
             list->model()->setEtfListData(rankedRows({{"159901", 2}, {"159915", 1}}),
                                           rankedRows({{"510050", 1}, {"510300", 2}}, 1));
         }, "510300", "510300"},
        {"back to the Shenzhen list", [&] { QTest::mouseClick(button("btnShen"), Qt::LeftButton); }, "510300", ""},
        {"a click while the basket is locked", [&] {
             // A locked basket keeps 510300. The clicked 159915 must not stay highlighted, because
             // the list shows the basket's ETF and not the last click.
             basket->findChild<QCheckBox*>(QStringLiteral("headerLockBox"))->setChecked(true);
             clickRow("159915");
         }, "510300", ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Updates that are still queued must arrive before basket and list are compared.
        QApplication::processEvents();
        EXPECT_EQ(std::string(basket->etfCode().constData()), step.basketEtf);
        EXPECT_EQ(highlighted(), step.highlight);
        // An empty highlight begins with the zero byte, so it asks for no selected row at all.
        EXPECT_EQ(selectedRows(), *step.highlight ? 1 : 0);
    }
}

TEST_F(EtfListAreaTest, ClicksCopiesAndRequestsLeaveThePane)
{
    openArea();
    showLists();
    QSignalSpy codes(area, &LeftEtfListArea::etfCodeClicked);
    QSignalSpy refreshes(area, &LeftEtfListArea::updateEtfListClicked);
    QSignalSpy windows(area, &LeftEtfListArea::multipleClicked);

    // Row 1 is 159903, between 159902 and 159901.
    const QRect cell = table()->visualRect(table()->model()->index(1, EtfListModel::NameColumn));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_EQ(codes.count(), 1);
    const QByteArray code = codes.at(0).at(0).toByteArray();
    EXPECT_EQ(code.size(), 24);
    EXPECT_EQ(code, QByteArray("159903") + QByteArray(18, '\0'));
    // a click below the rows emits nothing
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, table()->viewport()->height() - 2));
    EXPECT_EQ(codes.count(), 1);

    entry(menu(), "刷新")->trigger();
    EXPECT_EQ(refreshes.count(), 1);
    entry(menu(), "新增套利")->trigger();
    EXPECT_EQ(windows.count(), 1);

    // the table as shown, the user's column order included, tab-separated with CR LF
    table()->horizontalHeader()->moveSection(EtfListModel::NameColumn, 0);
    entry(menu(), "复制")->trigger();
    const QStringList lines = QApplication::clipboard()->text().split("\r\n");
    ASSERT_EQ(lines.size(), 5);   // header, three rows, the empty rest after the last CR LF
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("名称\t置顶\t代码\tE溢价利润\t")));
    // The last column has an empty title, and a tab follows every cell, which gives the two tabs
    // at the end.
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("最小申赎值\t\t")));
    // With the name in front, the code is the third field; the first data line is the first row
    // shown, 159902.
    EXPECT_EQ(lines.at(1).split('\t').at(2), QStringLiteral("159902"));
    // 22 cells with a tab after each split into 23 parts, the last one empty.
    EXPECT_EQ(lines.at(1).split('\t').size(), 23);
    EXPECT_TRUE(lines.at(4).isEmpty());
}

} // namespace

// The pane over the market worker in the worker thread of a real message bridge, on the
// simulated exchange in deterministic mode with the worker's own timer off: only the pane's
// "刷新" asks for a list.
class EtfListRefreshTest : public SnapshotFixture
{
protected:
    void SetUp() override
    {
        SnapshotFixture::SetUp();
        // Set before the test creates the bridge, so the worker starts without its timer and
        // cannot ask for a list unbidden.
        MarketOperate::setTimersEnabled(false);
        folder = std::make_unique<testkit::TempFolder>();
        LeftEtfListArea::setLayoutFolder(folder->path());
    }

    void TearDown() override
    {
        // The pane goes before the bridge it was given and while the layout folder is still the
        // test's own. The bridge goes before the market fixture ends, so its worker is not left
        // running on an exchange that has been taken down.
        area.reset();
        bridge.reset();
        LeftEtfListArea::setLayoutFolder(QString());
        MarketOperate::setTimersEnabled(true);
        SnapshotFixture::TearDown();
    }

    std::unique_ptr<testkit::TempFolder> folder;
    // Declared before the bridge, which is given its address, so it outlives it.
    QWidget owner;
    std::unique_ptr<DataManager> bridge;
    std::unique_ptr<LeftEtfListArea> area;
};

TEST_F(EtfListRefreshTest, RefreshReachesTheMarketWorkerAndItsListsTheTable)
{
    CTZ_DCMarketServer* stock = LoggedIn(TZDCMARKET_STOCK);
    bridge = std::make_unique<DataManager>(&owner);
    area = std::make_unique<LeftEtfListArea>();
    area->setDataManager(bridge.get());
    EtfListModel* model = area->model();
    // A reset of the model is the sign that lists have arrived. The spy is attached before the
    // request, so none is missed.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);

    QAction* refresh = nullptr;
    for (QAction* action : area->contextMenu()->actions())
        if (action->text() == QStringLiteral("刷新"))
            refresh = action;
    ASSERT_TRUE(refresh);
    refresh->trigger();
    // the worker waits for 300 and 200 ms of the clock, which the exchange's steps move
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (resets.isEmpty() && std::chrono::steady_clock::now() < giveUp) {
        // The order matters: the step moves the exchange and its clock, the fast pass takes in
        // what is new, settle waits for it to be passed on, and the events then bring the worker's
        // answer to the pane in this thread.
        Step(10);
        stock->OnFastTimer();
        ASSERT_TRUE(quotewire::testing::settle());
        testkit::processEvents();
        // The worker runs in a thread of its own and needs some real time between the steps.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Exactly one reset, so one request brings one update and nothing else fills the table.
    ASSERT_EQ(resets.count(), 1);
    ASSERT_GT(model->rowCount(), 0);
    QStringList shenzhen;
    for (int row = 0; row < model->rowCount(); ++row)
        shenzhen << model->index(row, EtfListModel::CodeColumn).data().toString();
    EXPECT_TRUE(shenzhen.contains(QStringLiteral("159919"))) << shenzhen.join(' ').toStdString();
    // The pane is not shown in this test; click() works on a hidden button too.
    area->findChild<QPushButton*>("btnHu")->click();
    QStringList shanghai;
    for (int row = 0; row < model->rowCount(); ++row)
        shanghai << model->index(row, EtfListModel::CodeColumn).data().toString();
    // No second refresh was asked for, so the Shanghai list must have come with the same answer as
    // the Shenzhen one.
    EXPECT_TRUE(shanghai.contains(QStringLiteral("510300"))) << shanghai.join(' ').toStdString();
}
