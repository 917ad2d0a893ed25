/*
 * Checks a table model that reads its cells straight out of a block of fixed-size records, and the
 * view that shows it. A column is an offset, a size and a type code; the code decides the raw
 * value, the text and the colour of a cell. The first tests feed the model single records and
 * whole blocks, with bad offsets, counts and pointers among them. The later ones put order records
 * into a shown view and check sorting, check marks and painted pixels. In each setup the record
 * size is set before the bytes, because it decides how many rows a block holds.
 */
#include "deskwidgets/record/TcTableModel.h"
#include "deskwidgets/record/TcTableView.h"
#include "platform/win32/CodePage.h"
#include "viewkit/table/BaseHeaderView.h"
#include "viewkit/tests/TableTestRows.h"

#include <QStandardItem>
#include <QTest>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>

using namespace tabletest;

namespace {

// The value's bytes as they lie in memory, which is how a record holds them; only for types that
// can be copied byte by byte.
template <class T>
QByteArray bytesOf(T value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof(value));
}

// A zero-filled field with the text converted to GBK, two bytes per Chinese character: four
// characters take 8 bytes of a 16-byte field and leave the rest zero.
QByteArray gbk(const char* utf8, int fieldSize)
{
    QByteArray field(fieldSize, '\0');
    win32::copyGbk(field.data(), fieldSize, QString::fromUtf8(utf8));
    return field;
}

// One 32-byte record with the field under test at byte 4, shown in a one-column table.
struct OneCell
{
    OneCell(int type, const QByteArray& field, int size)
    {
        // The filler is not zero, so a read that starts or ends outside the field gives a wrong
        // value, and a text cannot end by chance at a zero behind it.
        QByteArray record(32, '\x7f');
        // Replaces as many bytes as the field has, so the record keeps its 32 bytes for a field of
        // up to 28.
        record.replace(4, field.size(), field);
        model.setHorHeader({new QStandardItem("值"), new QStandardItem()});
        model.setTcItemSize(32);
        model.setTcColumnSet({4}, {size}, {type});
        model.setByteData(record);
    }
    // The value the cell holds before it is formatted, in its own type.
    QVariant raw() const { return model.index(0, 0).data(Qt::InitialSortOrderRole); }
    QVariant display() const { return model.index(0, 0).data(Qt::DisplayRole); }
    QColor colour() const { return model.index(0, 0).data(Qt::ForegroundRole).value<QColor>(); }

    TcTableModel model;
};

// One row of the type table: the field's bytes and size, and the value, text and colour expected
// from them. The size is separate from the bytes so that a case can claim more than the record
// has.
struct TypeCase
{
    const char* name;
    int type;
    QByteArray field;
    int size;
    QVariant raw;
    const char* display;   // nullptr: no value
    QColor colour;
};

const QColor black(0, 0, 0);
const QColor red(255, 0, 30);
const QColor green(0, 128, 0);

} // namespace

