#include "CombTestSupport.h"
#include "CombWorld.h"
#include "RecordingTabs.h"
#include "deskwidgets/record/TcTableView.h"
#include "platform/testkit/PaintCounter.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/common/TZ_QListView.h"
#include "spreadbook/positions/TZStk_PosScan.h"
#include "spreadbook/shell/TZStk_TradeWnd.h"
#include "spreadbook/shell/TZWnd_BasketInfo.h"
#include <QHeaderView>
#include <QSignalSpy>
#include <QTimerEvent>
#include <QtTest/QTest>

using namespace comb;
using namespace combtest;

namespace {

class PositionListTest : public CombWorld
{
protected:
    void SetUp() override
    {
        CombWorld::SetUp();
        open();
        list = window->positionList();
        tabs.log.take();
    }
    // one tick of the list's one-second poll
    void tick()
    {
        QTimerEvent event(list->pollTimerId());
        QCoreApplication::sendEvent(list, &event);
    }
    int rows() { return list->tableView()->model()->rowCount(); }
    QString shown(int row, int column) { return list->tableView()->model()->index(row, column).data().toString(); }
    bool exists(const std::string& id)
    {
        char record[412];
        return TZ_COMPOS_GetArbPosInfoByIdentify(ARB_POS_TYPE, id, record);
    }
    void selectRow(int row) { list->tableView()->setCurrentIndex(list->tableView()->model()->index(row, 1)); }

    RecordingTabs tabs;
    TZStk_PosScan* list = nullptr;
};

} // namespace

TEST_F(PositionListTest, EmptyStoreShowsTheHeaderOnly)
{
    tick();
    EXPECT_EQ(rows(), 0);
    QStringList titles;
    for (int column = 0; column < 12; ++column)
        titles << list->tableView()->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"序号", "头寸标识", "头寸名称", "状态", "目标规模", "已成交金额", "开仓进度(%)",
                                   "平仓进度(%)", "浮动盈亏", "开仓时间", "平仓时间", "头寸建立时间"}));
    EXPECT_EQ(list->tableView()->objectName(), "tabPosScan");
    LibraryBoxAnswerer answerer;
    list->deleteSelected();
    EXPECT_TRUE(answerer.texts.isEmpty());
}

TEST_F(PositionListTest, PositionsShowAtTheNextTickOnlyWhileVisible)
{
    const std::string first = createPosition(QStringLiteral("沪深300"));
    const std::string second = createPosition(QStringLiteral("中证500"));
    window->hide();
    tick();
    EXPECT_EQ(rows(), 0);
    window->show();
    tick();
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(shown(0, 1), QString::fromStdString(first));
    EXPECT_EQ(shown(1, 1), QString::fromStdString(second));
    EXPECT_EQ(shown(1, 2), QStringLiteral("中证500"));
    EXPECT_EQ(shown(0, 3), QStringLiteral("初始化"));
    EXPECT_EQ(shown(0, 6), QStringLiteral("0.00%"));
    // an explicit refresh runs while hidden too
    createPosition(QStringLiteral("第三"));
    window->hide();
    EXPECT_EQ(SendMessage(CombModule::mainWindow(), 3535, 0, 0), 1);
    EXPECT_EQ(rows(), 3);
}

TEST_F(PositionListTest, DeleteTakesThePositionOfTheShownRow)
{
    const std::string first = createPosition(QStringLiteral("A"));
    const std::string second = createPosition(QStringLiteral("B"));
    tick();
    list->tableView()->sortByColumn(2, Qt::DescendingOrder);   // "B" first now
    selectRow(0);
    tabs.log.take();   // the highlighted position became the query tabs' one
    LibraryBoxAnswerer answerer;
    list->deleteSelected();
    EXPECT_EQ(answerer.texts, QStringList{QStringLiteral("是否删除头寸: %1？").arg(QString::fromStdString(second))});
    EXPECT_FALSE(exists(second));
    EXPECT_TRUE(exists(first));
    EXPECT_EQ(tabs.log.take().first(), "summary.deleted(" + QString::fromStdString(second) + ")");
    EXPECT_EQ(rows(), 1);
}

TEST_F(PositionListTest, CancelledOrFailedDeletesChangeNothing)
{
    const std::string id = createPosition(QStringLiteral("A"));
    tick();
    selectRow(0);
    tabs.log.take();   // the highlighted position became the query tabs' one
    {
        LibraryBoxAnswerer refuse(false);
        list->deleteSelected();
        list->deleteAll();
        EXPECT_EQ(refuse.texts.size(), 2);
    }
    EXPECT_TRUE(exists(id));
    // gone behind the list's back: the delete fails. The module is hidden meanwhile, so that
    // no poll of the list's own timer reloads it while the boxes are open.
    ASSERT_TRUE(TZ_COMPOS_DeleteArbPosByIdentify(ARB_POS_TYPE, id));
    window->hide();
    LibraryBoxAnswerer answerer;
    list->deleteSelected();
    EXPECT_EQ(answerer.texts.size(), 2);
    EXPECT_EQ(answerer.texts.value(1), QStringLiteral("删除该头寸失败"));
    QApplication::processEvents();
    EXPECT_TRUE(tabs.log.take().isEmpty());
    EXPECT_EQ(rows(), 1);   // unchanged until the next load
}

