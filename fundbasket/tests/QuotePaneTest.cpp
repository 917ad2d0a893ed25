/*
 * Tests the quote board, the quote detail panel and the pane that holds both, without a server or
 * network. A fake fetch function hands out records kept in a global table, and answer() posts the
 * message that makes a widget fetch them; other data is placed straight into the widgets'
 * inherited market objects as blocks they free themselves. Results are read from the texts a
 * widget records while painting, with position and colour. Prices in the records are in
 * ten-thousandths, so 100000 is 10.00, and times read as hours, minutes, seconds and milliseconds,
 * so 130507123 is 13:05:07.123.
 */
#include "fundbasket/panes/marketfetch.h"
#include "fundbasket/panes/rightboardarea.h"
#include "fundbasket/panes/stockmarketboard.h"
#include "fundbasket/panes/stockmarketdisplay.h"
#include "include/AnswerHead.h"
#include "include/HKStockSnapshotRecords.h"
#include "include/WindowMessageIds.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace {

// The market-data library as the quote widgets see it: records per data type for any code.
struct FakeLibrary
{
    // A type that is absent and a type with an empty entry both make the fetch fail. A filled
    // entry needs its recordSize as well, since the count is found by division; setRecords writes
    // the two together.
    std::map<int, std::vector<char>> records;   // data type -> records back to back
    std::map<int, int> recordSize;
};
FakeLibrary g_library;

// Stands in for the library's fetch. The code and market are ignored, so whatever was stored for
// the data type is returned for any code. With no codes it returns -1 and leaves the caller's
// buffer alone; otherwise it replaces that buffer, even when it then reports failure.
int fakeFetch(int, int dataType, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    if (!codes || codeCount < 1)
        return -1;
    // The caller's earlier buffer is released here, so it must be null or come from new char[].
    // The new one belongs to the caller.
    delete[] out;
    const auto found = g_library.records.find(dataType);
    // An unknown type still yields a zeroed block of 412 bytes, the size of one stock snapshot,
    // and an empty entry yields one byte. The caller thus holds a valid pointer even though count
    // is 0 and the result is -1.
    const std::size_t size = found == g_library.records.end() ? 412 : found->second.size();
    out = new char[std::max<std::size_t>(size, 1)]();
    count = 0;
    if (found == g_library.records.end() || found->second.empty())
        return -1;
    std::memcpy(out, found->second.data(), size);
    count = int(size / std::size_t(g_library.recordSize[dataType]));
    return 0;
}

// Stores the records as raw bytes and replaces what the type held before. An empty vector leaves
// an entry of no bytes, which fakeFetch reports as -1. T must be a plain struct that can be copied
// bytewise.
template <typename T>
void setRecords(int dataType, const std::vector<T>& records)
{
    std::vector<char> bytes(records.size() * sizeof(T));
    if (!bytes.empty())
        std::memcpy(bytes.data(), records.data(), bytes.size());
    g_library.records[dataType] = bytes;
    g_library.recordSize[dataType] = int(sizeof(T));
}

// A block the business-core object frees itself (array delete of bytes).
template <typename T>
T* heldBlock(const std::vector<T>& records)
{
    // Allocated as char, not as T, so that the allocation matches the array delete of bytes done
    // by the new owner.
    char* bytes = new char[records.size() * sizeof(T)];
    std::memcpy(bytes, records.data(), records.size() * sizeof(T));
    return reinterpret_cast<T*>(bytes);
}

// 600000 around a previous close of 10.00: asks 10.01 up, bids 9.99 down, 1000 shares each.
CTZDCM_struStockMarketData stockRecord(int time = 100000000, int kind = 1, int market = 1)
{
    // Starts from zeroed memory so that unset fields and padding have known values; one test
    // compares the whole record bytewise. Ask i is 100100 + 100 * i, which gives 10.01 for "卖一"
    // and 10.10 for "卖十", and the bids run from 9.99 down to 9.90. Index 0 is the level nearest
    // the last trade.
    CTZDCM_struStockMarketData r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.code, "600000");
    r.market = market;
    r.kind = kind;
    r.decimals = 2;
    r.time = time;
    r.status = 'T';
    r.preClose = 100000;
    r.open = 100500;
    r.high = 102000;
    r.low = 99000;
    r.last = 101000;
    for (int i = 0; i < 10; ++i) {
        r.askPrice[i] = 100100 + 100 * i;
        r.askVolume[i] = 1000;
        r.bidPrice[i] = 99900 - 100 * i;
        r.bidVolume[i] = 1000;
    }
    r.tradeCount = 100;
    r.totalVolume = 500000;
    r.turnover = 5000000.0;
    r.limitUp = 110000;
    r.limitDown = 90000;
    return r;
}

CTZDCM_struHKStockMarketData hkRecord()
{
    // Same price unit as the stock record, but shown with three decimals: the nominal 3010000
    // appears as 301.000. Volumes differ by level, 500 for "卖一" and 1000 for "卖二", so a mixed-up
    // row would show.
    CTZDCM_struHKStockMarketData r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.code, "00700");
    r.market = 8;
    r.decimals = 3;
    r.preClose = 3000000;
    r.nominal = 3010000;
    r.open = 2990000;
    r.high = 3020000;
    r.low = 2980000;
    r.last = 3010000;
    r.totalVolume = 1000000;
    r.turnover = 3.0e8;
    for (int i = 0; i < 10; ++i) {
        r.askPrice[i] = 3012000 + 2000 * i;
        r.askVolume[i] = 500 * (i + 1);
        r.bidPrice[i] = 3008000 - 2000 * i;
        r.bidVolume[i] = 300 * (i + 1);
    }
    return r;
}

