/*
 * Feeds hand-made speed records to the site list and checks the cells, colours, widths and
 * selection that result. The two builders produce the same raw byte arrays that setSiteList
 * decodes, so the tests also tie its byte offsets to the fields of the record structures. The
 * later tests call setSiteList several times on one list, because what they check is the state
 * carried from one fill to the next.
 */
#include "SiteTestSupport.h"

#include "include/MarketRecords.h"
#include "platform/tradelink/TradeLinkRecords.h"
#include "platform/win32/CodePage.h"
#include "serverpick/TZ_SiteListBase.h"

#include <QApplication>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Makes one record for each pair of account type and rating. Names count from 1 and delays are 10,
// 20, 30 and so on, so each row can be told apart. currentRow counts from 0, and its default of -1
// marks no row as connected.
std::vector<char> tradeRecords(const std::vector<std::pair<int, int>>& typeAndRating, int currentRow = -1)
{
    std::vector<char> bytes(typeAndRating.size() * sizeof(TradeSpeedTestRecord));
    for (size_t i = 0; i < typeAndRating.size(); ++i) {
        TradeSpeedTestRecord record;
        std::memset(&record, 0, sizeof record);
        win32::copyGbk(record.site.name, sizeof record.site.name, QString::fromUtf8("交易站点%1").arg(i + 1));
        record.site.accountType = typeAndRating[i].first;
        record.rating = typeAndRating[i].second;
        record.delay = 10 * static_cast<int>(i + 1);
        record.current = static_cast<int>(i) == currentRow ? 1 : 0;
        // Copied as bytes into a char vector, since that is the form setSiteList takes.
        std::memcpy(bytes.data() + i * sizeof record, &record, sizeof record);
    }
    return bytes;
}

// Makes count records with the same rating and delay but market types rising from 10212, so that a
// table text depending on the type would differ between rows.
std::vector<char> marketRecords(int count, int currentRow = -1)
{
    std::vector<char> bytes(static_cast<size_t>(count) * sizeof(SpeedTestRecord));
    for (int i = 0; i < count; ++i) {
        SpeedTestRecord record;
        std::memset(&record, 0, sizeof record);
        win32::copyGbk(record.server.name, sizeof record.server.name, QString::fromUtf8("行情站点%1").arg(i + 1));
        record.server.marketType = 10212 + i;
        record.rating = 1;
        record.delay = 5;
        std::memset(record.reserved300, 0, sizeof record.reserved300);
        const int current = i == currentRow ? 1 : 0;
        // The connection flag goes in at byte 300, the place where setSiteList reads it for market
        // records.
        std::memcpy(reinterpret_cast<char*>(&record) + 300, &current, sizeof current);
        std::memcpy(bytes.data() + static_cast<size_t>(i) * sizeof record, &record, sizeof record);
    }
    return bytes;
}

// The list must have been filled before: the model is null until then, and an item exists only for
// rows that were written.
QString cell(TZ_SiteListBase& list, int row, int column)
{
    return list.model()->item(row, column)->text();
}

// Overrides two of the five handlers, which leaves the others to show that the base versions can
// be called without effect.
class CountingSiteList : public TZ_SiteListBase
{
public:
    int links = 0;
    int deletes = 0;
    void clickLink() override { ++links; }
    void clickDelete() override { ++deletes; }
};

TEST(SiteListBase, ButtonsStandBesideTheTableAndCallTheHandlers)
{
    CountingSiteList list;
    struct ButtonCase { const char* name; int y; };
    const ButtonCase buttons[] = {{"Link", 13}, {"Speed", 39}, {"Add", 121}, {"Modify", 147}, {"Delete", 176}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        auto* button = list.findChild<QPushButton*>(b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), QRect(474, b.y, 69, 21));
        const QString dir = QApplication::applicationDirPath();
        // One of the three picture states is enough to show that the name and the application
        // folder were put into the path.
        EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("url(%1/Skin/%2_Hot.png)").arg(dir, b.name)));
    }
    list.findChild<QPushButton*>("Link")->click();
    list.findChild<QPushButton*>("Delete")->click();
    list.findChild<QPushButton*>("Speed")->click();   // the base does nothing
    EXPECT_EQ(list.links, 1);
    EXPECT_EQ(list.deletes, 1);
    EXPECT_EQ(list.tableView(), nullptr);   // the table waits for the first records
}

TEST(SiteListBase, TradeRecordsShowTheirBusinessRatingAndConnection)
{
    TZ_SiteListBase list;
    // The last two records hold a value each that has no text: rating 7 gives an empty state, and
    // type 10199 gives an empty business. Row 1 is the connected one.
    const auto bytes = tradeRecords({{10111, 1}, {10113, -1}, {10114, 7}, {10199, 4}}, 1);
    list.setSiteList(bytes.data(), 4, SITE_LIST_TRADE, false);
    ASSERT_NE(list.tableView(), nullptr);
    ASSERT_EQ(list.model()->rowCount(), 4);
    const QStringList headers = {"序", "业务", "主站名称", "网络延时(毫秒)", "状态", "当前连接"};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(list.model()->headerData(column, Qt::Horizontal).toString(), headers[column]);

    struct RowCase { const char* number; const char* business; const char* delay; const char* state; QColor colour; };
    // An invalid colour marks a row whose state has no look, and the check below then expects no
    // brush at all.
    const RowCase rows[] = {
        {"1", "股票", "10", "良好", QColor(0, 128, 0)},
        {"2", "期货", "20", "连接失败", QColor(220, 20, 60)},
        {"3", "期权", "30", "", QColor()},
        {"4", "", "40", "连接成功", QColor(0, 128, 0)},
    };
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(list, row, 0), rows[row].number);
        EXPECT_EQ(cell(list, row, 1), QString::fromUtf8(rows[row].business));
        EXPECT_EQ(cell(list, row, 2), QString::fromUtf8("交易站点%1").arg(row + 1));
        EXPECT_EQ(cell(list, row, 3), rows[row].delay);
        EXPECT_EQ(cell(list, row, 4), QString::fromUtf8(rows[row].state));
        if (rows[row].colour.isValid())
            EXPECT_EQ(list.model()->item(row, 4)->foreground().color(), rows[row].colour);
        else
            EXPECT_EQ(list.model()->item(row, 4)->foreground().style(), Qt::NoBrush);
        EXPECT_EQ(list.model()->item(row, 2)->textAlignment(), Qt::AlignCenter);
    }
    EXPECT_EQ(cell(list, 1, 5), QString::fromUtf8("√"));
    EXPECT_EQ(list.model()->item(1, 5)->foreground().color(), QColor(0, 128, 0));
    // The background covers the connected row in every column, while the foreground colour is set
    // only for the mark and the state.
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(list.model()->item(1, column)->background().color(), QColor(255, 189, 181));
    EXPECT_EQ(cell(list, 0, 5), QString());
    EXPECT_EQ(list.model()->item(0, 0)->background().style(), Qt::NoBrush);
}

