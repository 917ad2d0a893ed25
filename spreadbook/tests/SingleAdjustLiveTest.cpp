/*
 * Places orders through the single-adjust form and follows them into the stored components, the
 * holdings and the query tabs. A test makes a position with the form's own button, reads its id
 * from the position box and presses trade. The outcome is then read both from the TZ_COMPOS
 * functions and from the tab models, so that what is stored and what is shown are checked
 * separately. Orders fill some time after the button is pressed, so a test that needs the shares
 * must wait for them before it goes on.
 */
#include "SingleAdjustWorld.h"
#include "deskwidgets/TZ_QComboBox.h"
#include "spreadbook/common/TZ_QListView.h"
#include "spreadbook/tabs/TZ_QryHold.h"
#include "spreadbook/tabs/TZ_QryPosInfo.h"
#include <QPushButton>

using namespace comb;
using namespace combtest;

namespace {

// The module with the demo account really logged in, so that orders reach the simulated
// broker and fill.
class SingleAdjustLiveTest : public SingleAdjustWorld
{
protected:
    // Set in the constructor because googletest runs it before SetUp, so the flag is in place
    // before the base set-up and openAdjust run.
    SingleAdjustLiveTest() { realLogin = true; }
    void SetUp() override
    {
        SingleAdjustWorld::SetUp();
        openAdjust();
    }
    // Copies the block of records into a vector and then releases the block, so the result stays
    // valid. An empty vector stands for a failed call as well as for a position without
    // components.
    std::vector<ComTradeInfoRecord> components(const std::string& id)
    {
        char* records = nullptr;
        int count = 0;
        std::vector<ComTradeInfoRecord> out;
        if (TZ_COMPOS_GetAllComTradeInfo_1(ARB_POS_TYPE, id, &records, &count) && records) {
            out.resize(std::size_t(count));
            std::memcpy(out.data(), records, std::size_t(count) * sizeof(ComTradeInfoRecord));
        }
        TZ_COMPOS_ReleasePtr(&records, 1);
        return out;
    }
    // Adds up the rows that carry the code, so 100 and 100 in two rows count as 200. The result is
    // 0 when the call fails or the code is absent, which lets callers poll it until a fill
    // arrives.
    std::int64_t held(const std::string& id, const char* code)
    {
        char* records = nullptr;
        int count = 0;
        std::int64_t quantity = 0;
        if (TZ_COMPOS_GetAllComTradeHoldInfo_1(ARB_POS_TYPE, id, &records, &count) && records) {
            for (int i = 0; i < count; ++i) {
                ComTradeHoldInfo record;
                std::memcpy(&record, records + std::size_t(i) * sizeof record, sizeof record);
                if (std::strcmp(record.code, code) == 0)
                    quantity += record.quantity;
            }
        }
        TZ_COMPOS_ReleasePtr(&records, 1);
        return quantity;
    }
    // Makes a new position from the window and buys the stock into it.
    std::string buyIntoNewPosition(const char* code, int shares)
    {
        // The code goes in before the button is pressed because the new position takes its name
        // from it. The button also makes the new position current, so the box then holds its id.
        stockCode()->clear();
        typeStock(code);
        in<QPushButton>("btnNewPos")->click();
        const std::string id = positionBox()->currentText().toStdString();
        quantity()->setValue(shares);
        // One box is the confirmation alone; a refusal after it would add a second. The shares
        // need not have arrived when this function returns.
        const QStringList boxes = pressTrade(true);
        EXPECT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
        return id;
    }
    TZ_QryHold* holdingsTab() { return static_cast<TZ_QryHold*>(window->lowerArea()->queryArea()->tab(5)); }
    int rowOf(TcTableModel* model, const char* code)
    {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (std::strcmp(model->getItemData(row), code) == 0)
                return row;
        }
        return -1;
    }
};

} // namespace

TEST_F(SingleAdjustLiveTest, ASpecifiedPriceIsOrderedInTenThousandthsRoundedToTheNearest)
{
    stockCode()->clear();
    typeStock("600000");
    in<QPushButton>("btnNewPos")->click();
    const std::string id = positionBox()->currentText().toStdString();
    // Leaves the mode that follows the market, so the price typed next is used and the component
    // gets price type 24 instead of 23.
    in<QPushButton>("btnEntrustPrice")->click();
    price()->setValue(10.01);
    quantity()->setValue(100);
    const QStringList boxes = pressTrade(true);
    ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    EXPECT_TRUE(boxes[0].contains("<br>委托价格：10.010<br>委托数量：100股"));
    const std::vector<ComTradeInfoRecord> made = components(id);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_STREQ(made[0].code, "600000");
    // The unary plus makes a plain value of the field, so EXPECT_EQ binds no reference into the
    // record and a char-sized field is printed as a number.
    EXPECT_EQ(+made[0].direction, 1);
    EXPECT_EQ(+made[0].priceType, 24);
    // 10.01 times 10000 is 100100.
    EXPECT_EQ(+made[0].orderPrice, 100100);
    // the position got a combination on the account and the module follows it
    char* coms = nullptr;
    int comCount = 0;
    ASSERT_TRUE(TZ_COMPOS_GetAllComInfoByType_1(ARB_POS_TYPE, id, 1, &coms, &comCount));
    ASSERT_EQ(comCount, 1);
    ComInfoRecord com;
    std::memcpy(&com, coms, sizeof com);
    // com is a copy, so the checks below do not need the released block.
    TZ_COMPOS_ReleasePtr(&coms, 1);
    EXPECT_STREQ(com.fundAccount, "880001");
    EXPECT_EQ(window->lowerArea()->queryArea()->tabWidget()->currentIndex(), 1);
}

