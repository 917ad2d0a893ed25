/*
 * Checks the plug-in table view and model where they differ from the generic ones: sort order on
 * header clicks, the context menu, scrolling, replaced proxies and models, and check marks. The
 * view tests share a fixture that shows a small table with three unsorted rows; the model test
 * runs without a view. Expected texts are read back through the view's current model, so they
 * follow the proxy's order and not the order of the data.
 */
#include "deskwidgets/table/BasicTableModel.h"
#include "deskwidgets/table/BasicTableView.h"
#include "viewkit/table/BaseHeaderView.h"
#include "viewkit/table/BaseTableDelegate.h"
#include "viewkit/tests/TableTestRows.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <gtest/gtest.h>

using namespace tabletest;

namespace {

// A shown plug-in table of two declared columns and the filler.
class ShownBasicTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(300, 120);
        // Labels come before the rows here. The rows are given as b, a, c, an order that differs
        // from both sorted orders, so each sort state can be told apart.
        view.setHorHeaderLabels(QList<BasicHeaderSetItem>{{"代码", 80, int(Qt::AlignLeft), nullptr},
                                                          {"数量", 80, int(Qt::AlignRight), nullptr}});
        view.getTableModel()->setBasicTableData(makeRows({{"b", 1}, {"a", 2}, {"c", 3}}));
        view.show();
        // Clicks and scrolling need a laid-out window; the fatal assertion ends the test if it
        // never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    BasicTableView view;
};

} // namespace

// Successive clicks on one column go descending, ascending, then back to source order. The first
// one gives descending although the rows already stand ascending, which shows that the header does
// not take the initial sort as a state of its own.
TEST_F(ShownBasicTable, FirstClickOnColumnZeroSortsDescending)
{
    EXPECT_STREQ(view.getHorHeader()->metaObject()->className(), "BasicHeaderView");
    EXPECT_EQ(columnTexts(view.model(), 0), QStringList({"a", "b", "c"}));   // sorted at construction
    clickSection(view.horizontalHeader(), 0);
    EXPECT_EQ(columnTexts(view.model(), 0), QStringList({"c", "b", "a"}));
    clickSection(view.horizontalHeader(), 0);
    EXPECT_EQ(columnTexts(view.model(), 0), QStringList({"a", "b", "c"}));
    clickSection(view.horizontalHeader(), 0);
    // The third click removes the sort, so the rows return as b, a, c.
    EXPECT_EQ(columnTexts(view.model(), 0), QStringList({"b", "a", "c"}));
}

TEST_F(ShownBasicTable, ContextMenuOpensWithoutSignal)
{
    QSignalSpy rightClicked(&view, &BaseTableView::tableRightClicked);
    auto* menu = new QMenu;
    menu->addAction("刷新");
    view.setContextMenu(menu);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), view.viewport()->mapToGlobal(QPoint(10, 10)));
    // sendEvent runs the handler before it returns, so the menu can be checked on the next line
    // without an event loop.
    QApplication::sendEvent(view.viewport(), &event);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(rightClicked.count(), 0);
    // Closes the popup so that it does not stay open into the next test.
    menu->hide();
}

TEST_F(ShownBasicTable, ScrollsToColumnZero)
{
    // Sixty rows cannot fit a view 120 pixels high, so reaching row 50 has to move the scroll bar.
    view.getTableModel()->setBasicTableData(textRows(60, 2));
    QCoreApplication::processEvents();   // the scroll range follows the new rows
    view.scrollTo(view.model()->index(50, 0));
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
}

// Swaps in a plain Qt proxy and then a new model, and checks that the view wires both up itself:
// the proxy gets the current model as its source, and the new model gets the declared column
// titles.
TEST_F(ShownBasicTable, TakesAnyProxyAndCopiesLikeTheGenericView)
{
    EXPECT_STREQ(view.getTableProxy()->metaObject()->className(), "BasicTableProxy");
    EXPECT_STREQ(view.getTableDelegate()->metaObject()->className(), "BasicTableDelegate");
    auto* plain = new QSortFilterProxyModel;
    view.setTableProxy(plain);
    EXPECT_EQ(view.getTableProxy(), plain);
    EXPECT_EQ(plain->sourceModel(), view.getTableModel());
    view.tableSortByColumn(-1, 0);   // source order through any proxy
    view.copyAllDataToClipboard(QModelIndex(), QModelIndex());
    // A tab follows each of the three columns, the empty filler included, which gives two tabs
    // before the line end. The rows come in source order because the sort was just removed.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("代码\t数量\t\t\r\nb\t1\t\t\r\na\t2\t\t\r\nc\t3\t\t\r\n"));

    auto* replacement = new BasicTableModel;
    view.setTableModel(replacement);
    EXPECT_EQ(view.getTableModel(), replacement);
    EXPECT_EQ(replacement->headerData(1, Qt::Horizontal).toString(), QStringLiteral("数量"));
}

TEST(BasicTableModel, ReadsChecksThroughItsOwnCalls)
{
    BasicTableModel model;
    model.setBasicTableData(textRows(3, 2));
    // Starts with one entry to prove that the call replaces the list and does not append to it.
    QList<bool> all{true};
    model.getAllItemChecked(all);
    EXPECT_TRUE(all.isEmpty());   // no check column, no states

    model.setCheckItemColumn(0);
    model.setCheckCompareColumn(1);
    // The rows are set again after the check column is declared, and the reads below then find one
    // state per row.
    model.setBasicTableData(textRows(3, 2));
    QSignalSpy changed(&model, &BaseTableModel::modelCheckChanged);
    model.checkRow(1, true);
    EXPECT_EQ(changed.count(), 1);
    const struct
    {
        int row;
        bool checked;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {2, false}, {3, false}};
    // Rows -1 and 3 lie just outside the three rows and must read as unchecked.
    for (const auto& c : cases)
        EXPECT_EQ(model.getItemChecked(c.row), c.checked) << c.row;
    model.getAllItemChecked(all);
    EXPECT_EQ(all, QList<bool>({false, true, false}));
    model.checkAllRowReverse();
    model.getAllItemChecked(all);
    // Reversing a mixed table checks all rows; flipping row by row would have given true, false,
    // true.
    EXPECT_EQ(all, QList<bool>({true, true, true}));
}