TEST(SiteListBase, MarketRecordsAreMarketWhateverTheirType)
{
    TZ_SiteListBase list;
    const auto bytes = marketRecords(2, 0);
    // Types 10212 and 10213 both have to show the same business text.
    list.setSiteList(bytes.data(), 2, SITE_LIST_MARKET, false);
    EXPECT_EQ(cell(list, 0, 1), QString::fromUtf8("行情"));
    EXPECT_EQ(cell(list, 1, 1), QString::fromUtf8("行情"));
    EXPECT_EQ(cell(list, 0, 5), QString::fromUtf8("√"));
    EXPECT_EQ(cell(list, 1, 5), QString());
    EXPECT_EQ(cell(list, 0, 3), "5");
}

// The first refill goes from five rows to three with row 1 selected, so the row still exists and
// is selected again. The second goes from three rows to one with row 2 selected; 2 is not below
// the new row count of 1, so nothing is selected.
TEST(SiteListBase, RefillingKeepsWidthsAndTheSelectionThatStillExists)
{
    TZ_SiteListBase list;
    const auto five = tradeRecords({{10111, 1}, {10111, 1}, {10111, 1}, {10111, 1}, {10111, 1}});
    list.setSiteList(five.data(), 5, SITE_LIST_TRADE, false);
    list.tableView()->setColumnWidth(2, 150);
    list.tableView()->selectRow(1);
    const auto three = tradeRecords({{10112, 2}, {10112, 2}, {10112, 2}});
    list.setSiteList(three.data(), 3, SITE_LIST_TRADE, false);
    ASSERT_EQ(list.model()->rowCount(), 3);
    EXPECT_EQ(cell(list, 0, 0), "1");
    EXPECT_EQ(cell(list, 2, 0), "3");
    EXPECT_EQ(list.tableView()->columnWidth(2), 150);
    EXPECT_EQ(list.tableView()->selectionModel()->currentIndex().row(), 1);

    list.tableView()->selectRow(4 - 2);
    const auto one = tradeRecords({{10111, 1}});
    list.setSiteList(one.data(), 1, SITE_LIST_TRADE, false);
    EXPECT_EQ(list.model()->rowCount(), 1);
    EXPECT_FALSE(list.tableView()->selectionModel()->hasSelection());
}

TEST(SiteListBase, OtherKindsAndEmptyInputChangeNoRow)
{
    TZ_SiteListBase list;
    list.setSiteList(nullptr, 3, SITE_LIST_TRADE, false);
    const auto two = tradeRecords({{10111, 1}, {10112, 1}});
    list.setSiteList(two.data(), 0, SITE_LIST_TRADE, false);
    // Neither call got as far as building the table: the first has null records, the second a
    // count of 0.
    EXPECT_EQ(list.tableView(), nullptr);

    list.setSiteList(two.data(), 2, SITE_LIST_TRADE, false);
    list.tableView()->setColumnWidth(3, 123);
    list.setSiteList(two.data(), 2, SITE_LIST_MANAGEMENT, false);   // stores the widths only
    EXPECT_EQ(list.model()->rowCount(), 2);
    // Changes the view only; the stored width is still 123 from the call before. buildTable sets
    // the default of 100 first and then restores 123, so finding 123 proves that the stored value
    // was used and not the one last shown.
    list.tableView()->setColumnWidth(3, 60);
    list.buildTable();
    EXPECT_EQ(list.tableView()->columnWidth(3), 123);
    EXPECT_EQ(list.model()->rowCount(), 0);   // building resets the model
}

TEST(SiteListBase, KeepNumbersTheNewRowsAfterTheOldOnes)
{
    TZ_SiteListBase list;
    const auto two = tradeRecords({{10111, 1}, {10111, 1}});
    list.setSiteList(two.data(), 2, SITE_LIST_TRADE, false);
    const auto one = marketRecords(1);
    // With keep set, the one market record is numbered 2 + 1 = 3 and written over model row 0,
    // while row 1 keeps its trade site. The row count therefore stays at 2.
    list.setSiteList(one.data(), 1, SITE_LIST_MARKET, true);
    ASSERT_EQ(list.model()->rowCount(), 2);
    EXPECT_EQ(cell(list, 0, 0), "3");
    EXPECT_EQ(cell(list, 0, 1), QString::fromUtf8("行情"));
    EXPECT_EQ(cell(list, 1, 1), QString::fromUtf8("股票"));
}

} // namespace