CTZDCM_HKStockBasicInfoData hkBasic(const char* code, std::uint32_t lot)
{
    CTZDCM_HKStockBasicInfoData r;
    std::memset(&r, 0, sizeof r);
    // Code and trading unit are written at byte offsets 8 and 162. The unit goes in with memcpy
    // because 162 is not a multiple of four, so a direct 32-bit store could be misaligned.
    std::strcpy(reinterpret_cast<char*>(&r) + 8, code);
    std::memcpy(reinterpret_cast<char*>(&r) + 162, &lot, sizeof lot);
    return r;
}

// The map gives byte offsets within the record and the character to put there, which lets a test
// set single flags without naming their fields. Offsets must lie inside the record, as nothing
// checks them.
CTZDCM_StockBasicInfoData stockBasic(const char* code, int market, std::map<int, char> bytes)
{
    CTZDCM_StockBasicInfoData r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.code, code);
    r.market = market;
    for (const auto& [offset, value] : bytes)
        reinterpret_cast<char*>(&r)[offset] = value;
    return r;
}

STTZ_SecurityCode codeEntry(const char* code, const char* name, int market, int kind)
{
    STTZ_SecurityCode r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.code, code);
    // The name is stored in GBK, while the literals in this source are UTF-8. At most one byte
    // less than the field is copied, so the zeroed last byte ends the string.
    const std::string gbk = win32::utf8ToGbk(name);
    std::memcpy(r.name, gbk.data(), std::min(gbk.size(), sizeof r.name - 1));
    r.market = market;
    r.kind = kind;
    return r;
}

TickRecord tick(int time, std::uint32_t price, std::uint32_t volume, char side)
{
    TickRecord r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.code, "600000");
    r.market = 1;
    r.time = time;
    r.price = price;
    r.volume = volume;
    r.tradeSide = side;
    // Inner and outer volume are the same in each tick, so the panel's "4.00万" and "6.00万" come
    // from these fields and not from adding up ticks.
    r.innerVolume = 40000;
    r.outerVolume = 60000;
    return r;
}

const QColor kUp(255, 50, 50);
// The board's colour for falling prices. The detail panel uses another green, (0, 199, 64), so the
// two are not interchangeable in the checks.
const QColor kBoardDown(0, 230, 0);

class QuotePaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table is global, so it is emptied before each test to keep records of an earlier one
        // from leaking in. TearDown removes the fake function again.
        g_library = FakeLibrary();
        quotepane::setFetchFunction(&fakeFetch);
    }
    void TearDown() override { quotepane::setFetchFunction(nullptr); }

    // WM_MARKET_ANSWER of a data type, as the library posts it.
    void answer(QWidget* widget, int dataType, int result = 0)
    {
        AnswerHead head;
        std::memset(&head, 0, sizeof head);
        head.size = ANSWER_HEAD_SIZE;
        head.id = dataType;
        head.result = result;
        // The message carries the head's address, so the head must stay put until the widget has
        // handled it. A deque does not move its elements on push_back, whereas a vector could, and
        // that would break addresses posted earlier.
        m_heads.push_back(head);
        ASSERT_TRUE(PostMessage(win32::handleOf(widget), WM_MARKET_ANSWER, reinterpret_cast<WPARAM>(&m_heads.back()), 0));
        // Handles the posted message before returning, so the caller can check the widget straight
        // away.
        testkit::processEvents();
    }

    // The texts of a fresh paint.
    template <class Widget>
    static const QVector<DrawnText>& paint(Widget& widget)
    {
        widget.grab();
        return widget.drawnTexts();
    }

    template <class Widget>
    static const DrawnText* find(Widget& widget, const QString& text)
    {
        for (const DrawnText& d : paint(widget))
            if (d.text == text)
                return &d;
        return nullptr;
    }

    // Collects texts whose baseline is exactly y, in the order they were drawn. The row checks
    // therefore depend on drawing order as well as on content.
    template <class Widget>
    static QStringList textsOnRow(Widget& widget, int y)
    {
        QStringList texts;
        for (const DrawnText& d : paint(widget))
            if (d.at.y() == y)
                texts << d.text;
        return texts;
    }

    std::deque<AnswerHead> m_heads;
};

// ---------------------------------------------------------------- the quote board

class QuoteBoardTest : public QuotePaneTest
{
protected:
    void SetUp() override
    {
        QuotePaneTest::SetUp();
        board = std::make_unique<StockMarketBoard>();
        // A width of 208 leaves 204 pixels between the two margins, which makes four columns of
        // 51. With automatic height on, the 400 given here does not last: the height follows from
        // the number of rows.
        board->resize(208, 400);
        board->setAutoHeight(true);
    }

    void showStock(const CTZDCM_struStockMarketData& record, int market = 1)
    {
        // The code comes first, then the records, then the answer that makes the board fetch them.
        // The stored record replaces the one before it, so a test can call this repeatedly with
        // changed data.
        board->setStockCode("600000", market, false);
        setRecords(DATATYPE_STOCK_SNAPSHOT, std::vector<CTZDCM_struStockMarketData>{record});
        answer(board.get(), DATATYPE_STOCK_SNAPSHOT);
    }

    void showHk()
    {
        // Fills the Hong Kong side directly instead of posting an answer. The snapshot and the
        // basic information are in place before setStockCode, since nothing arrives afterwards to
        // make the board look again.
        board->CTZMarketHKStock::m_pSnapShot = reinterpret_cast<char*>(heldBlock(std::vector<CTZDCM_struHKStockMarketData>{hkRecord()}));
        board->CTZMarketHKStock::m_nSnapShotCount = 1;
        board->m_pHKStockBasicInfo = heldBlock(std::vector<CTZDCM_HKStockBasicInfoData>{hkBasic("00700", 100)});
        board->m_nHKStockBasicInfoCount = 1;
        board->setStockCode("00700", 8, true);
    }

