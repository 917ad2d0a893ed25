/*
 * Drives a quote board without a server: a fake fetch function stands in for the market library,
 * and posted answer messages make the board read from it. A test places a raw record in the shared
 * g_library, posts an answer, and then compares label texts, colours and the board's snapshot
 * buffers. The records are built byte by byte at fixed offsets, so their layout must agree with
 * what the board reads. The access object outlives the single test, which is why the fixture sets
 * its server ids before each test and resets them afterwards.
 */
#include "deskwidgets/market/CTZ_TradeGroupBase.h"
#include "deskwidgets/market/ListRow.h"
#include "deskwidgets/market/TZQBiz_QMarketBoard.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <deque>
#include <memory>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Needed so that RowsAndClicks can read the price type back out of the signal spy's QVariant.
Q_DECLARE_METATYPE(PRICETYPE)

namespace {

// What the fake library holds for the board's code, and what it was asked.
struct FakeLibrary
{
    std::vector<char> record;     // one record of the asked kind; empty: the code is unknown
    int calls = 0;
    int lastDataType = 0;
    std::string lastCode;
};
// The board takes a plain function pointer, which cannot carry state, so the fake keeps its data
// in this global; SetUp replaces it before each test.
FakeLibrary g_library;

// The library's copy-out contract: the block passed in is released, a new one with one record
// per known code is handed out, -1 when none was found (the block stays allocated).
int fakeFetch(int, int dataType, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    // Counted before the arguments are checked, so a call that is refused counts too.
    ++g_library.calls;
    g_library.lastDataType = dataType;
    if (!codes || codeCount < 1)
        return -1;
    // The length is capped at 24, so a code field without a terminating zero is not read past its
    // end.
    g_library.lastCode = std::string(codes, strnlen(codes, 24));
    // Deleting null is harmless, so a first call may pass no block. After this line the caller's
    // old pointer is invalid, even when the call goes on to return -1.
    delete[] out;
    // The block has exactly the record's size, so reading a short record as a longer kind runs
    // past the allocation. For an unknown code the caller gets a zeroed block of 412 bytes, the
    // size of a stock record, with count 0.
    const std::size_t size = g_library.record.empty() ? 412 : g_library.record.size();
    out = new char[size * static_cast<std::size_t>(codeCount)]();
    count = 0;
    if (g_library.record.empty())
        return -1;
    // Only the first slot is filled and count is 1, however many codes were asked for.
    std::memcpy(out, g_library.record.data(), g_library.record.size());
    count = 1;
    return 0;
}

// Writes one field in the record's byte layout. The copy goes through memcpy because offsets such
// as 140 are not aligned for a 64-bit value. Callers name T explicitly, since it decides how many
// bytes are written, and the offset plus that width must stay inside the vector.
template <typename T>
void put(std::vector<char>& r, std::size_t offset, T value)
{
    std::memcpy(r.data() + offset, &value, sizeof value);
}

// A stock record of 600000 at 10.00 reference: asks 10.01.. and bids 9.99.. of 1000 shares.
std::vector<char> stockRecord(int time, int kind = 16, int marketFlag = 1)
{
    // Prices are stored times 10000: 100100 is shown as 10.01 and the reference 100000 is 10.00.
    std::vector<char> r(412, 0);
    std::strcpy(r.data(), "600000");
    const std::string name = win32::utf8ToGbk("浦发银行");
    std::memcpy(r.data() + 24, name.data(), name.size());
    put<std::int32_t>(r, 56, marketFlag);
    put<std::int32_t>(r, 60, kind);
    put<std::int32_t>(r, 64, 2);
    put<std::int32_t>(r, 72, time);
    put<std::uint32_t>(r, 80, 100000);
    put<std::uint32_t>(r, 96, 101000);
    // Ten levels fill four adjoining arrays: ask prices at 100 to 139, ask volumes at 140 to 219,
    // bid prices at 220 to 259 and bid volumes at 260 to 339. For i = 1 the ask is 100200 (10.02)
    // at offset 104 and the bid 99800 (9.98) at offset 224.
    for (int i = 0; i < 10; ++i) {
        put<std::uint32_t>(r, 100 + 4 * i, 100100 + 100 * i);
        put<std::int64_t>(r, 140 + 8 * i, 1000);
        put<std::uint32_t>(r, 220 + 4 * i, 99900 - 100 * i);
        put<std::int64_t>(r, 260 + 8 * i, 1000);
    }
    put<std::int64_t>(r, 344, 500000);
    // The upper and lower price limits, shown as 11.00 and 9.00 on the two limit buttons.
    put<std::uint32_t>(r, 392, 110000);
    put<std::uint32_t>(r, 396, 90000);
    return r;
}

class QuoteBoardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qRegisterMetaType<PRICETYPE>("PRICETYPE");
        g_library = FakeLibrary();
        // Installed before the board is created, so the board has no chance to fetch through
        // anything but the fake.
        TZQBiz_QMarketBoard::setFetchFunction(&fakeFetch);
        access = TZQBiz_TradeGroupBase();
        access->stockServerId = 7;
        access->futureServerId = 8;
        access->optionServerId = 9;
        board = std::make_unique<TZQBiz_QMarketBoard>(nullptr);
    }

    void TearDown() override
    {
        // The board goes first, while the fake is still installed; afterwards the fetch function
        // and the shared server ids can be reset.
        board.reset();
        TZQBiz_QMarketBoard::setFetchFunction(nullptr);
        access->stockServerId = access->futureServerId = access->optionServerId = -1;
    }

    // The library's answer message for a data type, as it posts it to the board.
    void answer(int dataType, int result = 0)
    {
        AnswerHead head;
        std::memset(&head, 0, sizeof head);
        head.size = ANSWER_HEAD_SIZE;
        head.id = dataType;
        head.result = result;
        // The message carries only the address of the head. A deque keeps its elements in place
        // when more are appended, so earlier addresses stay valid; a vector could move them.
        heads.push_back(head);
        ASSERT_TRUE(PostMessage(win32::handleOf(board.get()), WM_MARKET_ANSWER,
                                reinterpret_cast<WPARAM>(&heads.back()), 0));
        // Delivers the posted message before returning, so callers can check the labels right
        // away. A failed assertion above leaves only this helper, not the test that called it.
        testkit::processEvents();
    }

    ListRow* row(bool ask, int item)
    {
        // Items count from the top of each list: the asks run from the highest level down to ask
        // 1, the bids from bid 1 downwards. On a five-level board ask 1 is therefore item 4 and
        // bid 1 is item 0.
        QListWidget* list = ask ? board->listWidget_Sell : board->listWidget_Buy;
        return qobject_cast<ListRow*>(list->itemWidget(list->item(item)));
    }

    // The ask-1 row of a five-level board.
    ListRow* ask1() { return row(true, 4); }

    // Selects type and code first and places the record just before the answer, so the values
    // under test arrive through the message path. Type 3 is answered as 1103, type 4 as 1104 and
    // any other type as 1101.
    void show(const std::vector<char>& record, int type = 1, const char* code = "600000", int market = 1)
    {
        board->OnSetMarketBoardType(type);
        board->SetStockCode(code, market);
        g_library.record = record;
        answer(type == 3 ? 1103 : type == 4 ? 1104 : 1101);
    }

    CTZ_TradeGroupBase* access = nullptr;
    std::unique_ptr<TZQBiz_QMarketBoard> board;
    std::deque<AnswerHead> heads;
};

