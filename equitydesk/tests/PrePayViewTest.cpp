/*
 * Runs the pre-placed order view on a store kept in a temporary program folder, with a message
 * sink in place of the dialog the view reports to. Tests add records to the store, call
 * refreshRows so that the table takes them over, and then call the view's actions. A BoxAnswers
 * object has to be alive before an action that asks for confirmation. Results are read from the
 * store, from the cells of the shown model and from the messages in the sink.
 */
#include "deskwidgets/record/TcTableView.h"
#include "equitydesk/preplaced/CTZWnd_QueryPrePay.h"
#include "equitydesk/preplaced/CTZ_PrePayDataManager.h"
#include "equitydesk/tests/PrePayTestSupport.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/WindowMessages.h"
#include <QAbstractProxyModel>
#include <QItemSelectionModel>
#include <gtest/gtest.h>
#include <memory>

namespace {

class PrePayViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is a static setting, so it is made before the store exists and its file paths
        // are worked out; the data then lands in the temporary folder.
        CTZ_PrePayDataManager::setProgramFolder(folder.path());
        store = std::make_unique<CTZ_PrePayDataManager>();
        account.installOn(*store);
        ASSERT_TRUE(store->InitFilePath());
        ASSERT_EQ(store->LoadPrePayData(), 0);
        view = std::make_unique<CTZWnd_QueryPrePay>();
        // With the timers stopped, rows are reloaded when a test calls refreshRows, not at some
        // moment in between.
        view->stopTimers();
        view->setPrePayManager(store.get(), win32::handleOf(&dialog));
    }
    void TearDown() override
    {
        // The view was given a bare pointer to the store, so it goes first.
        view.reset();
        store.reset();
        // A static setting outlives the fixture and would still name this test's folder.
        CTZ_PrePayDataManager::setProgramFolder(QString());
    }

    void add(const char* number)
    {
        TZ_struPrePay record = prePayRecord(number, "000001", 0, 10.0, 0, true);
        store->AddPrePayData(record);
    }
    // Makes the record shown on a screen row the current one.
    void setCurrentScreenRow(int row)
    {
        // The model comes from the table itself, so after a sort its rows are screen rows, not
        // store rows.
        QAbstractItemModel* shown = view->table()->model();
        view->table()->selectionModel()->setCurrentIndex(shown->index(row, 2), QItemSelectionModel::ClearAndSelect);
    }
    QString shownNumber(int row) const
    {
        QAbstractItemModel* shown = view->table()->model();
        return shown->index(row, 2).data().toString();
    }

    testkit::TempFolder folder;
    TestAccount account;
    MessageSink dialog;
    std::unique_ptr<CTZ_PrePayDataManager> store;
    std::unique_ptr<CTZWnd_QueryPrePay> view;
};

TEST_F(PrePayViewTest, TheTableMirrorsTheStoreWithItsColumns)
{
    add("n1");
    add("n2");
    view->refreshRows();
    QAbstractItemModel* shown = view->table()->model();
    ASSERT_EQ(shown->rowCount(), 2);
    ASSERT_GE(shown->columnCount(), 15) << "the table family may add its filler column";
    const QStringList titles = {"序号", "创建时间", "预埋单号", "代码", "证券名称", "触发价格1", "委托方式1", "委托价格1",
                                "委托数量1", "状态1", "触发价格2", "委托方式2", "委托价格2", "委托数量2", "状态2"};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(shown->headerData(c, Qt::Horizontal).toString(), titles[c]);
    EXPECT_EQ(shownNumber(1), "n2");
    EXPECT_EQ(shown->index(0, 9).data().toString(), QStringLiteral("未触发"));
    EXPECT_EQ(shown->index(0, 11).data().toString(), QStringLiteral("卖出"));
    store->ClearPrePayData();
    view->refreshRows();
    // The same model pointer is read again here: a refresh has to change the model's rows, not
    // swap the model of the table.
    EXPECT_EQ(shown->rowCount(), 0);
}

