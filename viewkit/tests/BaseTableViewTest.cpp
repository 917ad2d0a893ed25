/*
 * Drives a shown BaseTableView with simulated mouse and menu events and checks what the user would
 * see. Rows go into the table model, pass through the proxy, which sorts, filters and numbers
 * them, and are read back from the proxy in shown order. The tests also cover the ownership of
 * replaced parts, selection across resets, text colours, copying, and the layout file with its
 * failure cases. Replaced parts are deleted through the event loop, so a test must process events
 * before it expects them to be gone.
 */
#include "TableTestRows.h"
#include "platform/testkit/FileSizeLimit.h"
#include "platform/testkit/TestSupport.h"
#include "viewkit/table/BaseHeaderView.h"
#include "viewkit/table/BaseTableDelegate.h"
#include "viewkit/table/BaseTableModel.h"
#include "viewkit/table/BaseTableProxy.h"
#include "viewkit/table/BaseTableView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QContextMenuEvent>
#include <QFile>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>

using namespace tabletest;

namespace {

// A model subclass that keeps a setting of its own in the layout file.
class SettingsModel : public BaseTableModel
{
public:
    using BaseTableModel::BaseTableModel;
    // This value travels inside the layout file and comes back through loadConfig, where a missing
    // "decimals" reads as 0 and not as the default 2.
    QJsonValue saveConfig() override { return QJsonObject{{"decimals", decimals}}; }
    void loadConfig(const QJsonValue& config) override { decimals = config.toObject().value("decimals").toInt(); }
    int decimals = 2;
};

// A shown view of four declared columns and the filler: code, name, 64-bit volume, price.
class ShownTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The widths 80, 90, 100 and 70 are the declared ones that the layout tests compare with.
        // The view is wider than their sum of 340, so the filler takes the rest and the four keep
        // their sizes.
        view.resize(600, 300);
        view.setHorHeaderLabels(QList<BaseHeaderSetItem>{{"代码", 80, int(Qt::AlignLeft), nullptr},
                                                         {"名称", 90, int(Qt::AlignCenter), nullptr},
                                                         {"成交量", 100, int(Qt::AlignRight), nullptr},
                                                         {"价格", 70, int(Qt::AlignRight), nullptr}});
        // The codes start in neither ascending nor descending order, so source order can be told
        // from both sorts. The volumes 10, 9 and 100 would come out as 10, 100, 9 if compared as
        // text, which exposes a sort that is not numeric.
        view.getTableModel()->setBasicTableData(makeRows({{"600002", "b", qint64(10), 3.5},
                                                          {"600001", "a", qint64(9), 12.0},
                                                          {"600003", "c", qint64(100), 1.25}}));
        view.show();
        // Clicks, cell rectangles and pixel grabs need a window that is really on screen, so a
        // test does not start before this.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Column 0 is the model's column, so moving header sections does not change what this returns.
    QStringList shownCodes() const { return columnTexts(view.model(), 0); }
    QHeaderView* header() const { return view.horizontalHeader(); }

    BaseTableView view;
};

} // namespace

TEST_F(ShownTable, ConstructionDefaults)
{
    EXPECT_TRUE(view.alternatingRowColors());
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(view.hasAutoScroll());
    EXPECT_FALSE(view.verticalHeader()->isVisible());
    EXPECT_EQ(view.verticalHeader()->defaultSectionSize(), 21);
    EXPECT_TRUE(header()->stretchLastSection());
    EXPECT_TRUE(header()->sectionsMovable());
    EXPECT_FALSE(header()->sectionsClickable());
    EXPECT_TRUE(view.isSortingEnabled());
    EXPECT_FALSE(view.wordWrap());
    // The chain that the other tests rely on: the view shows the proxy, and the proxy reads the
    // table model.
    EXPECT_EQ(view.model(), view.getTableProxy());
    EXPECT_EQ(view.getTableProxy()->sourceModel(), view.getTableModel());
    EXPECT_EQ(view.itemDelegate(), view.getTableDelegate());
    EXPECT_EQ(header(), view.getHorHeader());
    // Four declared labels plus the filler.
    EXPECT_EQ(view.getTableModel()->columnCount(), 5);
    EXPECT_EQ(header()->sectionSize(2), 100);
    EXPECT_EQ(view.model()->data(view.model()->index(0, 2), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight));
}