    // The middle of the cell's row and half, in widget coordinates.
    QPoint centreOf(int cell) const
    {
        const int rowH = board->rowHeight();
        const int levels = board->levels();
        const int margin = 2;
        // Ask cells are numbered from "卖十" at the top, the reverse of the record's askPrice index.
        // With five levels the first five numbers have no row: CellAsk + 5 is then row 0, and
        // CellAsk + 9 is row 4. With ten levels CellAsk + 9 is row 9.
        if (cell >= StockMarketBoard::CellAsk && cell < StockMarketBoard::CellBid)
            return {board->width() / 2, margin + (cell - StockMarketBoard::CellAsk - (10 - levels)) * rowH + rowH / 2};
        if (cell >= StockMarketBoard::CellBid && cell < StockMarketBoard::CellLimitUp)
            return {board->width() / 2, margin + levels * rowH + 1 + (cell - StockMarketBoard::CellBid) * rowH + rowH / 2};
        // One extra pixel separates asks from bids and another separates bids from the bottom row,
        // hence + 2 here and + 1 for the bids. Limit up takes the left half of the row and limit
        // down the right.
        const int y = margin + 2 * levels * rowH + 2 + rowH / 2;
        return {cell == StockMarketBoard::CellLimitUp ? board->width() / 4 : board->width() * 3 / 4, y};
    }

    // Baseline of a level row in widget coordinates (ask rows from the top label index).
    int baselineOfAsk(int labelIndex) const
    {
        // Index 9 is "卖一" whether five or ten levels are shown. The baseline lies one font height
        // below the top of the row.
        return 2 + (labelIndex - (10 - board->levels())) * board->rowHeight() + board->fontMetrics().height();
    }
    int baselineOfBid(int j) const
    {
        return 2 + (board->levels() + j) * board->rowHeight() + 1 + board->fontMetrics().height();
    }

    std::unique_ptr<StockMarketBoard> board;
};

TEST_F(QuoteBoardTest, AnswersToItsOwnNameAndBothMarketObjects)
{
    EXPECT_TRUE(board->qt_metacast("StockMarketBoard"));
    // With several base classes, a base part can start at another address than the widget. The
    // cast by name must give the address of that part, so the expected value is cast to the base
    // before it becomes void*.
    EXPECT_EQ(board->qt_metacast("CTZMarketStock"), static_cast<void*>(static_cast<CTZMarketStock*>(board.get())));
    EXPECT_EQ(board->qt_metacast("CTZMarketHKStock"), static_cast<void*>(static_cast<CTZMarketHKStock*>(board.get())));
}

TEST_F(QuoteBoardTest, MousePositionsMapToTheirCells)
{
    const int rowH = board->rowHeight();
    const int w = board->width();
    struct Case { QPoint at; int cell; };
    // The bid block starts at 2 + 10 * rowH + 1, so its last pixel row is 2 + 20 * rowH. The
    // bottom row starts two pixels later, after the separating pixel. Points on both sides of such
    // edges catch an error of one pixel.
    const std::vector<Case> cases = {
        {{10, 3}, 256},                              // "卖十"
        {{10, 2 + 9 * rowH + 1}, 265},               // "卖一"
        {{w - 5, 2 + 10 * rowH + 2}, 512},           // "买一"
        {{10, 2 + 20 * rowH}, 521},                  // "买十", the last pixel row of the block
        {{10, 2 + 20 * rowH + 2}, 1024},             // bottom row, left half
        {{w / 2, 2 + 20 * rowH + 2}, 2048},          // bottom row, right half
        {{1, 10}, 0},                                // left of the margin
        {{w - 3, 10}, 0},                            // right of the content
        {{10, 1}, 0},                                // above
        {{10, 2 + 21 * rowH + 3}, 0},                // below the bottom row
    };
    for (const Case& c : cases)
        EXPECT_EQ(board->cellAt(c.at), c.cell) << c.at.x() << "," << c.at.y();
    // Twenty level rows and the bottom row, plus two pixels of margin above and below and the two
    // separating pixels.
    EXPECT_EQ(board->height(), rowH * 21 + 6);
}