TEST_F(QuoteBoardTest, BeforeTheComparisonHoursNoChangesAndNoPreviousSnapshot)
{
    show(stockRecord(92500000));
    EXPECT_EQ(ask1()->typeLabel->text(), QStringLiteral(" 卖一"));
    EXPECT_EQ(ask1()->priceLabel->text(), QStringLiteral("10.01"));
    EXPECT_EQ(ask1()->volumeLabel->text(), QStringLiteral("10"));
    g_library.record = stockRecord(92500000);
    // Ask 1 grows from 1000 to 3000, which would show a change later in the day; at this time
    // value the change cells must stay empty and the previous snapshot all zero.
    put<std::int64_t>(g_library.record, 140, 3000);
    answer(1101);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(row(true, i)->changeLabel->text().isEmpty());
        EXPECT_TRUE(row(false, i)->changeLabel->text().isEmpty());
    }
    // The last price 101000 against the reference 100000 gives 10.10, a difference of 0.10 and
    // 1.00%.
    EXPECT_EQ(board->labelNewPrice->text(), QStringLiteral("10.10"));
    EXPECT_EQ(board->labelLimitValue->text(), QStringLiteral("0.10"));
    EXPECT_EQ(board->labelLimitPercent->text(), QStringLiteral("1.00%"));
    const std::vector<char> zeros(412, 0);
    EXPECT_EQ(std::memcmp(board->previousSnapshotData(), zeros.data(), 412), 0);
}

