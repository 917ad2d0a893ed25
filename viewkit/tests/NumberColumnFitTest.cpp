/*
 * Checks that number columns of a table widen until their widest figure fits, while name columns
 * keep their declared width and show cut text in a tooltip. The tables start with columns of 30 or
 * 40 pixels; rows go in through the model, and events are processed before widths are read. A
 * table out of sight, hidden or on a back tab, must stay unmeasured until it is shown. The last
 * test counts size hints to keep the cost low for a thousand rows.
 */
#include "TableTestRows.h"
#include "viewkit/table/BaseTableModel.h"
#include "viewkit/table/BaseTableView.h"
#include "viewkit/table/NumberColumnFit.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace tabletest;

namespace {

struct FigureCase { const char* text; bool figure; };
// A sign, comma groups of three digits, a percent sign or a closing 万 still make a figure. A lone
// minus, an empty text, a second decimal point or a group of two digits as in 12,34 do not.
const FigureCase figureCases[] = {
    {"1697.00", true},     {"-157757.45", true}, {"3,664,345", true}, {"25.55万", true},
    {"-0.11%", true},      {"+12", true},        {"600000", true},    {"深证100ETF", false},
    {"-", false},          {"", false},          {"1.2.3", false},    {"12,34", false},
};

TEST(NumberColumnFit, TellsFiguresFromNames)
{
    for (const auto& c : figureCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NumberColumnFit::isFigure(QString::fromUtf8(c.text)), c.figure);
    }
}

// A shown table whose price and figure columns are declared far too narrow for their values.
class NarrowColumns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(700, 300);
        view.setHorHeaderLabels(QList<BaseHeaderSetItem>{{"名称", 40, int(Qt::AlignLeft), nullptr},
                                                         {"最新", 30, int(Qt::AlignRight), nullptr},
                                                         {"溢价利润", 30, int(Qt::AlignRight), nullptr}});
        view.show();
        // The window has to be on screen first, since columns are not measured while the table is
        // hidden.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    void show(const QList<QVariantList>& cells)
    {
        view.getTableModel()->setBasicTableData(makeRows(cells));
        // Gives the view the chance to fit its columns before the test reads their widths.
        QApplication::processEvents();
    }

    // Every figure of the column shown whole in its cell, as the delegate lays it out.
    void expectWhole(int column)
    {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        // The size hint depends on the font, so the option carries the view's own; another font
        // would give a width that does not match the painted text.
        option.font = view.font();
        for (int row = 0; row < view.model()->rowCount(); ++row) {
            const QModelIndex index = view.model()->index(row, column);
            SCOPED_TRACE(index.data().toString().toStdString());
            EXPECT_GE(view.visualRect(index).width(), view.itemDelegate()->sizeHint(option, index).width());
        }
        EXPECT_EQ(cutFigures(&view), QStringList());
    }

    BaseTableView view;
};

TEST_F(NarrowColumns, TheWidestFigureOfEachColumnFitsAndNamesKeepTheirWidth)
{
    show({{"沪深300ETF华夏", "1697.00", "-157757.45"}, {"恒生ETF", "2.730", "-26978.09"}});
    expectWhole(1);
    expectWhole(2);
    // The first name needs more than 40 pixels, but it is not a figure, so the declared width
    // stays.
    EXPECT_EQ(view.horizontalHeader()->sectionSize(0), 40);

    // a later, wider figure widens its column again; a narrower one leaves it
    const int before = view.horizontalHeader()->sectionSize(1);
    show({{"恒生ETF", "123456789.00", "1"}});
    expectWhole(1);
    EXPECT_GT(view.horizontalHeader()->sectionSize(1), before);
    // This width still stems from -157757.45, as the shorter figures shown since then do not
    // shrink the column.
    const int wide = view.horizontalHeader()->sectionSize(2);
    show({{"恒生ETF", "1.00", "2"}});
    EXPECT_EQ(view.horizontalHeader()->sectionSize(2), wide);
}