TEST_F(QuoteBoardTest, APressOffersTheSnapshotWithThePriceKindOfItsCell)
{
    showStock(stockRecord());
    QSignalSpy clicked(board.get(), &StockMarketBoard::stockPriceClicked);
    // Pairs of cell and expected price kind. Asks run from 1 for "卖十" to 10 for "卖一", bids from 12
    // for "买一" to 21 for "买十"; limit up is 0 and limit down 24. No cell here yields 11, so the
    // kinds are not simply consecutive.
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < 10; ++i)
        cells.push_back({StockMarketBoard::CellAsk + i, i + 1});
    for (int j = 0; j < 10; ++j)
        cells.push_back({StockMarketBoard::CellBid + j, j + 12});
    cells.push_back({StockMarketBoard::CellLimitUp, 0});
    cells.push_back({StockMarketBoard::CellLimitDown, 24});
    for (const auto& [cell, kind] : cells) {
        clicked.clear();
        QTest::mousePress(board.get(), Qt::LeftButton, {}, centreOf(cell));
        ASSERT_EQ(clicked.count(), 1) << cell;
        const QByteArray record = clicked.at(0).at(0).toByteArray();
        ASSERT_EQ(record.size(), 412);
        // The signal must carry the whole snapshot unchanged, not just the price that was pressed;
        // the kind tells the receiver which price is meant.
        EXPECT_EQ(std::memcmp(record.constData(), &board->currentSnapshot(), 412), 0);
        EXPECT_EQ(clicked.at(0).at(1).toInt(), kind) << cell;
        QTest::mouseRelease(board.get(), Qt::LeftButton, {}, centreOf(cell));
    }
    QSignalSpy doubled(board.get(), &StockMarketBoard::stockPriceDoubleClicked);
    clicked.clear();
    QTest::mouseDClick(board.get(), Qt::LeftButton, {}, centreOf(StockMarketBoard::CellAsk + 9));
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.at(0).at(1).toInt(), 10);
    // Cleared again so that the count below belongs to the press at {1, 1} alone, which lies in
    // the margin and must offer nothing.
    clicked.clear();
    QTest::mousePress(board.get(), Qt::LeftButton, {}, {1, 1});
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(QuoteBoardTest, AStarSecurityWithoutLimitsShowsFixedLimitsAndOffersNone)
{
    // The basic information is there before the code is set. The record below still carries limits
    // of 11.00 and 9.00 from stockRecord, so 9999.99 and 0.01 on the board show that those are not
    // used for this security.
    board->CTZMarketStock::m_pStockBasicInfo =
        heldBlock(std::vector<CTZDCM_StockBasicInfoData>{stockBasic("688001", 1, {{188, 'P'}})});
    board->CTZMarketStock::m_nStockBasicInfoCount = 1;
    auto record = stockRecord(100000000, 21);
    std::strcpy(record.code, "688001");
    board->setStockCode("688001", 1, false);
    setRecords(DATATYPE_STOCK_SNAPSHOT, std::vector<CTZDCM_struStockMarketData>{record});
    answer(board.get(), DATATYPE_STOCK_SNAPSHOT);

    const DrawnText* up = find(*board, "9999.99");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->colour, kUp);
    const DrawnText* down = find(*board, "0.01");
    ASSERT_TRUE(down);
    EXPECT_EQ(down->colour, kBoardDown);
    QSignalSpy clicked(board.get(), &StockMarketBoard::stockPriceClicked);
    QSignalSpy doubled(board.get(), &StockMarketBoard::stockPriceDoubleClicked);
    QTest::mousePress(board.get(), Qt::LeftButton, {}, centreOf(StockMarketBoard::CellLimitUp));
    QTest::mousePress(board.get(), Qt::LeftButton, {}, centreOf(StockMarketBoard::CellLimitDown));
    QTest::mouseDClick(board.get(), Qt::LeftButton, {}, centreOf(StockMarketBoard::CellLimitDown));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(doubled.count(), 0);
    // The counter-check: a level of the same board still offers its price, so the zero counts
    // above come from the limit cells and not from a board that ignores the mouse.
    QTest::mousePress(board.get(), Qt::LeftButton, {}, centreOf(StockMarketBoard::CellAsk + 9));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(QuoteBoardTest, LevelVolumesShowInHandsByKindAndMarket)
{
    auto record = stockRecord();
    // With 100 shares to a hand, 12345 is 123.45 and shows as "123", while 55 is less than one
    // hand and keeps its decimals as "0.55". A volume of 0 draws no text, which leaves just label
    // and price in that row.
    record.askVolume[0] = 12345;   // "卖一"
    record.askVolume[1] = 55;      // "卖二"
    record.askVolume[2] = 0;       // "卖三"
    showStock(record);
    EXPECT_EQ(textsOnRow(*board, baselineOfAsk(9)), QStringList({"卖一", "10.01", "123"}));
    EXPECT_EQ(textsOnRow(*board, baselineOfAsk(8)), QStringList({"卖二", "10.02", "0.55"}));
    EXPECT_EQ(textsOnRow(*board, baselineOfAsk(7)), QStringList({"卖三", "10.03"}));

    // A fund: tenths of a hand in Shenzhen, whole numbers in Shanghai, no limits.
    for (const auto& [market, shown] : std::vector<std::pair<int, QString>>{{0, "123"}, {1, "1234"}}) {
        auto fund = stockRecord(100000000, 0x31, market);
        // The same 1234 shows as "123" for market 0 and as "1234" for market 1. The record has
        // limits, yet a fund's bottom row shows "-" for both.
        fund.bidVolume[0] = 1234;
        showStock(fund, market);
        EXPECT_EQ(textsOnRow(*board, baselineOfBid(0)), QStringList({"买一", "9.99", shown})) << market;
        // baselineOfBid(10) is the row after the last bid. The added pixel is the one that
        // separates the bids from the bottom row.
        const int bottom = baselineOfBid(10) + 1;
        EXPECT_EQ(textsOnRow(*board, bottom), QStringList({"涨停", "跌停", "-", "-"}));
    }
}