TEST_F(PrePayViewTest, DeleteAllAsksEvenWhenEmptyAndPostsTheAllMessage)
{
    {
        BoxAnswers no({false});
        view->deleteAllOrders();
        EXPECT_EQ(no.opened(), 1);
    }
    // The message for deleting all is posted, so its absence means something only after the queue
    // has been emptied.
    testkit::processEvents();
    EXPECT_EQ(dialog.count(5010), 0);
    add("n1");
    view->refreshRows();
    BoxAnswers yes({true});
    view->deleteAllOrders();
    EXPECT_EQ(yes.texts.value(0), QStringLiteral("是否删除全部预埋单？"));
    EXPECT_EQ(store->GetPrePayCount(), 0);
    testkit::processEvents();
    ASSERT_EQ(dialog.count(5010), 1);
    // wParam 1 with a zero lParam tells a delete of everything from a single delete, which sends
    // the same message with wParam 0 and the record.
    EXPECT_EQ(dialog.received.back().wParam, WPARAM(1));
    EXPECT_EQ(dialog.received.back().lParam, LPARAM(0));
}

TEST_F(PrePayViewTest, MenuActionsTakeTheRecordUnderTheCursorOfASortedTable)
{
    add("n1");
    add("n2");
    add("n3");
    view->refreshRows();
    // The screen now shows n3, n2, n1 while the store keeps n1, n2, n3. An action that took screen
    // row 0 for a store row would delete n1.
    view->table()->sortByColumn(2, Qt::DescendingOrder);
    ASSERT_EQ(shownNumber(0), "n3");
    setCurrentScreenRow(1);   // n2, store row 1; screen row 1 in store order would be n2 too
    setCurrentScreenRow(0);   // n3, store row 2

    {
        BoxAnswers no({false});
        view->deleteSelectedOrder();
    }
    EXPECT_EQ(store->GetPrePayCount(), 3) << "a cancelled box changes nothing";
    BoxAnswers yes({true});
    view->deleteSelectedOrder();
    ASSERT_EQ(store->GetPrePayCount(), 2);
    EXPECT_STREQ(store->GetPrePayItem(0)->number, "n1");
    EXPECT_STREQ(store->GetPrePayItem(1)->number, "n2");
    ASSERT_EQ(dialog.count(5010), 1) << "sent, not posted";
    EXPECT_EQ(dialog.received.back().wParam, WPARAM(0));
    EXPECT_EQ(dialog.received.back().record.left(2), QByteArray("n3"));
    EXPECT_EQ(dialog.received.back().record.size(), 560);
}

TEST_F(PrePayViewTest, ACopyOfACompletedOrderIsArmedAgain)
{
    add("n1");
    // Both legs, 0 and 1, have to be done before HasUnTriggered turns false; the copy must then
    // reset both.
    store->SetPrePayState(0, 0, PREPAY_DONE);
    store->SetPrePayState(0, 1, PREPAY_DONE);
    EXPECT_FALSE(store->HasUnTriggered());
    view->refreshRows();
    setCurrentScreenRow(0);
    BoxAnswers yes({true});
    view->addSameOrder();
    EXPECT_EQ(yes.texts.value(0), QStringLiteral("是否增加相同的预埋单？"));
    ASSERT_EQ(store->GetPrePayCount(), 2);
    EXPECT_EQ(store->GetPrePayItem(1)->state1, PREPAY_UNTRIGGERED);
    EXPECT_EQ(store->GetPrePayItem(1)->state2, PREPAY_UNTRIGGERED);
    EXPECT_TRUE(store->HasUnTriggered());
    view->refreshRows();
    EXPECT_EQ(view->table()->model()->index(1, 9).data().toString(), QStringLiteral("未触发"));
    EXPECT_EQ(view->table()->model()->index(1, 14).data().toString(), QStringLiteral("未触发"));
}

TEST_F(PrePayViewTest, TheEditPayloadIsStillWholeAfterTheNextRefresh)
{
    add("n1");
    add("n2");
    view->refreshRows();
    view->table()->sortByColumn(2, Qt::DescendingOrder);
    // The bytes are copied now because the item pointer leads into the store, which is cleared
    // below.
    const QByteArray n1(reinterpret_cast<const char*>(store->GetPrePayItem(0)), 560);
    view->editOrder(view->table()->model()->index(1, 3));   // n1 on screen row 1
    store->ClearPrePayData();
    view->refreshRows();   // replaces the table's data before the dialog handles the message
    testkit::processEvents();
    ASSERT_EQ(dialog.count(5011), 1);
    EXPECT_EQ(dialog.received.back().record, n1);
    EXPECT_EQ(dialog.received.back().lParam, LPARAM(0));
}

} // namespace