TEST_F(QuoteBoardTest, VolumeChangeInRoundedHundredsAndUnchangedLevelsKeepIt)
{
    // Each volume is rounded to hundreds before subtracting: 1250 becomes 13, 2049 becomes 20, and
    // the change is +7. Rounding the difference of 799 instead would give 8.
    std::vector<char> first = stockRecord(100000000);
    put<std::uint32_t>(first, 100, 100000);   // ask 1 at 10.00
    put<std::int64_t>(first, 140, 1250);
    show(first);
    std::vector<char> second = first;
    put<std::int64_t>(second, 140, 2049);
    g_library.record = second;
    answer(1101);
    EXPECT_EQ(ask1()->changeLabel->text(), QStringLiteral("+7"));
    EXPECT_EQ(ask1()->volumeLabel->text(), QStringLiteral("20"));
    // Only the last price moves: the previous snapshot stays, the change cells keep their values.
    std::vector<char> third = second;
    put<std::uint32_t>(third, 96, 100500);
    g_library.record = third;
    answer(1101);
    EXPECT_EQ(ask1()->changeLabel->text(), QStringLiteral("+7"));
    // Offset 140 of the previous snapshot still holds 1250 from the first record, not the 2049 of
    // the second, so the third answer did not replace it.
    EXPECT_EQ(std::memcmp(board->previousSnapshotData() + 140, first.data() + 140, 8), 0);
}

TEST_F(QuoteBoardTest, APriceThatMovedLevelsTakesItsPreviousVolume)
{
    std::vector<char> first = stockRecord(100000000);
    show(first);
    // The old ask 2 (10.02, 1000 shares) is the new ask 1 with 1500.
    std::vector<char> second = first;
    put<std::uint32_t>(second, 100, 100200);
    put<std::int64_t>(second, 140, 1500);
    g_library.record = second;
    answer(1101);
    EXPECT_EQ(ask1()->priceLabel->text(), QStringLiteral("10.02"));
    // The previous volume is looked up by price: 10.02 had 1000 shares, so 1500 now gives 15 - 10
    // = +5, in the red used for a rise.
    EXPECT_EQ(ask1()->changeLabel->text(), QStringLiteral("+5"));
    EXPECT_EQ(ask1()->changeLabel->styleSheet(), QStringLiteral("color:rgb(200,0,0);"));
}