TEST_F(QuoteBoardTest, TheChangeColumnCountsHandsSinceTheDepthLastMoved)
{
    showStock(stockRecord(100000000));
    EXPECT_EQ(textsOnRow(*board, baselineOfAsk(9)).size(), 3);   // the first answer has nothing to compare
    auto moved = stockRecord(100003000);
    // From 1000 to 1260 shares is 2.6 hands, which shows rounded as "+3".
    moved.askVolume[0] = 1260;
    setRecords(DATATYPE_STOCK_SNAPSHOT, std::vector<CTZDCM_struStockMarketData>{moved});
    answer(board.get(), DATATYPE_STOCK_SNAPSHOT);
    const DrawnText* change = find(*board, "+3");
    ASSERT_TRUE(change);
    EXPECT_EQ(change->colour, kUp);
    EXPECT_EQ(change->at.y(), baselineOfAsk(9));
    // Right-aligned: the text ends six pixels before the right edge of the fourth column, at 2 +
    // 204 - 6 = 200 for this width.
    EXPECT_EQ(change->at.x() + board->fontMetrics().horizontalAdvance("+3"), 2 + 4 * board->columnWidth() - 6);

    // A fall shows in the down colour.
    auto fell = moved;
    // Down by 400 shares on "买二", so -4. The time stamp is the same as in the record before: a
    // changed volume is enough, the time need not advance.
    fell.bidVolume[1] = 600;
    setRecords(DATATYPE_STOCK_SNAPSHOT, std::vector<CTZDCM_struStockMarketData>{fell});
    answer(board.get(), DATATYPE_STOCK_SNAPSHOT);
    const DrawnText* fall = find(*board, "-4");
    ASSERT_TRUE(fall);
    EXPECT_EQ(fall->colour, kBoardDown);

    // 14:57:00.000 and 09:30:00.000. At the first of them "卖一" goes from 1260 to 2000 shares, a
    // clear change, and still no signed number may appear, nor may the earlier "+3" and "-4"
    // remain. A lone "-" is let through, as it stands for a missing value.
    for (int stamp : {145700000, 93000000}) {
        auto late = fell;
        late.time = stamp;
        late.askVolume[0] = 2000;
        setRecords(DATATYPE_STOCK_SNAPSHOT, std::vector<CTZDCM_struStockMarketData>{late});
        answer(board.get(), DATATYPE_STOCK_SNAPSHOT);
        for (const DrawnText& d : paint(*board))
            EXPECT_FALSE(d.text.startsWith('+') || (d.text.startsWith('-') && d.text.size() > 1)) << stamp << d.text.toStdString();
    }
}

TEST_F(QuoteBoardTest, AnswersThatFailOrCarryNothingAreHandled)
{
    showStock(stockRecord());
    answer(board.get(), DATATYPE_STOCK_SNAPSHOT, 5);   // failed: kept
    EXPECT_TRUE(find(*board, "10.01"));
    answer(board.get(), DATATYPE_HKSTOCK_SNAPSHOT);    // another data type: kept
    EXPECT_TRUE(find(*board, "10.01"));
    // The message itself reports success here, but fakeFetch returns -1 with no records. That
    // differs from the failed answer above: the old prices go and the labels stay.
    setRecords(DATATYPE_STOCK_SNAPSHOT, std::vector<CTZDCM_struStockMarketData>{});
    answer(board.get(), DATATYPE_STOCK_SNAPSHOT);      // empty answer: the ladder goes blank
    EXPECT_FALSE(find(*board, "10.01"));
    EXPECT_TRUE(find(*board, "卖一"));
}

TEST_F(QuoteBoardTest, NarrowContentGetsFortyPixelColumns)
{
    // The content is the width less two pixels on either side, divided by four: 146 / 4 would be
    // 36 and is raised to 40, 160 / 4 is exactly 40, and 204 / 4 is 51.
    board->resize(150, board->height());
    EXPECT_EQ(board->columnWidth(), 40);
    board->resize(164, board->height());
    EXPECT_EQ(board->columnWidth(), 40);
    board->resize(208, board->height());
    EXPECT_EQ(board->columnWidth(), 51);
}

TEST_F(QuoteBoardTest, AHongKongCodeShowsFiveLevelsAndItsOwnBottomRow)
{
    showHk();
    EXPECT_EQ(board->levels(), 5);
    // Five asks, five bids and the bottom row make eleven rows; the six extra pixels are the same
    // as with ten levels.
    EXPECT_EQ(board->height(), board->rowHeight() * 11 + 6);
    const QVector<DrawnText>& texts = paint(*board);
    ASSERT_FALSE(texts.isEmpty());
    // Texts are recorded in drawing order, so the first one is the label of the top row.
    EXPECT_EQ(texts.first().text, "卖五");
    EXPECT_FALSE(find(*board, "卖六"));
    EXPECT_TRUE(find(*board, "按盘"));
    EXPECT_TRUE(find(*board, "每手"));
    EXPECT_TRUE(find(*board, "301.000"));   // the nominal price
    EXPECT_TRUE(find(*board, "100"));       // the trading unit
    // "卖一" of 500 shares: the volume as it is, and nothing in the fourth column.
    EXPECT_EQ(textsOnRow(*board, baselineOfAsk(9)), QStringList({"卖一", "301.200", "500"}));

    QSignalSpy clicked(board.get(), &StockMarketBoard::stockPriceClicked);
    QTest::mousePress(board.get(), Qt::LeftButton, {}, centreOf(StockMarketBoard::CellLimitUp));
    QTest::mousePress(board.get(), Qt::LeftButton, {}, centreOf(StockMarketBoard::CellLimitDown));
    // The price kinds keep the numbering of the ten-level board, so the top row gives 6 and not 1.
    // The bottom cells offer 0 and 24 here too, although they show the nominal price and the
    // trading unit in place of limits.
    QTest::mousePress(board.get(), Qt::LeftButton, {}, centreOf(StockMarketBoard::CellAsk + 5));
    ASSERT_EQ(clicked.count(), 3);
    EXPECT_EQ(clicked.at(0).at(1).toInt(), 0);
    EXPECT_EQ(clicked.at(1).at(1).toInt(), 24);
    EXPECT_EQ(clicked.at(2).at(1).toInt(), 6);   // "卖五"
    const QByteArray record = clicked.at(0).at(0).toByteArray();
    // A Hong Kong snapshot is longer than the 412 bytes of a stock snapshot, so a receiver can
    // tell the two records apart by size.
    ASSERT_EQ(record.size(), 520);
    EXPECT_STREQ(record.constData(), "00700");
}