TEST_F(NarrowColumns, AHiddenTableIsMeasuredWhenItShowsAgain)
{
    show({{"恒生ETF", "1.00", "2"}});
    const int narrow = view.horizontalHeader()->sectionSize(1);
    view.hide();
    // The widest price is in the first row and the widest profit in the second, so measuring one
    // row alone on showing would not be enough.
    show({{"恒生ETF", "123456789.00", "1"}, {"A", "2.00", "-12345678.90"}});
    EXPECT_EQ(view.horizontalHeader()->sectionSize(1), narrow);   // nothing measured out of sight
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_GT(view.horizontalHeader()->sectionSize(1), narrow);
    expectWhole(1);
    expectWhole(2);
}

TEST(NumberColumnFit, ATableOnATabBehindAnotherIsMeasuredWhenItsTabComesForward)
{
    QTabWidget tabs;
    auto* view = new BaseTableView;
    view->setHorHeaderLabels(QList<BaseHeaderSetItem>{{"名称", 40, int(Qt::AlignLeft), nullptr},
                                                      {"最新", 30, int(Qt::AlignRight), nullptr}});
    // The first tab added becomes the current one, which leaves the table out of sight although
    // the window itself is exposed. The tab widget takes ownership of both pages.
    tabs.addTab(new QWidget, "front");
    tabs.addTab(view, "table");
    tabs.resize(500, 300);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    const int narrow = view->horizontalHeader()->sectionSize(1);
    view->getTableModel()->setBasicTableData(makeRows({{"恒生ETF", "123456789.00"}}));
    QApplication::processEvents();
    EXPECT_EQ(view->horizontalHeader()->sectionSize(1), narrow);
    tabs.setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(cutFigures(view), QStringList());
}

TEST_F(NarrowColumns, ACutNameShowsWholeInItsTooltip)
{
    show({{"沪深300ETF华夏易方达", "1.000", "1"}, {"A", "1.000", "1"}});
    const auto tipAt = [this](int row) {
        const QRect cell = view.visualRect(view.model()->index(row, 0));
        // Item views handle tooltips on their viewport, so the event goes there, with the cell's
        // centre in viewport and in global coordinates.
        QHelpEvent help(QEvent::ToolTip, cell.center(), view.viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(view.viewport(), &help);
        return QToolTip::text();
    };
    EXPECT_NE(tipAt(1), QStringLiteral("A")) << "a whole name needs no tooltip";
    EXPECT_EQ(tipAt(0), QStringLiteral("沪深300ETF华夏易方达"));
}

} // namespace

namespace {

// The view's own delegate, counting what it is asked to measure.
class CountingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    // Mutable because sizeHint is const and still has to count.
    mutable int measured = 0;
};

} // namespace

TEST_F(NarrowColumns, AThousandRowsMeasureOnlyTheFiguresThatCanWidenTheirColumn)
{
    CountingDelegate delegate(&view);
    view.setItemDelegate(&delegate);
    QList<QVariantList> cells;
    // Prices run from 10.04 to 89.04 and profits from -100.45 to -899.45, so within each column
    // the texts are equally long. Only the first of each needs measuring, plus the longer price in
    // row 500: three in all, well under the limit of 8.
    for (int row = 0; row < 1000; ++row)
        cells.append({"恒生ETF", QString::number(10 + row % 80) + ".04", QString::number(-100 - row % 800) + ".45"});
    cells[500] = {"恒生ETF", "123456789.00", "-2.45"};   // the widest price comes in the middle
    show(cells);
    // per column a figure is measured only when it is longer than every one before it
    EXPECT_LE(delegate.measured, 8);
    // expectWhole asks the same delegate for a size hint in every row, so it may run only after
    // the count has been checked.
    expectWhole(1);
    expectWhole(2);
    EXPECT_EQ(view.horizontalHeader()->sectionSize(0), 40);
    // The delegate is a local object and is destroyed before the fixture's view, so the view has
    // to let go of it here.
    view.setItemDelegate(nullptr);
}