// Prices are ten-thousandths: 123456 is 12.3456 and shows as 12.35. A change takes its colour from
// the value, not the text: 0.0004 and 0.0006 both show 0.00, but only the second is red. Message
// 263 is 256 + 7 and reads like 7. A text with no end within its field, or a field of 40 bytes at
// offset 4 of a 32-byte record, gives no value at all.
TEST(TcTableModel, ValuesTextsAndColoursByTypeCode)
{
    const TypeCase cases[] = {
        {"time", Tc_Time, bytesOf<qint32>(93005), 4, 93005, "9:30:05", black},
        {"date", Tc_Date, bytesOf<qint32>(20220105), 4, 20220105, "2022/01/05", black},
        {"bool", Tc_Bool, bytesOf<quint8>(3), 1, true, "True", black},
        {"int", Tc_Int, bytesOf<qint32>(-42), 4, -42, "-42", black},
        {"int64", Tc_Int64, bytesOf<qint64>(10000000000LL), 8, qlonglong(10000000000LL), "10000000000", black},
        {"float", Tc_Float, bytesOf<float>(1.5f), 4, 1.5f, "1.500", black},
        {"double", Tc_Double, bytesOf<double>(98.76), 8, 98.76, "98.760", black},
        {"amount", Tc_Amount, bytesOf<double>(1.5), 8, 1.5, "1.50", black},
        {"price", Tc_Price, bytesOf<qint64>(123456), 8, qlonglong(123456), "12.35", black},
        {"change flat", Tc_Change, bytesOf<double>(0.0004), 8, 0.0004, "0.00", black},
        {"change up", Tc_Change, bytesOf<double>(0.0006), 8, 0.0006, "0.00", red},
        {"change down", Tc_Change, bytesOf<double>(-0.0006), 8, -0.0006, "-0.00", green},
        {"text", Tc_Text, gbk("浦发银行", 16), 16, QStringLiteral("浦发银行"), "浦发银行", black},
        {"name", Tc_Name, gbk("平安银行", 12), 12, QStringLiteral("平安银行"), "平安银行", black},
        {"text without NUL", Tc_Code, QByteArray("60000012"), 8, QVariant(), nullptr, black},
        {"text past the record", Tc_Text, gbk("a", 4), 40, QVariant(), nullptr, black},
        {"exchange", Tc_Exchange, bytesOf<qint32>(2), 4, QStringLiteral("SH"), "SH", black},
        {"trade type sell short", Tc_TradeType, bytesOf<qint32>(12), 4, QStringLiteral("融券卖出"), "融券卖出", green},
        {"trade type buy", Tc_TradeType, bytesOf<qint32>(1), 4, QStringLiteral("买入"), "买入", red},
        {"trade type split", Tc_TradeType, bytesOf<qint32>(8), 4, QStringLiteral("拆分"), "拆分", black},
        {"business status", Tc_BusinessStatus, QByteArray("1"), 1, QStringLiteral("撤单成交"), "撤单成交", black},
        {"report approved", Tc_ReportType, bytesOf<qint32>(2), 4, QStringLiteral("已通过"), "已通过", green},
        {"report rejected", Tc_ReportType, bytesOf<qint32>(3), 4, QStringLiteral("已驳回"), "已驳回", QColor(243, 0, 0)},
        {"report cancelled", Tc_ReportType, bytesOf<qint32>(4), 4, QStringLiteral("已撤销"), "已撤销", QColor(128, 128, 128)},
        {"entrust status", Tc_EntrustStatus, QByteArray("8"), 1, QStringLiteral("已成"), "已成", black},
        {"price type", Tc_PriceType, bytesOf<qint32>(1), 4, QStringLiteral("限价"), "限价", black},
        {"message 7", Tc_MessageType, bytesOf<qint32>(7), 4, QStringLiteral("下单应答"), "下单应答", black},
        {"message 263", Tc_MessageType, bytesOf<qint32>(263), 4, QStringLiteral("下单应答"), "下单应答", black},
        {"message 5", Tc_MessageType, bytesOf<qint32>(5), 4, QString(), "", black},
        {"check", Tc_Check, QByteArray(), 0, 0, "", black},
        {"row number", Tc_RowNumber, QByteArray(), 0, 0, "0", black},
        {"float with progress bar", Tc_Float | Tc_ProgressBar, bytesOf<float>(45.0f), 4, 45.0f, "45.000", black},
        {"unknown code", 11, bytesOf<qint32>(1), 4, QVariant(), nullptr, black},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const OneCell cell(c.type, c.field, c.size);
        EXPECT_EQ(cell.raw(), c.raw);
        // QVariant compares numbers across types, so an int would equal a qlonglong of the same
        // value; the type is checked on its own.
        EXPECT_EQ(cell.raw().userType(), c.raw.userType());
        if (c.display)
            EXPECT_EQ(cell.display(), QVariant(QString::fromUtf8(c.display)));
        else
            EXPECT_FALSE(cell.display().isValid());
        EXPECT_EQ(cell.colour(), c.colour);
        // The model offers this background for each type code; whether a cell is filled is up to
        // the column's Tc_Background flag in the view.
        EXPECT_EQ(cell.model.index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(240, 153, 153));
    }
}