TEST_F(QuoteBoardTest, AnEmptyCodeOrNoMarketKeepsOnlyTheLabels)
{
    for (int variant = 0; variant < 3; ++variant) {
        // Each round fills the board first, so the blank board afterwards is the effect of the
        // call under test and not left over from the round before.
        showStock(stockRecord());
        ASSERT_TRUE(find(*board, "10.01"));
        if (variant == 0)
            board->setStockCode("", 1, false);
        else if (variant == 1)
            board->setStockCode("600000", -1, false);
        else
            board->setStockCode(QByteArray(), 1);
        EXPECT_EQ(board->exchangeType(), -1);
        EXPECT_STREQ(board->stockCode(), "");
        QStringList texts;
        for (const DrawnText& d : paint(*board))
            texts << d.text;
        // Twenty level labels and the two limit labels; a price, volume or placeholder would raise
        // the count.
        EXPECT_EQ(texts.size(), 22) << texts.join(' ').toStdString();
        EXPECT_TRUE(texts.contains("涨停") && texts.contains("跌停") && texts.contains("卖十") && texts.contains("买十"));
    }
    // Nineteen characters are cut to fifteen instead of being refused.
    board->setStockCode("1234567890123456789", 1, false);
    EXPECT_STREQ(board->stockCode(), "123456789012345");
}

TEST_F(QuoteBoardTest, HoverFollowsTheMouse)
{
    showStock(stockRecord());
    // Sent directly to the widget with no button held, so the test does not depend on where the
    // real pointer is. The hovered row's label turns white, and leaving the widget sets the cell
    // back to 0.
    QMouseEvent move(QEvent::MouseMove, centreOf(StockMarketBoard::CellBid + 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(board.get(), &move);
    EXPECT_EQ(board->hoverCell(), StockMarketBoard::CellBid + 2);
    const DrawnText* label = find(*board, "买三");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->colour, QColor(255, 255, 255));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(board.get(), &leave);
    EXPECT_EQ(board->hoverCell(), 0);
}

// ---------------------------------------------------------------- the quote detail panel

class QuoteDisplayTest : public QuotePaneTest
{
protected:
    void SetUp() override
    {
        QuotePaneTest::SetUp();
        display = std::make_unique<StockMarketDisplay>();
        display->resize(208, 600);
        // setStockCode looks a code up in these tables and ignores one that is in neither, so they
        // must be filled before a test sets its code. The last number of an entry is the kind that
        // securityKind() returns later: 1, 18 and 3 in these three.
        display->CTZMarketStock::m_pCodeTable = heldBlock(std::vector<STTZ_SecurityCode>{
            codeEntry("600000", "浦发银行", 1, 1), codeEntry("300750", "宁德时代", 0, 18)});
        display->CTZMarketStock::m_nCodeTableCount = 2;
        display->CTZMarketHKStock::m_pCodeTable =
            heldBlock(std::vector<STTZ_SecurityCode>{codeEntry("00700", "腾讯控股", 8, 3)});
        display->CTZMarketHKStock::m_nCodeTableCount = 1;
    }

    void holdStock(const CTZDCM_struStockMarketData& record)
    {
        // Puts the snapshot in place without a message or fetch. Tests that change the record set
        // the code again before they call this a second time.
        display->CTZMarketStock::m_pSnapShot = reinterpret_cast<char*>(heldBlock(std::vector<CTZDCM_struStockMarketData>{record}));
        display->CTZMarketStock::m_nSnapShotCount = 1;
    }

    // The value drawn right of a label's row (the first text after it on the same baseline).
    QString valueRightOf(const QString& label)
    {
        // Finds the label's position first, then takes the nearest text to its right on exactly
        // the same baseline. If nothing matches, the result is an empty string, so a missing label
        // shows up as a failed comparison.
        const QVector<DrawnText> texts = paint(*display);
        int y = -1;
        int x = 0;
        for (const DrawnText& d : texts)
            if (d.text == label) {
                y = d.at.y();
                x = d.at.x();
            }
        QString best;
        int bestX = 1 << 30;
        for (const DrawnText& d : texts)
            if (d.at.y() == y && d.at.x() > x && d.at.x() < bestX && d.text != label) {
                // labels are drawn before the values; skip the other column's label
                bool isLabel = false;
                for (const DrawnText& e : texts)
                    if (&e < &d && e.text == d.text && e.at == d.at)
                        isLabel = true;
                if (!isLabel) {
                    best = d.text;
                    bestX = d.at.x();
                }
            }
        return best;
    }

    std::unique_ptr<StockMarketDisplay> display;
};

TEST_F(QuoteDisplayTest, AnswersToItsOwnNameAndBothMarketObjects)
{
    EXPECT_TRUE(display->qt_metacast("StockMarketDisplay"));
    EXPECT_EQ(display->qt_metacast("CTZMarketStock"), static_cast<void*>(static_cast<CTZMarketStock*>(display.get())));
    EXPECT_EQ(display->qt_metacast("CTZMarketHKStock"),
              static_cast<void*>(static_cast<CTZMarketHKStock*>(display.get())));
}

TEST_F(QuoteDisplayTest, TheGridShowsTheQuoteOfAStock)
{
    display->setStockCode(QByteArray("600000"), 1);
    EXPECT_FALSE(display->isHkMode());
    auto record = stockRecord();
    // No trade yet and status 'O': the latest price then comes from the first ask, 123400, shown
    // as 12.340 with three decimals. Against the close of 10.00 that is 23.40%.
    record.last = 0;
    record.status = 'O';
    record.askPrice[0] = 123400;
    record.decimals = 3;
    // Volume is shown in hands: 123456789 shares are 1234567.89 hands, which gives "123.46万". The
    // turnover is not divided by 100 and gives "0.99亿".
    record.totalVolume = 123456789;
    record.turnover = 98765432.10;
    holdStock(record);
    EXPECT_TRUE(find(*display, "浦发银行"));
    EXPECT_TRUE(find(*display, "600000"));
    const DrawnText* latest = find(*display, "12.340");
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->colour, kUp);
    EXPECT_TRUE(find(*display, "123.46万"));
    EXPECT_TRUE(find(*display, "0.99亿"));
    EXPECT_TRUE(find(*display, "23.40%"));
    // No ticks yet: the tick-based fields are missing.
    EXPECT_EQ(valueRightOf("现量"), "-");
    EXPECT_EQ(valueRightOf("内盘"), "-");

    // Outside the call auction a zero latest is the previous close.
    record.status = 'T';
    display->setStockCode(QByteArray("600000"), 1);
    holdStock(record);
    EXPECT_FALSE(find(*display, "12.340"));
    EXPECT_EQ(valueRightOf("涨幅"), "0.00%");
}