TEST_F(QuoteBoardTest, FundsBondsStarAndReferenceColours)
{
    // This kind shows volumes in tens, so 1234 appears as 123, and both limit buttons end in a
    // dash although the record carries limit prices.
    std::vector<char> fund = stockRecord(100000000, 0x30, 0);
    put<std::int64_t>(fund, 140, 1234);
    show(fund);
    EXPECT_EQ(ask1()->volumeLabel->text(), QStringLiteral("123"));
    EXPECT_TRUE(board->btnHighLimit->text().endsWith(QStringLiteral("-")));
    EXPECT_TRUE(board->btnLowLimit->text().endsWith(QStringLiteral("-")));

    // A last price equal to the reference turns the three price labels grey, while a bid at the
    // reference is drawn black.
    std::vector<char> plain = stockRecord(100000000);
    put<std::uint32_t>(plain, 96, 100000);      // last at the reference
    put<std::uint32_t>(plain, 220, 100000);     // bid 1 at the reference
    show(plain);
    const QString flat = QStringLiteral("color:rgb(128,128,128)");
    EXPECT_EQ(board->labelNewPrice->styleSheet(), flat);
    EXPECT_EQ(board->labelLimitValue->styleSheet(), flat);
    EXPECT_EQ(board->labelLimitPercent->styleSheet(), flat);
    EXPECT_EQ(row(false, 0)->priceLabel->styleSheet(), QStringLiteral("color:rgb(0,0,0);"));
    EXPECT_EQ(board->btnHighLimit->text(), QStringLiteral(" 涨停 11.00"));
    EXPECT_EQ(board->btnLowLimit->text(), QStringLiteral(" 跌停 9.00"));
}

TEST_F(QuoteBoardTest, StarShareWithoutPriceLimitsShowsTheWidestLimits)
{
    // The board's basic information comes from the access object's stock object: a 'P' at 188.
    CTZDCM_StockBasicInfoData info;
    std::memset(&info, 0, sizeof info);
    std::strcpy(info.code, "688001");
    info.market = 1;
    info.priceLimitFlag = 'P';
    auto* table = new char[sizeof info];
    std::memcpy(table, &info, sizeof info);
    // The stock table belongs to the shared access object, so its pointer and count are remembered
    // here and put back at the end; later tests would otherwise read the deleted table.
    char* before = reinterpret_cast<char*>(access->CTZMarketStock::m_pStockBasicInfo);
    const int beforeCount = access->CTZMarketStock::m_nStockBasicInfoCount;
    access->CTZMarketStock::m_pStockBasicInfo = reinterpret_cast<CTZDCM_StockBasicInfoData*>(table);
    access->CTZMarketStock::m_nStockBasicInfoCount = 1;
    std::vector<char> star = stockRecord(100000000, 21);
    std::strcpy(star.data(), "688001");
    // The table has to be in place before show sets the code. The flag then wins over the record's
    // own limits, so 9999.99 and 0.01 appear instead of 11.00 and 9.00.
    show(star, 1, "688001", 1);
    EXPECT_EQ(board->btnHighLimit->text(), QStringLiteral(" 涨停 9999.99"));
    EXPECT_EQ(board->btnLowLimit->text(), QStringLiteral(" 跌停 0.01"));
    delete[] table;
    access->CTZMarketStock::m_pStockBasicInfo = reinterpret_cast<CTZDCM_StockBasicInfoData*>(before);
    access->CTZMarketStock::m_nStockBasicInfoCount = beforeCount;
}