TEST(TcTableModel, BlockOfRecords)
{
    TcTableModel model;
    // A record size of 0 must give no rows, whatever the length of the block.
    model.setTcItemSize(0);
    model.setByteData(QByteArray(100, 'x'));
    EXPECT_EQ(model.rowCount(), 0);

    model.setTcItemSize(588);
    QByteArray block(3 * 588, '\0');
    for (int row = 0; row < 3; ++row)
        block[row * 588] = char('a' + row);
    // This overload counts records, not bytes: 3 records of 588 are 1764 bytes.
    model.setByteData(block.data(), 3);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.getItemData(2)[0], 'c');
    EXPECT_EQ(model.getItemData(-1), nullptr);
    EXPECT_EQ(model.getItemData(3), nullptr);

    char* copy = nullptr;
    int count = 0;
    // Hands out a copy that the caller has to free. The pointer passed in must be null or come
    // from an earlier call, because the next call frees it first.
    model.getListData(copy, count);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(QByteArray(copy, 1764), block);
    model.getListData(copy, count);   // frees the first copy before handing out the second
    ASSERT_NE(copy, nullptr);
    // Frees the copy and sets the caller's pointer to null.
    TcTableModel::releaseModelData(copy, true);
    EXPECT_EQ(copy, nullptr);

    model.setByteData(block + "z");   // 1765 bytes: three rows, no whole-records copy
    EXPECT_EQ(model.rowCount(), 3);
    model.getListData(copy, count);
    EXPECT_EQ(count, 3);
    // The count is still 3 although no copy was made, so a caller has to test the pointer and not
    // the count.
    EXPECT_EQ(copy, nullptr);
    QByteArray all;
    model.getListData(all);
    EXPECT_EQ(all.size(), 1765);

    // Offset 2 lies inside the 588-byte record and 600 behind its end; the second column is
    // accepted here and refused on reading.
    model.setTcColumnSet({2, 600}, {4, 4}, {Tc_Int, Tc_Int});
    // Compares addresses: getUnitData points into the same record memory as getItemData and makes
    // no copy.
    EXPECT_EQ(model.getUnitData(1, 0), model.getItemData(1) + 2);
    EXPECT_EQ(model.getUnitData(1, 1), nullptr);   // the offset lies outside the record
    EXPECT_EQ(model.getUnitData(3, 0), nullptr);
    EXPECT_EQ(model.getUnitData(0, 2), nullptr);

    // A null block counts as empty even with a count of 5.
    model.setByteData(nullptr, 5);
    EXPECT_EQ(model.rowCount(), 0);
    // Filled again first, so the next line shows that a count of 0 clears existing rows.
    model.setByteData(block.data(), 3);
    model.setByteData(block.data(), 0);
    EXPECT_EQ(model.rowCount(), 0);
    void* nothing = nullptr;
    TcTableModel::releaseModelData(nothing, true);
}

namespace {

#pragma pack(push, 1)
// Packed, so the fields sit at offsets 0, 8, 24 and 32, the ones the columns in SetUp use. They
// take 8 + 16 + 8 + 4 = 36 bytes and the filler brings the record to 588.
struct OrderRecord
{
    char code[8];
    char name[16];
    qint64 price;   // ten-thousandths
    float share;    // percent
    char rest[588 - 36];
};
#pragma pack(pop)
static_assert(sizeof(OrderRecord) == 588);

// Builds a block with one record for each pair of code and price; name and share are the same
// throughout.
QByteArray orders(const QList<std::pair<const char*, qint64>>& rows)
{
    QByteArray block;
    for (const auto& row : rows) {
        // Cleared first: strncpy below copies at most 7 characters, so the eighth byte stays zero
        // and ends the code.
        OrderRecord record{};
        std::strncpy(record.code, row.first, sizeof(record.code) - 1);
        win32::copyGbk(record.name, sizeof(record.name), QStringLiteral("平安银行"));
        record.price = row.second;
        record.share = 45.0f;
        block.append(reinterpret_cast<const char*>(&record), sizeof(record));
    }
    return block;
}

// A shown order table: check column, row number, code, price and a share bar.
class OrderTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(700, 200);
        view.getTcTableModel()->setTcItemSize(sizeof(OrderRecord));
        // Each entry gives title, width, alignment, offset, size and type code. The check and row
        // number columns read nothing from the record, hence offset and size 0. Price appears
        // twice from offset 24, once as a formatted price and once as a filled plain number.
        view.setTcColumnSet({{"选择", 40, int(Qt::AlignCenter), 0, 0, Tc_Check},
                             {"序号", 40, int(Qt::AlignCenter), 0, 0, Tc_RowNumber},
                             {"代码", 80, int(Qt::AlignLeft), 0, 8, Tc_Code},
                             {"价格", 80, int(Qt::AlignRight), 24, 8, Tc_Price},
                             {"比例", 200, int(Qt::AlignRight), 32, 4, Tc_Float | Tc_ProgressBar},
                             {"价格分", 100, int(Qt::AlignRight), 24, 8, Tc_Int64 | Tc_Background}});
        // Column 2, the code, is the key by which check marks are carried over to a new block.
        model()->setCheckCompareColumn(2);
        model()->setByteData(orders({{"600001", 100000}, {"600002", 90000}, {"600003", 95000}}));
        view.show();
        // The clicks and the pixel checks need a window that is really on screen with its columns
        // laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    TcTableModel* model() const { return view.getTcTableModel(); }
    QList<bool> checks() const
    {
        QList<bool> out;
        model()->getAllItemChecked(out);
        return out;
    }

    TcTableView view;
};

} // namespace