TEST_F(ShownTable, ClicksCycleDescendingAscendingSourceOrder)
{
    const QStringList source{"600002", "600001", "600003"};
    clickSection(header(), 2);
    EXPECT_EQ(shownCodes(), QStringList({"600003", "600002", "600001"}));   // 100, 10, 9
    clickSection(header(), 2);
    EXPECT_EQ(shownCodes(), QStringList({"600001", "600002", "600003"}));
    clickSection(header(), 2);
    EXPECT_EQ(shownCodes(), source);
    // Back in source order the header shows no sort arrow, which Qt expresses as section -1. The
    // next click starts the cycle again with descending.
    EXPECT_EQ(header()->sortIndicatorSection(), -1);
    clickSection(header(), 2);
    EXPECT_EQ(shownCodes(), QStringList({"600003", "600002", "600001"}));

    // column 0 takes its state from the indicator when shown: sorted ascending at construction,
    // so a first click on it there goes back to source order
    BaseTableView fresh;
    fresh.setHorHeaderLabels(QList<QString>{"代码", "名称"});
    fresh.getTableModel()->setBasicTableData(makeRows({{"b", 1}, {"a", 2}, {"c", 3}}));
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    EXPECT_EQ(columnTexts(fresh.model(), 0), QStringList({"a", "b", "c"}));
    // Created after the view is shown, so the count of 1 covers the click alone. Argument 0 of the
    // signal is the column and argument 1 the order.
    QSignalSpy orders(fresh.getHorHeader(), &BaseHeaderView::sortOrderChanged);
    clickSection(fresh.horizontalHeader(), 0);
    ASSERT_EQ(orders.count(), 1);
    EXPECT_EQ(orders.at(0).at(1).value<BaseHeaderView::SortOrder>(), BaseHeaderView::NoSort);
    EXPECT_EQ(columnTexts(fresh.model(), 0), QStringList({"b", "a", "c"}));
}

TEST_F(ShownTable, PressesThatAreNoClicksNeverSort)
{
    QSignalSpy orders(view.getHorHeader(), &BaseHeaderView::sortOrderChanged);
    QSignalSpy pressed(header(), &QHeaderView::sectionPressed);
    QSignalSpy clicked(header(), &QHeaderView::sectionClicked);

    // press on one section, release on another
    const int y = header()->height() / 2;
    // The press lands in column 1 and the release in column 2, 10 pixels into each section and so
    // away from the resize handles at their edges.
    QTest::mousePress(header()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header()->sectionViewportPosition(1) + 10, y));
    QTest::mouseRelease(header()->viewport(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(header()->sectionViewportPosition(2) + 10, y));
    EXPECT_EQ(orders.count(), 0);

    // a press on a resize handle
    hoverResizeHandle(header(), 1);
    // The split cursor proves that the header sees the pointer on the handle. Without this the
    // click below could pass as an ordinary one and the case would test nothing.
    ASSERT_EQ(header()->cursor().shape(), Qt::SplitHCursor);
    // The last pixel of section 1: it starts at 80 and is 90 wide, so x is 80 + 90 - 1 = 169.
    const int handleX = header()->sectionViewportPosition(1) + header()->sectionSize(1) - 1;
    QTest::mouseClick(header()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(handleX, y));
    EXPECT_EQ(orders.count(), 0);
    // A click on the handle without a drag must not resize the column either.
    EXPECT_EQ(header()->sectionSize(1), 90);

    // an unsortable column announces press and click but never sorts
    view.getHorHeader()->appendUnsortIndex(3);
    // Both spies have listened since the start of the test, so the presses above have to be
    // dropped before counting.
    pressed.clear();
    clicked.clear();
    clickSection(header(), 3);
    clickSection(header(), 3);
    EXPECT_EQ(orders.count(), 0);
    EXPECT_EQ(pressed.count(), 2);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 3);
    EXPECT_EQ(view.getHorHeader()->getUnsortIndexs(), QList<int>{3});

    // a right button press is no click either
    QTest::mouseClick(header()->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(header()->sectionViewportPosition(2) + 10, y));
    EXPECT_EQ(orders.count(), 0);
}