TEST_F(QuoteBoardTest, OptionAndFuturesDecimalsAndTenLevelBoardsStayInsideTheRecord)
{
    // An option record is shorter than a stock record and its code starts at offset 16, not 0.
    // Prices keep all four decimals: 1200 is shown as 0.1200.
    std::vector<char> option(296, 0);
    std::strcpy(option.data() + 16, "10007001");
    put<std::int32_t>(option, 76, 0);
    put<std::int32_t>(option, 84, 100000000);
    put<std::uint32_t>(option, 112, 1000);
    put<std::uint32_t>(option, 140, 1200);
    put<std::uint32_t>(option, 204, 1250);
    put<std::int64_t>(option, 224, 30);
    // With ten levels ask 1 moves to item 9 and ask 10 is item 0.
    board->OnSetBSHandicapNum(10);
    show(option, 4, "10007001", 6);
    EXPECT_EQ(board->labelNewPrice->text(), QStringLiteral("0.1200"));
    EXPECT_EQ(row(true, 9)->priceLabel->text(), QStringLiteral("0.1250"));
    EXPECT_EQ(row(true, 9)->volumeLabel->text(), QStringLiteral("30"));
    EXPECT_TRUE(row(true, 0)->priceLabel->text().isEmpty()) << "ask 10 of a five-level record is empty";
    EXPECT_EQ(board->btnHighLimit->text(), QStringLiteral(" 涨停 0.0000")) << "no basic information";
    EXPECT_EQ(board->btnLowLimit->text(), QStringLiteral(" 跌停 0.0000"));

    std::vector<char> future(324, 0);
    std::strcpy(future.data(), "IF2406");
    put<std::int32_t>(future, 60, 0);
    put<std::int32_t>(future, 68, 100000000);
    put<std::uint32_t>(future, 116, 35000000);
    // Futures use the same scale of 10000 but show one decimal: 35020000 becomes 3502.0.
    put<std::uint32_t>(future, 140, 35020000);
    put<std::uint32_t>(future, 200, 35022000);
    put<std::int64_t>(future, 220, 4);
    put<std::uint32_t>(future, 176, 38500000);
    put<std::uint32_t>(future, 180, 31500000);
    // The fake hands out exactly 324 bytes: a read past them fails the sanitizer build.
    show(future, 3, "IF2406", 2);
    EXPECT_EQ(board->labelNewPrice->text(), QStringLiteral("3502.0"));
    EXPECT_EQ(row(true, 9)->volumeLabel->text(), QStringLiteral("4"));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(row(true, i)->priceLabel->text().isEmpty()) << "rows 6 to 10 of a futures board stay empty";
    EXPECT_EQ(board->btnHighLimit->text(), QStringLiteral(" 涨停 3850.0"));
    std::vector<char> later = future;
    put<std::int64_t>(later, 220, 9);
    put<std::int64_t>(future, 144, 10);
    put<std::int64_t>(later, 144, 12);
    // The first answer makes the record with 4 contracts the base, the second raises ask 1 to 9,
    // and 9 - 4 gives +5 without any division.
    g_library.record = future;
    answer(1103);
    g_library.record = later;
    answer(1103);
    EXPECT_EQ(row(true, 9)->changeLabel->text(), QStringLiteral("+5")) << "contracts, not hundreds";
}