TEST_F(OrderTable, CheckColumnHeaderTogglesEveryRowAndNeverSorts)
{
    // Kept from before the clicks, to show at the end that the rows have not changed places.
    const QStringList shown = columnTexts(view.model(), 2);
    clickSection(view.horizontalHeader(), 0);
    EXPECT_EQ(checks(), QList<bool>({true, true, true}));
    clickSection(view.horizontalHeader(), 0);
    EXPECT_EQ(checks(), QList<bool>({false, false, false}));
    clickSection(view.horizontalHeader(), 0);
    EXPECT_EQ(checks(), QList<bool>({true, true, true}));
    EXPECT_EQ(columnTexts(view.model(), 2), shown);
    EXPECT_EQ(model()->getCheckItemColumn(), 0);
    EXPECT_EQ(model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

// A check mark belongs to the code, not to the row. 600001 is checked in row 0, found again in row
// 2 of the reversed block and in row 0 of the last one, where the new code 600004 starts
// unchecked.
TEST_F(OrderTable, ChecksFollowTheirRecordsAcrossARefresh)
{
    model()->checkRow(0, true);   // 600001
    model()->setByteData(orders({{"600003", 95000}, {"600002", 90000}, {"600001", 100000}}));
    EXPECT_EQ(checks(), QList<bool>({false, false, true}));
    model()->setByteData(orders({{"600001", 100000}, {"600004", 1}}));
    EXPECT_EQ(checks(), QList<bool>({true, false}));
}

TEST_F(OrderTable, PriceSortsByValueAndRowsAreNumberedOnScreen)
{
    // Mode 2 sorts upwards. By value 9.00 comes first; sorted as text, 10.00 would.
    view.tableSortByColumn(3, 2);
    EXPECT_EQ(columnTexts(view.model(), 3), QStringList({"9.00", "9.50", "10.00"}));
    EXPECT_EQ(columnTexts(view.model(), 1), QStringList({"1", "2", "3"}));
}

TEST_F(OrderTable, BackgroundCellIsFilled)
{
    // The viewport is grabbed, not the view, because visualRect counts from the viewport's corner.
    const QImage picture = view.viewport()->grab().toImage();
    const QRect cell = view.visualRect(view.model()->index(1, 5));
    EXPECT_EQ(picture.pixelColor(cell.left() + 2, cell.top() + 1), QColor(240, 153, 153));
    // The same field of the same record in a column without the Tc_Background flag has to stay
    // unfilled.
    const QRect plain = view.visualRect(view.model()->index(1, 3));
    EXPECT_NE(picture.pixelColor(plain.left() + 2, plain.top() + 1), QColor(240, 153, 153));
}

TEST_F(OrderTable, ShareBarIsPaintedUpToItsValue)
{
    // The colour at a fraction of the share cell's width, one pixel below its top edge, away from
    // the text in the middle of the row.
    auto barPixel = [this](int row, double at) {
        const QImage picture = view.viewport()->grab().toImage();
        const QRect cell = view.visualRect(view.model()->index(row, 4));
        return picture.pixelColor(cell.left() + int(cell.width() * at), cell.top() + 1);
    };
    // Allows a difference of 2 in each channel, so small rounding in the painting does not fail
    // the test.
    auto near = [](QColor actual, QColor expected) {
        return std::abs(actual.red() - expected.red()) <= 2 && std::abs(actual.green() - expected.green()) <= 2
               && std::abs(actual.blue() - expected.blue()) <= 2;
    };
    const QColor done(0, 167, 179);
    const QColor rest(0, 223, 179);
    EXPECT_TRUE(near(barPixel(0, 0.05), done));
    // The share is 45 percent, so 0.40 of the width is still inside the bar and 0.50 is already
    // past its end.
    EXPECT_TRUE(near(barPixel(0, 0.40), done)) << barPixel(0, 0.40).name().toStdString();
    EXPECT_TRUE(near(barPixel(0, 0.50), rest)) << barPixel(0, 0.50).name().toStdString();
    EXPECT_TRUE(near(barPixel(0, 0.95), rest));

    QByteArray block = orders({{"600001", 1}, {"600002", 1}});
    // Written into the block before the model gets it, replacing the 45 that orders() put there.
    reinterpret_cast<OrderRecord*>(block.data())[0].share = 100.0f;
    // A share above 100 has to fill the cell like 100 does. Both rows get the same check below, so
    // their order does not matter.
    reinterpret_cast<OrderRecord*>(block.data())[1].share = 150.0f;
    model()->setByteData(block);
    view.tableSortByColumn(-1, 0);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(near(barPixel(row, 0.95), done)) << barPixel(row, 0.95).name().toStdString();
    }
}