TEST_F(ShownTable, SortByColumnCalls)
{
    // The second argument picks the order: 1 is descending, 2 ascending, 0 source order. The first
    // sort is by price, which puts 12 ahead of 3.5 where a text compare would not.
    view.tableSortByColumn(3, 1);
    EXPECT_EQ(shownCodes(), QStringList({"600001", "600002", "600003"}));   // 12, 3.5, 1.25
    EXPECT_EQ(header()->sortIndicatorSection(), 3);
    // An unknown order such as 5 changes nothing: neither the rows nor the sort arrow move.
    view.tableSortByColumn(3, 5);
    EXPECT_EQ(shownCodes(), QStringList({"600001", "600002", "600003"}));
    EXPECT_EQ(header()->sortIndicatorSection(), 3);
    view.tableSortByColumn(3, 0);
    EXPECT_EQ(shownCodes(), QStringList({"600002", "600001", "600003"}));
    EXPECT_EQ(header()->sortIndicatorSection(), -1);
    view.tableSortByColumn(2, 2);
    EXPECT_EQ(shownCodes(), QStringList({"600001", "600002", "600003"}));   // 9 before 10
    // Column -1 goes back to source order, even with an order of 1 that would otherwise mean
    // descending.
    view.tableSortByColumn(-1, 1);
    EXPECT_EQ(shownCodes(), QStringList({"600002", "600001", "600003"}));
}