TEST_F(QuoteDisplayTest, TheAverageIsInYuanColouredAgainstThePreviousClose)
{
    display->setStockCode(QByteArray("600000"), 1);
    auto record = stockRecord();
    // The average is turnover divided by volume: 2020000 / 200000 = 10.10, above the close, and
    // further down 1980000 / 200000 = 9.90, below it.
    record.totalVolume = 200000;
    record.turnover = 2020000.0;   // 10.10 a share against a close of 10.00
    holdStock(record);
    const DrawnText* average = find(*display, "10.10");
    ASSERT_TRUE(average);
    EXPECT_EQ(average->colour, kUp);
    record.turnover = 1980000.0;
    display->setStockCode(QByteArray("600000"), 1);
    holdStock(record);
    ASSERT_TRUE(find(*display, "9.90"));
    EXPECT_EQ(find(*display, "9.90")->colour, QColor(0, 199, 64));
}

TEST_F(QuoteDisplayTest, AHongKongCodeShowsItsOwnRows)
{
    display->m_pHKStockBasicInfo = heldBlock(std::vector<CTZDCM_HKStockBasicInfoData>{hkBasic("00700", 500)});
    display->m_nHKStockBasicInfoCount = 1;
    display->setStockCode(QByteArray("00700"), 8);
    EXPECT_TRUE(display->isHkMode());
    display->CTZMarketHKStock::m_pSnapShot = reinterpret_cast<char*>(heldBlock(std::vector<CTZDCM_struHKStockMarketData>{hkRecord()}));
    display->CTZMarketHKStock::m_nSnapShotCount = 1;
    const int rowH = display->fontMetrics().height() + 6;
    // emplace keeps the first position of a text that is drawn more than once.
    std::map<QString, int> baseline;
    for (const DrawnText& d : paint(*display))
        baseline.emplace(d.text, d.at.y());
    // The grid's origin is worked out from "最新", whose baseline lies one row below it. Positions
    // are thus checked relative to each other and do not depend on the height of the name lines
    // above.
    const int grid = baseline.at("最新") - rowH;
    const std::vector<std::pair<QString, QString>> rows = {{"开盘", "按盘"}, {"最高", "每手"}, {"最低", "市盈"}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(baseline.at(rows[r].first), grid + (4 + r) * rowH + 1);
        EXPECT_EQ(baseline.at(rows[r].second), grid + (4 + r) * rowH + 1);
    }
    EXPECT_EQ(baseline.count("昨收"), 0u);
    EXPECT_EQ(baseline.count("涨停"), 0u);
    // The panel shows the unit with the record's three decimals, unlike the board, where a unit of
    // 100 appears as "100".
    EXPECT_EQ(valueRightOf("每手"), "500.000");
    EXPECT_EQ(valueRightOf("按盘"), "301.000");
    EXPECT_TRUE(find(*display, "腾讯控股"));
}

TEST_F(QuoteDisplayTest, ARegistrationListedChiNextStockShowsItsTagsAndLines)
{
    display->CTZMarketStock::m_pStockBasicInfo = heldBlock(std::vector<CTZDCM_StockBasicInfoData>{
        stockBasic("300750", 0, {{275, 'N'}, {276, 'Y'}, {277, 'Y'}, {278, 'N'}})});
    display->CTZMarketStock::m_nStockBasicInfoCount = 1;
    display->setStockCode(QByteArray("300750"), 0);
    // Checked before a snapshot is held, so the kind comes from the code table and not from the
    // record.
    EXPECT_EQ(display->securityKind(), 18);
    auto record = stockRecord(100000000, 18, 0);
    std::strcpy(record.code, "300750");
    holdStock(record);
    const DrawnText* board = find(*display, "创业板");
    const DrawnText* registration = find(*display, "注册制");
    ASSERT_TRUE(board && registration);
    EXPECT_EQ(board->at.y(), registration->at.y());
    EXPECT_EQ(board->colour, QColor(192, 0, 192));
    EXPECT_EQ(valueRightOf("盈利状况："), "已盈利");
    EXPECT_EQ(valueRightOf("表决权差异："), "投票权有差异");
    EXPECT_EQ(valueRightOf("协议控制架构："), "否");

    // Without the registration flag: "非注册制" and no extra lines.
    display->CTZMarketStock::m_pStockBasicInfo[0].flags[2] = 'N';
    display->setStockCode(QByteArray("300750"), 0);
    holdStock(record);
    EXPECT_TRUE(find(*display, "非注册制"));
    EXPECT_FALSE(find(*display, "盈利状况："));
}