TEST_F(SingleAdjustLiveTest, AStockOpenedAsABuyCannotBeAdjustedAsASell)
{
    const std::string id = buyIntoNewPosition("600000", 100);
    ASSERT_EQ(components(id).size(), 1u);
    // The position and code are still those of the buy; only the direction changes.
    sell();
    const QStringList boxes = pressTrade(true);
    // The first box is the confirmation. The opening direction is compared after the user agrees,
    // and the refused sell leaves the single component as it was.
    ASSERT_EQ(boxes.size(), 2) << boxes.join('|').toStdString();
    EXPECT_EQ(boxes[1], "当前委托股票同原头寸内个股开仓方式不一致,不允许委托！");
    EXPECT_EQ(components(id).size(), 1u);
}

TEST_F(SingleAdjustLiveTest, ABoughtStockShowsInThePositionTabsAndMovesIntoAnotherPosition)
{
    const std::string source = buyIntoNewPosition("600000", 200);
    // The fill comes through the event loop, so the quantity is polled. Everything below needs the
    // 200 shares, hence the assert.
    ASSERT_TRUE(pumpUntil([&] { return held(source, "600000") == 200; }, 20000, 50));

    // the summary and holdings tabs follow the position the window announced
    auto* summary = static_cast<TZ_QryPosInfo*>(window->lowerArea()->queryArea()->tab(1));
    EXPECT_STREQ(summary->positionId(), source.c_str());
    pump(1000);
    ASSERT_EQ(summary->model()->rowCount(), 1);
    ComTradeInfoRecord component;
    std::memcpy(&component, summary->model()->getItemData(0), sizeof component);
    EXPECT_STREQ(component.code, "600000");
    window->lowerArea()->queryArea()->tabWidget()->setCurrentIndex(5);
    testkit::processEvents();
    TZ_QryHold* holdings = holdingsTab();
    EXPECT_STREQ(holdings->positionId(), source.c_str());
    ASSERT_EQ(holdings->model()->rowCount(), 1);
    PosHoldRecord row;
    std::memcpy(&row, holdings->model()->getItemData(0), sizeof row);
    EXPECT_STREQ(row.code, "600000");
    EXPECT_EQ(+row.quantity, 200);

    // a second position, made empty, receives the holding
    stockCode()->clear();
    in<QPushButton>("btnNewPos")->click();
    const std::string target = positionBox()->currentText().toStdString();
    single->ActivatePosition(source.c_str());
    testkit::processEvents();
    ASSERT_STREQ(holdings->positionId(), source.c_str());
    // Stands in for the user's click on the box. The assert after the choice stops the test if the
    // target is not among the entries, before anything is moved.
    emit static_cast<TZ_QComboBox*>(holdings->targetBox())->clicked();
    holdings->targetBox()->setCurrentText(QString::fromStdString(target));
    ASSERT_EQ(holdings->targetBox()->currentText().toStdString(), target);
    holdings->model()->checkRow(0, true);
    {
        // The answerer agrees to the question and lives only in this block. Exactly one text means
        // that no refusal followed the confirmation.
        LibraryBoxAnswerer answerer(true);
        holdings->findChild<QPushButton*>("btnAdjust")->click();
        ASSERT_EQ(answerer.texts.size(), 1) << answerer.texts.join('|').toStdString();
    }
    // No waiting is needed here: the move is complete when the click returns. The 200 shares leave
    // the source and appear in the target, so the total stays the same.
    EXPECT_EQ(held(source, "600000"), 0);
    EXPECT_EQ(held(target, "600000"), 200);
    EXPECT_EQ(holdings->model()->rowCount(), 0);

    single->ActivatePosition(target.c_str());
    testkit::processEvents();
    EXPECT_STREQ(holdings->positionId(), target.c_str());
    ASSERT_EQ(holdings->model()->rowCount(), 1);
    std::memcpy(&row, holdings->model()->getItemData(0), sizeof row);
    EXPECT_STREQ(row.code, "600000");
    EXPECT_EQ(+row.quantity, 200);
    // The tick set on the source's row must not carry over to the row now shown for the target.
    EXPECT_EQ(holdings->model()->getItemChecked(0), false);
}