TEST(BaseTableProxy, ComparesRawValuesByTheirType)
{
    BaseTableView view;
    view.setHorHeaderLabels(QList<QString>{"int64", "text", "date", "char", "mixed"});
    // Mixed case and a word that differs only in its first letter, so the expected order depends
    // on the locale and cannot be written down as a constant.
    const QStringList texts{"apple", "Banana", "cherry", "banana"};
    view.getTableModel()->setBasicTableData(makeRows({
        {qint64(10), texts[0], QDate(2024, 1, 2), QChar('b'), QVariant()},
        {qint64(9), texts[1], QDate(2023, 12, 31), QChar('a'), 5.5},
        {qint64(-3), texts[2], QDate(2024, 1, 1), QChar('c'), 2},
        {qint64(10000000000LL), texts[3], QDate(2025, 6, 1), QChar('A'), QVariant()},
    }));
    // As text, 9 would come after 10000000000 in column 0, so that order holds only for a numeric
    // compare. Single characters go by code, with 'A' (65) ahead of 'a' (97). The last column
    // compares an int with a double: 2 before 5.5.
    const struct
    {
        int column;
        QStringList ascending;
    } cases[] = {
        {0, {"-3", "9", "10", "10000000000"}},
        {2, {"2023-12-31", "2024-01-01", "2024-01-02", "2025-06-01"}},
        {3, {"A", "a", "b", "c"}},
        {4, {"", "", "2", "5.5"}},   // empty values count as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        view.tableSortByColumn(c.column, 2);
        EXPECT_EQ(columnTexts(view.model(), c.column), c.ascending);
    }
    // The expected text order is worked out with localeAwareCompare on the machine that runs the
    // test, so the check holds under different locale settings.
    QStringList byLocale = texts;
    std::sort(byLocale.begin(), byLocale.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    view.tableSortByColumn(1, 2);
    EXPECT_EQ(columnTexts(view.model(), 1), byLocale);
}

TEST(BaseTableProxy, FiltersOnRole256AndNumbersRows)
{
    BaseTableView view;
    view.setHorHeaderLabels(QList<QString>{"序号", "代码", "数量"});
    view.getTableModel()->setBasicTableData(
        {QSharedPointer<BaseTableData>(new TestRow({"", "600001", 30}, true)),
         QSharedPointer<BaseTableData>(new TestRow({"", "600002", 10}, false)),
         QSharedPointer<BaseTableData>(new TestRow({"", "600003", 20}, true))});
    BaseTableProxy* proxy = view.getTableProxy();
    // From here on column 0 shows a running number instead of the empty text of the rows.
    proxy->setOrderColumn(0);
    view.tableSortByColumn(2, 2);
    // The row with the filter flag false still shows, since the filter is not switched on yet.
    EXPECT_EQ(columnTexts(proxy, 1), QStringList({"600002", "600003", "600001"}));
    // The numbers follow the shown position and not the source row: 600002 is the second source
    // row but gets 1, as its quantity 10 sorts first. With the filter on, the two rows left are
    // numbered 1 and 2 without a gap.
    EXPECT_EQ(columnTexts(proxy, 0), QStringList({"1", "2", "3"}));

    proxy->setFilterEnable(true);
    EXPECT_EQ(columnTexts(proxy, 1), QStringList({"600003", "600001"}));
    EXPECT_EQ(columnTexts(proxy, 0), QStringList({"1", "2"}));
    proxy->setFilterEnable(false);
    EXPECT_EQ(proxy->rowCount(), 3);
    EXPECT_FALSE(proxy->data(QModelIndex()).isValid());
}

TEST_F(ShownTable, LayoutFileKeepsWidthsAndModelSettings)
{
    testkit::TempFolder folder;
    // Only the four declared columns are compared, because the filler stretches with the view.
    auto widths = [this]() {
        QList<int> out;
        for (int column = 0; column < 4; ++column)
            out.append(header()->sectionSize(column));
        return out;
    };
    // Writes the file and returns its full path, so a call can stand directly in the list of paths
    // below. The file is closed when the function returns, before the view reads it.
    auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(folder.file(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return folder.file(name);
    };
    const QList<int> declared{80, 90, 100, 70};
    ASSERT_EQ(widths(), declared);

    // No file, JSON cut short, a root that is an array, and an empty file: loading must return
    // false for each and leave the widths as they were.
    for (const QString& path : {folder.file("missing.json"), write("broken.json", "{\"width\": [1,"),
                                write("array.json", "[1, 2, 3]"), write("empty.json", "")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(view.loadConfig(path));
        EXPECT_EQ(widths(), declared);
    }

    // Three widths for four columns: the first three apply, and price keeps its 70.
    EXPECT_TRUE(view.loadConfig(write("three.json", "{\"width\": [50, 60, 75]}")));
    EXPECT_EQ(widths(), QList<int>({50, 60, 75, 70}));

    auto* model = new SettingsModel;
    view.setTableModel(model);
    model->decimals = 4;
    view.setColumnWidth(2, 120);
    // From here an empty path given to saveConfig or loadConfig means this file.
    view.setConfigPath(folder.file("layout.json"));
    ASSERT_TRUE(view.saveConfig(QString()));
    const QList<int> saved = widths();

    // Two widths and the model's setting are changed after the save, so the load has something to
    // restore: 33 goes back to the saved width, 44 to 120, and decimals from 0 to 4.
    view.setColumnWidth(0, 33);
    view.setColumnWidth(2, 44);
    model->decimals = 0;
    ASSERT_TRUE(view.loadConfig(QString()));
    EXPECT_EQ(widths(), saved);
    EXPECT_EQ(model->decimals, 4);
    // Saving does not create missing folders; it returns false.
    EXPECT_FALSE(view.saveConfig(folder.file("no/such/folder/layout.json")));
}

TEST_F(ShownTable, ReplacingTheModelHandsOverItsColumns)
{
    // A QPointer turns null when its object is deleted, which lets the test see the deletion
    // without touching freed memory.
    QPointer<BaseTableModel> old = view.getTableModel();
    auto* replacement = new BaseTableModel;
    // Neither null nor the current model counts as a replacement. If the second call deleted the
    // current model, the view would be left with a dangling pointer.
    view.setTableModel(nullptr);
    view.setTableModel(old);
    EXPECT_EQ(view.getTableModel(), old.data());

    view.setTableModel(replacement);
    // The old model is not deleted inside setTableModel, so the event loop has to run once before
    // old can be null.
    testkit::processEvents();
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(replacement->parent(), &view);
    EXPECT_EQ(view.getTableProxy()->sourceModel(), replacement);
    EXPECT_EQ(replacement->headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
    // The new model has no rows yet, so index(0, 2) is invalid and has no alignment. Once rows are
    // set, the same cell answers with the alignment taken over from the old model.
    EXPECT_EQ(replacement->data(replacement->index(0, 2), Qt::TextAlignmentRole), QVariant());
    replacement->setBasicTableData(textRows(2, 4));
    EXPECT_EQ(replacement->data(replacement->index(0, 2), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight));

    QPointer<BaseTableProxy> oldProxy = view.getTableProxy();
    auto* proxy = new BaseTableProxy;
    view.setTableProxy(proxy);
    testkit::processEvents();
    EXPECT_TRUE(oldProxy.isNull());
    EXPECT_EQ(view.model(), proxy);
    // A new proxy must be connected to the model in use now, the replacement, and not come up
    // empty.
    EXPECT_EQ(proxy->sourceModel(), replacement);

    QPointer<BaseHeaderView> oldHeader = view.getHorHeader();
    auto* newHeader = new BaseHeaderView(Qt::Horizontal);
    view.setHorHeader(newHeader);
    testkit::processEvents();
    EXPECT_TRUE(oldHeader.isNull());
    EXPECT_EQ(view.horizontalHeader(), newHeader);

    QPointer<BaseTableDelegate> oldDelegate = view.getTableDelegate();
    view.setTableDelegate(new BaseTableDelegate);
    testkit::processEvents();
    EXPECT_TRUE(oldDelegate.isNull());
}

TEST_F(ShownTable, SelectionSurvivesAReset)
{
    view.getTableModel()->setBasicTableData(textRows(6, 4));
    view.selectRow(4);
    // The row count goes from 6 to 8, so the model resets, which makes Qt drop the selection. The
    // view selects row 4 again by its position.
    view.getTableModel()->setBasicTableData(textRows(8, 4));
    ASSERT_EQ(view.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(view.selectionModel()->selectedRows().first().row(), 4);

    // the remembered row stays when a reset begins without a selection
    view.clearSelection();
    view.getTableModel()->clearModelData();
    // Row 4 is the last of these five rows, so the remembered position is still valid. The reset
    // to no rows in between must not have overwritten it.
    view.getTableModel()->setBasicTableData(textRows(5, 4));
    ASSERT_EQ(view.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(view.selectionModel()->selectedRows().first().row(), 4);
}

TEST_F(ShownTable, SelectedRowKeepsItsTextColours)
{
    // The block characters below fill most of their area, so the text colour covers plenty of
    // pixels whatever font is found. Row 0 has a colour of its own, and row 1 is plain black.
    const QColor red(255, 0, 30);
    QFont font = view.font();
    font.setPixelSize(16);
    font.setBold(true);
    view.setFont(font);
    view.getTableModel()->setBasicTableData(
        {QSharedPointer<BaseTableData>(new TestRow({"█████", "█████", "", ""}, true, red)),
         QSharedPointer<BaseTableData>(new TestRow({"█████", "█████", "", ""}, true, Qt::black))});
    // Row 0 is left and selected again before the first count, so its colour has to survive a
    // change of selection in both directions.
    view.selectRow(0);
    view.selectRow(1);
    view.selectRow(0);
    // Grabs the viewport anew on each call, so a count reflects the current selection. It covers
    // the cell of column 0 in the given row.
    auto countPixels = [this](int row, const std::function<bool(QColor)>& match) {
        const QImage picture = view.viewport()->grab().toImage();
        const QRect cell = view.visualRect(view.model()->index(row, 0));
        int count = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                count += match(picture.pixelColor(x, y)) ? 1 : 0;
        return count;
    };
    // The bounds are loose because smoothed glyph edges blend with the background. More than 20
    // matching pixels is enough to call a colour present.
    auto isRed = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 90; };
    auto isWhite = [](QColor c) { return c.red() > 230 && c.green() > 230 && c.blue() > 230; };
    auto isBlack = [](QColor c) { return c.red() < 40 && c.green() < 40 && c.blue() < 40; };
    EXPECT_GT(countPixels(0, isRed), 20);

    view.selectRow(1);
    // Black text turns white on the selected row, with no black pixel left in the cell, while the
    // red of row 0 is kept whether it is selected or not.
    EXPECT_GT(countPixels(1, isWhite), 20);
    EXPECT_EQ(countPixels(1, isBlack), 0);
    EXPECT_GT(countPixels(0, isRed), 20);   // not selected any more: still red
}

TEST_F(ShownTable, CopyFollowsTheShownOrder)
{
    header()->moveSection(0, 2);   // name, volume, code, price, filler
    // The 2 is the model's column, so this sorts by volume in descending order, although the move
    // has put the code at visual position 2.
    view.tableSortByColumn(2, 1);
    view.copyAllDataToClipboard(QModelIndex(), QModelIndex());
    // Both the moved columns and the sorted rows appear in the text. The second tab at the line
    // ends belongs to the filler, which the view copies as an empty cell although the model's own
    // copy leaves it out.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("名称\t成交量\t代码\t价格\t\t\r\n"
                                                                "c\t100\t600003\t1.25\t\t\r\n"
                                                                "b\t10\t600002\t3.5\t\t\r\n"
                                                                "a\t9\t600001\t12\t\t\r\n"));
}

TEST_F(ShownTable, ClickSignalsCarrySourceIndexes)
{
    view.tableSortByColumn(2, 1);   // source row 2 shows first
    QSignalSpy clicked(&view, &BaseTableView::tableClicked);
    QSignalSpy doubleClicked(&view, &BaseTableView::tableDoubleClicked);
    // The first shown row, in the name column. Proxy row 0 stands for source row 2, so an index
    // passed on without mapping would give row 0 and fail below.
    const QRect first = view.visualRect(view.model()->index(0, 1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    // The double click can bring single clicks of its own, so clicked has only a lower bound while
    // doubleClicked must be exactly one.
    ASSERT_GE(clicked.count(), 1);
    const QModelIndex index = clicked.at(0).at(0).value<QModelIndex>();
    EXPECT_EQ(index.model(), view.getTableModel());
    EXPECT_EQ(index.row(), 2);
    EXPECT_EQ(index.column(), 1);
    ASSERT_EQ(doubleClicked.count(), 1);
    EXPECT_EQ(doubleClicked.at(0).at(0).value<QModelIndex>().row(), 2);
    // An invalid index maps to an invalid one, for example for a position below the last row.
    EXPECT_EQ(view.modelDataIndex(QModelIndex()), QModelIndex());
}

TEST_F(ShownTable, ContextMenuAnnouncesItselfFirst)
{
    QSignalSpy rightClicked(&view, &BaseTableView::tableRightClicked);
    QContextMenuEvent withoutMenu(QContextMenuEvent::Mouse, QPoint(10, 10), view.viewport()->mapToGlobal(QPoint(10, 10)));
    // Without a menu set, a right click is not announced at all.
    QApplication::sendEvent(view.viewport(), &withoutMenu);
    EXPECT_EQ(rightClicked.count(), 0);

    auto* menu = new QMenu;
    menu->addAction("刷新");
    view.setContextMenu(menu);
    // The view becomes the menu's parent and so deletes it with itself.
    EXPECT_EQ(menu->parent(), &view);
    // Starts as true, so the check for false below also fails when the lambda never runs.
    bool shownWhenAnnounced = true;
    QObject::connect(&view, &BaseTableView::tableRightClicked, menu,
                     [&]() { shownWhenAnnounced = menu->isVisible(); });
    QContextMenuEvent withMenu(QContextMenuEvent::Mouse, QPoint(10, 10), view.viewport()->mapToGlobal(QPoint(10, 10)));
    // sendEvent returns while the menu is still open, so opening it does not block. This is why
    // the test can check its visibility and then has to hide it.
    QApplication::sendEvent(view.viewport(), &withMenu);
    EXPECT_EQ(rightClicked.count(), 1);
    EXPECT_FALSE(shownWhenAnnounced);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

TEST(BaseTableView, NeverScrollsForColumnZero)
{
    BaseTableView view;
    view.resize(300, 120);
    view.setHorHeaderLabels(QList<QString>{"a", "b"});
    // Sixty rows of 21 pixels are 1260 pixels high in a view of 120, so row 50, starting at 1050,
    // is far out of sight and a real scroll is certain to move the bar.
    view.getTableModel()->setBasicTableData(textRows(60, 2));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // A request for column 0 is ignored; the same row asked for through column 1 does scroll.
    view.scrollTo(view.model()->index(50, 0));
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    view.scrollTo(view.model()->index(50, 1));
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
}

// A layout file the table cannot read leaves the declared widths and is kept aside byte for
// byte; the next save replaces it, and the copy stays.
TEST_F(ShownTable, ALayoutFileThatCannotBeReadIsKeptAsideAndTheTableKeepsItsWidths)
{
    // A well formed layout. Its first 20 bytes end right after "[50, ", so the cut case begins
    // like a real file and breaks off inside the list.
    const QByteArray whole = "{\n    \"width\": [50, 60, 75, 40]\n}\n";
    struct Case
    {
        const char* what;
        QByteArray bytes;   // empty: no file
        bool kept;
    } cases[] = {
        {"cut", whole.left(20), true},
        {"not JSON", "width=50,60", true},
        {"an array", "[1, 2, 3]", true},
        {"missing", QByteArray(), false},
    };
    const QList<int> declared{80, 90, 100, 70};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, so a copy kept by one is not counted in the next.
        testkit::TempFolder folder;
        const QString path = folder.file("layout.json");
        if (!c.bytes.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        view.setConfigPath(path);
        EXPECT_FALSE(view.loadConfig(QString()));
        QList<int> widths;
        for (int column = 0; column < 4; ++column)
            widths.append(header()->sectionSize(column));
        EXPECT_EQ(widths, declared);
        // The copy's name is the file's own name plus ".broken-" and a varying ending, hence the
        // pattern. A missing file leaves nothing to keep, so no copy may appear.
        const QStringList copies = QDir(folder.path()).entryList({"layout.json.broken-*"}, QDir::Files);
        ASSERT_EQ(copies.size(), c.kept ? 1 : 0);
        // The notice must name the kept copy. In the missing case it must not mention layout.json
        // at all, so the user is not told of a problem that does not exist.
        EXPECT_EQ(view.keptLayoutNotice().contains(c.kept ? copies.front() : QStringLiteral("layout.json")), c.kept)
            << view.keptLayoutNotice().toStdString();
        if (!c.kept)
            continue;
        QFile copy(folder.file(copies.front()));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.bytes);
        // The save writes a readable file over the broken one. The load after it succeeds, and the
        // list of copies is the same as before: the old copy is still there and no second one was
        // made.
        EXPECT_TRUE(view.saveConfig(QString()));
        EXPECT_TRUE(view.loadConfig(QString()));
        EXPECT_EQ(QDir(folder.path()).entryList({"layout.json.broken-*"}, QDir::Files), copies);
    }
}

TEST_F(ShownTable, ALayoutSaveCutByAFullDiskFailsAndLeavesTheFileBefore)
{
    testkit::TempFolder folder;
    view.setConfigPath(folder.file("layout.json"));
    ASSERT_TRUE(view.saveConfig(QString()));
    QFile file(folder.file("layout.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Changes the layout, so the next save has different content to write. Otherwise an
    // overwritten file could look the same as an untouched one.
    view.setColumnWidth(0, 33);
    {
        // A quarter of the file's size is too little for the new layout, so the write breaks off
        // partway. The block ends the limit before the checks that follow.
        testkit::FileSizeLimit fullDisk(rlim_t(before.size() / 4));
        EXPECT_FALSE(view.saveConfig(QString()));
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file still holds the bytes of the first save, and the folder has no half-written file
    // beside it.
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"layout.json"});
}