TEST_F(QuoteDisplayTest, TicksShowTheLatestThatFit)
{
    display->CTZMarketStock::m_nMarketServerId = 3;   // the ticks are read from the stock server
    display->setStockCode(QByteArray("600000"), 1);
    holdStock(stockRecord());
    std::vector<TickRecord> ticks;
    // Adding 100000 to the time is one minute, so the ticks run from 10:00 to 10:39 without
    // passing the end of an hour. The last is then replaced by one at 13:05 with a volume found
    // nowhere else, which makes it easy to recognise.
    for (int i = 0; i < 40; ++i)
        ticks.push_back(tick(100000000 + i * 100000, 100000 + (i % 3) * 100, 1200, i % 2 ? 'B' : 'S'));
    ticks.back() = tick(130507123, 101000, 34500, 'B');
    setRecords(DATATYPE_TICK, ticks);
    answer(display.get(), DATATYPE_TICK);
    int count = 0;
    ASSERT_TRUE(display->heldTicks(false, count));
    EXPECT_EQ(count, 40);
    const int fit = display->tickRowsThatFit();
    ASSERT_GT(fit, 0);
    // Some ticks must not fit, or the test could not tell the latest ones from the earliest. The
    // times drawn must then number exactly as many as fit, with 13:05 among them.
    ASSERT_LT(fit, 40);
    const DrawnText* last = find(*display, "13:05");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->colour, QColor(255, 255, 255));
    int timeTexts = 0;
    for (const DrawnText& d : paint(*display))
        if (d.text.size() == 5 && d.text[2] == ':')
            ++timeTexts;
    EXPECT_EQ(timeTexts, fit);
    EXPECT_TRUE(find(*display, "345"));   // 34,500 shares in hands
    EXPECT_EQ(valueRightOf("现量"), "345");
    EXPECT_EQ(valueRightOf("内盘"), "4.00万");
    EXPECT_EQ(valueRightOf("外盘"), "6.00万");

    // Too little height: no ticks.
    display->resize(208, 200);
    // The ticks give way when the height shrinks, but they stay held: the panel simply draws none
    // of them.
    EXPECT_EQ(display->tickRowsThatFit(), 0);
    EXPECT_FALSE(find(*display, "13:05"));
}

TEST_F(QuoteDisplayTest, ACodeInNeitherTableKeepsThePanelsState)
{
    display->setStockCode(QByteArray("00700"), 8);
    ASSERT_TRUE(display->isHkMode());
    // Three outcomes differ here: a known code switches the panel, an unknown one leaves code,
    // mode and kind as they were, and an empty one clears them, with -1 as the kind.
    display->setStockCode(QByteArray("999999"), 1);
    EXPECT_EQ(display->stockCode(), QByteArray("00700"));
    EXPECT_TRUE(display->isHkMode());
    EXPECT_EQ(display->securityKind(), 3);
    display->setStockCode(QByteArray(), 1);
    EXPECT_TRUE(display->stockCode().isEmpty());
    EXPECT_EQ(display->securityKind(), -1);
}

TEST(QuoteDisplayNumbers, BigNumbersUseTenThousandsAndHundredMillions)
{
    EXPECT_EQ(StockMarketDisplay::bigNumberText(1234567.89, 2, true), "123.46万");
    EXPECT_EQ(StockMarketDisplay::bigNumberText(98765432.10, 2, false), "0.99亿");
    // The switch to "万" comes above 10000, not at it: 10000 stays as it is, while 10001 becomes
    // 1.0001 and, without decimals, "1万". Below that point the last argument decides whether the
    // decimals are dropped.
    EXPECT_EQ(StockMarketDisplay::bigNumberText(10000, 2, true), "10000");
    EXPECT_EQ(StockMarketDisplay::bigNumberText(10000, 2, false), "10000.00");
    EXPECT_EQ(StockMarketDisplay::bigNumberText(10001, 0, true), "1万");
}

// ---------------------------------------------------------------- the right pane

TEST_F(QuotePaneTest, TheRightPanePassesACodeToBothWidgets)
{
    RightBoardArea pane;
    EXPECT_EQ(pane.objectName(), "RightBoardArea");
    StockMarketDisplay* display = pane.marketDisplay();
    StockMarketBoard* board = pane.marketBoard();
    ASSERT_TRUE(display && board);
    EXPECT_EQ(pane.findChild<StockMarketDisplay*>("stockDisplay"), display);
    EXPECT_EQ(pane.findChild<StockMarketBoard*>("stockBoard"), board);
    EXPECT_TRUE(board->autoHeight());
    // Just the panel's table is filled, as it takes no code it cannot find. The board gets no
    // table and is still expected to accept the code and market as given.
    display->CTZMarketStock::m_pCodeTable = heldBlock(std::vector<STTZ_SecurityCode>{codeEntry("600000", "浦发银行", 1, 1)});
    display->CTZMarketStock::m_nCodeTableCount = 1;

    pane.setStockCode(QByteArray("600000"), 1, false);
    EXPECT_EQ(display->stockCode(), QByteArray("600000"));
    EXPECT_STREQ(board->stockCode(), "600000");
    EXPECT_EQ(board->exchangeType(), 1);
    EXPECT_FALSE(board->isHkMode());

    // An empty code with market -1 has to clear both widgets, so that neither keeps showing the
    // previous security beside an empty one.
    pane.setStockCode(QByteArray(), -1, false);
    EXPECT_TRUE(display->stockCode().isEmpty());
    EXPECT_EQ(display->securityKind(), -1);
    EXPECT_STREQ(board->stockCode(), "");
    EXPECT_EQ(board->exchangeType(), -1);
}

} // namespace