TEST_F(PositionListTest, AReloadDuringTheQuestionStillDeletesThePositionAsked)
{
    const std::string first = createPosition(QStringLiteral("A"));
    const std::string second = createPosition(QStringLiteral("B"));
    const std::string third = createPosition(QStringLiteral("C"));
    tick();
    selectRow(1);   // the second position
    LibraryBoxAnswerer answerer;
    answerer.duringBox = [&] {
        // the first goes elsewhere; the reload moves the third into row 1
        TZ_COMPOS_DeleteArbPosByIdentify(ARB_POS_TYPE, first);
        tick();
    };
    list->deleteSelected();
    EXPECT_FALSE(exists(second));
    EXPECT_TRUE(exists(third));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(shown(0, 1), QString::fromStdString(third));
}

TEST_F(PositionListTest, DeleteAllEmptiesTheStoreAndTellsTheTabs)
{
    createPosition(QStringLiteral("A"));
    createPosition(QStringLiteral("B"));
    tick();
    LibraryBoxAnswerer answerer;
    list->deleteAll();
    EXPECT_EQ(answerer.texts, QStringList{QStringLiteral("是否删除全部头寸？")});
    EXPECT_EQ(rows(), 0);
    char* records = nullptr;
    int count = -1;
    ASSERT_TRUE(TZ_COMPOS_GetAllArbPosInfoByType_1(ARB_POS_TYPE, 0, &records, &count));
    EXPECT_EQ(count, 0);
    TZ_COMPOS_ReleasePtr(&records, 1);
    QApplication::processEvents();
    EXPECT_TRUE(tabs.log.take().contains("summary.deleted(all)"));
}

TEST_F(PositionListTest, AnEmptyListPolledEverySecondDrawsNothing)
{
    tick();
    QApplication::processEvents();
    testkit::PaintCounter counter({list->tableView()->viewport(), list->tableView()->horizontalHeader()});
    QSignalSpy resets(list->tableView()->model(), &QAbstractItemModel::modelReset);
    for (int i = 0; i < 3; ++i) {
        tick();
        QApplication::processEvents();
    }
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(counter.paints, 0);

    createPosition(QStringLiteral("沪深300"));   // a position that comes is shown at the next tick
    tick();
    QApplication::processEvents();
    EXPECT_EQ(rows(), 1);
    EXPECT_GT(counter.paints, 0);
    ASSERT_TRUE(TZ_COMPOS_DeleteAllArbPosByType(ARB_POS_TYPE, 0));
    counter.reset();
    tick();   // and one that goes is gone at the next
    QApplication::processEvents();
    EXPECT_EQ(rows(), 0);
    EXPECT_GT(counter.paints, 0);
}

TEST_F(PositionListTest, APostedActivationKeepsItsRecordThroughAReload)
{
    const std::string first = createPosition(QStringLiteral("A"));
    createPosition(QStringLiteral("B"));
    tick();
    TcTableView* view = list->tableView();
    emit view->doubleClicked(view->model()->index(0, 2));
    // the list lets go of every record before the message is handled
    TZ_COMPOS_DeleteAllArbPosByType(ARB_POS_TYPE, 0);
    list->refresh();
    tick();
    ASSERT_EQ(rows(), 0);
    QApplication::processEvents();
    const QString id = QString::fromStdString(first);
    EXPECT_TRUE(tabs.log.take().contains("summary.setPosition(" + id + ")"));
    EXPECT_EQ(window->lowerArea()->accountBar()->positionText(), id);
}

TEST_F(PositionListTest, AnActivationDroppedWithItsWindowFreesItsCopy)
{
    createPosition(QStringLiteral("A"));
    tick();
    TcTableView* view = list->tableView();
    emit view->doubleClicked(view->model()->index(0, 1));
    // the window goes before the message is handled: the message is dropped, its copy freed
    // (the leak check of the sanitizer build sees one that is not)
    window.reset();
    QApplication::processEvents();
    EXPECT_TRUE(tabs.log.take().isEmpty());
}

// The row the user highlights is the position the query tabs show, and a position the module
// makes current elsewhere is the highlighted row, across reloads that move it.
TEST_F(PositionListTest, TheHighlightedRowIsThePositionTheQueryTabsShow)
{
    const std::string first = createPosition(QStringLiteral("A"));
    const std::string second = createPosition(QStringLiteral("B"));
    tick();
    tabs.log.take();
    QTest::mouseClick(list->tableView()->viewport(), Qt::LeftButton, {},
                      list->tableView()->visualRect(list->tableView()->model()->index(1, 1)).center());
    EXPECT_TRUE(tabs.log.take().contains("summary.setPosition(" + QString::fromStdString(second) + ")"));

    // made current by another window: the list follows, without announcing it again
    send(WM_COMB_POS_SELECTED, reinterpret_cast<WPARAM>(first.c_str()), 0);
    tabs.log.take();
    EXPECT_EQ(shown(list->tableView()->currentIndex().row(), 1), QString::fromStdString(first));

    // a reload that sorts the rows anew keeps the highlight on that position
    list->tableView()->sortByColumn(2, Qt::DescendingOrder);   // "B" first now
    list->refresh();
    EXPECT_EQ(shown(list->tableView()->currentIndex().row(), 1), QString::fromStdString(first));
    EXPECT_TRUE(tabs.log.take().isEmpty());
}