TEST_F(QuoteBoardTest, RowsAndClicks)
{
    // A level count of 7 leaves the board with five rows on each side.
    board->OnSetBSHandicapNum(7);
    EXPECT_EQ(board->levels(), 5);
    EXPECT_EQ(board->listWidget_Sell->count(), 5);
    board->OnSetBSHandicapNum(10);
    ASSERT_EQ(board->listWidget_Sell->count(), 10);
    EXPECT_EQ(row(true, 0)->typeLabel->text(), QStringLiteral(" 卖十"));
    EXPECT_EQ(row(true, 9)->typeLabel->text(), QStringLiteral(" 卖一"));
    EXPECT_EQ(row(false, 0)->typeLabel->text(), QStringLiteral(" 买一"));
    EXPECT_EQ(row(false, 9)->typeLabel->text(), QStringLiteral(" 买十"));
    board->OnSetBSHandicapNum(5);
    board->show();
    QSignalSpy spy(board.get(), &TZQBiz_QMarketBoard::ButtonClickedSignal);
    auto clickRow = [&](QListWidget* list, int item) {
        const QRect rect = list->visualItemRect(list->item(item));
        // Item views receive mouse events through their viewport, so the click goes there, at the
        // centre of the item's rectangle.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    };
    clickRow(board->listWidget_Sell, 4);
    clickRow(board->listWidget_Buy, 2);
    QTest::mouseClick(board->btnHighLimit, Qt::LeftButton);
    QTest::mouseClick(board->btnLowLimit, Qt::LeftButton);
    // Shows that the clicked price type comes from the label's text and not from the row number:
    // bid 5 with a foreign caption reports -1.
    row(false, 4)->typeLabel->setText(QStringLiteral(" 其他"));
    clickRow(board->listWidget_Buy, 4);
    ASSERT_EQ(spy.count(), 5);
    // In click order: ask 1, bid 3, upper limit, lower limit, and the row with the unknown
    // caption.
    const int expected[] = {10, 14, 0, 24, -1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(static_cast<int>(spy.at(i).at(0).value<PRICETYPE>()), expected[i]);
        // The signal hands over the address of the board's own current record, not a copy.
        EXPECT_EQ(spy.at(i).at(1).value<void*>(), static_cast<const void*>(board->currentSnapshotData()));
    }
}

TEST_F(QuoteBoardTest, CodesThatClearAndCodesThatAreCut)
{
    board->OnSetMarketBoardType(1);
    // Neither an empty code nor a market of -1 may reach the library; the board then shows no code
    // and holds market -1.
    board->SetStockCode("", 0);
    board->SetStockCode("600000", -1);
    EXPECT_EQ(g_library.calls, 0);
    EXPECT_STREQ(board->boardCodeText(), "");
    EXPECT_EQ(board->boardMarketValue(), -1);
    // Of these 20 letters the board's text keeps the first 15, while the code record keeps all of
    // them. The shorter code set next must leave no remainder of this one in either place.
    board->SetStockCode("ABCDEFGHIJKLMNOPQRST", 1);
    EXPECT_STREQ(board->boardCodeText(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(std::string(board->codeRecord()->code), "ABCDEFGHIJKLMNOPQRST");
    board->SetStockCode("600000", 1);
    EXPECT_STREQ(board->boardCodeText(), "600000");
    EXPECT_EQ(std::string(board->codeRecord()->code), "600000");
    EXPECT_EQ(board->codeRecord()->market, 1);
}

TEST_F(QuoteBoardTest, AnswersOfOtherKindsOrFailedAreIgnored)
{
    show(stockRecord(100000000));
    // Taken after show, so the base includes its fetches. Another data type or a non-zero result
    // must add none, and a good 1101 answer exactly one.
    const int calls = g_library.calls;
    answer(1102);
    answer(1108);
    answer(1101, 5);
    EXPECT_EQ(g_library.calls, calls);
    answer(1101);
    EXPECT_EQ(g_library.calls, calls + 1);
    // With an empty record the fake returns -1, and the board must clear its rows instead of
    // keeping the last prices.
    g_library.record.clear();
    answer(1101);
    EXPECT_TRUE(ask1()->priceLabel->text().isEmpty()) << "no record: the empty board";
    EXPECT_EQ(board->btnHighLimit->text(), QStringLiteral(" 涨停 "));
}

TEST_F(QuoteBoardTest, ThemesKeepTheirColoursForOtherValues)
{
    board->SetPrcHQ_Style(0);
    EXPECT_EQ(board->themeColor("text"), QColor(255, 255, 0));
    board->SetPrcHQ_Style(1);
    EXPECT_EQ(board->themeColor("panel"), QApplication::palette().color(QPalette::Button));
    // A style number other than 0 and 1 must still give a complete set of colours.
    board->SetPrcHQ_Style(2);
    EXPECT_EQ(board->themeColor("up"), QColor(200, 0, 0));
    EXPECT_TRUE(board->listWidget_Buy->styleSheet().contains(QStringLiteral("rgb(91,155,213)")));
    board->SetProHQ_Font(11, QStringLiteral("Arial"));
    // The code label is drawn 5 points larger than the given size, 11 + 5 = 16, and bold; the
    // price rows use 11 as it is.
    EXPECT_EQ(board->labelStockCode->font().pointSize(), 16);
    EXPECT_EQ(board->labelStockCode->font().weight(), 75);
    EXPECT_EQ(ask1()->priceLabel->font().pointSize(), 11);
}

} // namespace
