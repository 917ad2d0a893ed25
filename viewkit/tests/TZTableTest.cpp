/*
 * Feeds raw fixed-size records to a table model and checks what comes out: values, texts and
 * colours by data type and show type, the rows cut from a block of bytes, and the bars,
 * backgrounds and check header that the view shows. A record size and a set of columns, each with
 * offset, size, data type and show type, tell the model how to read the bytes. Only whole records
 * count as rows, and a row can be replaced only by a record of exactly the same size.
 */
#include "TableTestRows.h"
#include "platform/win32/CodePage.h"
#include "viewkit/record/TZTableModel.h"
#include "viewkit/record/TZTableView.h"

#include <QStandardItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace tabletest;

namespace {

// Copies the value's memory as it stands, in the byte order of the machine, so T has to be a plain
// type without pointers or padding that matter.
template <class T>
QByteArray bytesOf(T value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof(value));
}

// One 32-byte record with the field under test at byte 4, shown in a one-column table.
struct OneCell
{
    OneCell(int dataType, int showType, const QByteArray& field, int size)
    {
        // The filler is not zero, so a field read from the wrong offset or with the wrong size
        // gives a visibly wrong value instead of a harmless 0.
        QByteArray record(32, '\x7f');
        // Replaces as many bytes as the field has, which keeps the record at 32 bytes; an empty
        // field changes nothing.
        record.replace(4, field.size(), field);
        model.setHorHeader({new QStandardItem("值"), new QStandardItem()});
        model.setTcRowByteSize(32);
        model.setTcColumnSet({4}, {size}, {dataType}, {showType});
        model.setByteData(record.constData(), 1);
    }
    QVariant data(int role) const { return model.index(0, 0).data(role); }

    TZTableModel model;
};

const QColor black(0, 0, 0);

} // namespace

TEST(TZTableModel, ValuesTextsAndColoursByDataAndShowType)
{
    // Six digits in a field of 8 zeroed bytes leave room for the closing NUL, unlike the 12345678
    // used in the cases without one.
    QByteArray code(8, '\0');
    win32::copyGbk(code.data(), 8, QStringLiteral("510300"));
    // Some expected texts show the rules at work. The price 123456 is divided by 10000 and rounded
    // to 12.35. The change 0.0006 rounds to 0.00 but keeps its red colour, so the colour follows
    // the raw value. The time 93005 is read as digits, 9:30:05.
    const struct
    {
        const char* name;
        int dataType;
        int showType;
        // The bytes placed at offset 4. For the code without a NUL, the fallback to TZ_Int reads
        // the first four characters, 1 to 4, in little-endian order as 0x34333231, which is
        // 875770417.
        QByteArray field;
        int size;
        // The unformatted value, expected under Qt::InitialSortOrderRole; an invalid QVariant
        // means that the cell has none.
        QVariant raw;
        const char* display;   // nullptr: no value
        QColor colour;
    } cases[] = {
        {"double two decimals", TZ_Double, TZShow_Decimals2, bytesOf(98.76), 8, 98.76, "98.76", black},
        {"double no decimals", TZ_Double, TZShow_Decimals0, bytesOf(98.76), 8, 98.76, "99", black},
        {"double plain", TZ_Double, TZShow_Plain, bytesOf(98.766), 8, 98.766, "98.77", black},
        {"float four decimals", TZ_Float, TZShow_Decimals4, bytesOf(1.5f), 4, 1.5f, "1.5000", black},
        {"percent", TZ_Float, TZShow_Percent, bytesOf(45.5f), 4, 45.5f, "45.50 %", black},
        {"price", TZ_Int64, TZShow_Price, bytesOf<qint64>(123456), 8, qlonglong(123456), "12.35", black},
        {"amount", TZ_Double, TZShow_Amount, bytesOf(1.5), 8, 1.5, "1.50", black},
        {"change up", TZ_Double, TZShow_Change, bytesOf(0.0006), 8, 0.0006, "0.00", QColor(255, 0, 30)},
        {"trade type buy", TZ_Int, TZShow_TradeType, bytesOf<qint32>(1), 4, QStringLiteral("买入"), "买入",
         QColor(255, 0, 30)},
        {"report rejected", TZ_Int, TZShow_ReportType, bytesOf<qint32>(3), 4, QStringLiteral("已驳回"), "已驳回",
         QColor(243, 0, 0)},
        {"entrust status", TZ_Char, TZShow_EntrustStatus, QByteArray("a"), 1, QStringLiteral("待报"), "待报", black},
        {"time", TZ_Time, TZShow_Plain, bytesOf<qint32>(93005), 4, 93005, "9:30:05", black},
        {"date", TZ_Date, TZShow_Plain, bytesOf<qint32>(20220105), 4, 20220105, "2022/01/05", black},
        {"bool", TZ_Bool, TZShow_Plain, bytesOf<quint8>(0), 1, false, "False", black},
        {"char", TZ_Char, TZShow_Plain, bytesOf<qint8>(-5), 1, -5, "-5", black},
        {"unsigned char", TZ_UChar, TZShow_Plain, bytesOf<quint8>(250), 1, 250, "250", black},
        {"short", TZ_Short, TZShow_Plain, bytesOf<qint16>(-300), 2, -300, "-300", black},
        {"unsigned short", TZ_UShort, TZShow_Plain, bytesOf<quint16>(65000), 2, 65000, "65000", black},
        {"unsigned int", TZ_UInt, TZShow_Plain, bytesOf<quint32>(4000000000u), 4, 4000000000u, "4000000000", black},
        {"code", TZ_Text, TZShow_Code, code, 8, QStringLiteral("510300"), "510300", black},
        {"code without NUL falls back to the data type", TZ_Int, TZShow_Code, QByteArray("12345678"), 8,
         0x34333231, "875770417", black},
        {"text without NUL", TZ_Text, TZShow_Name, QByteArray("12345678"), 8, QVariant(), nullptr, black},
        {"check", TZ_Int, TZShow_Check, bytesOf<qint32>(1), 4, QVariant(), nullptr, black},
        {"row number", TZ_Int, TZShow_RowNumber, bytesOf<qint32>(7), 4, 0, "0", black},
        {"int past the record", TZ_Int64, TZShow_Plain, QByteArray(), 8, QVariant(), nullptr, black},
        {"unknown data type", 99, TZShow_Plain, bytesOf<qint32>(1), 4, QVariant(), nullptr, black},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty field marks this one case. Its column is moved to byte 28, where 8 bytes would
        // end at 36, beyond the 32 of the record, so no value may come back.
        const bool pastTheRecord = c.field.isEmpty() && c.dataType == TZ_Int64;
        OneCell cell(c.dataType, c.showType, c.field, c.size);
        if (pastTheRecord)
            cell.model.setTcColumnSet({28}, {8}, {c.dataType}, {c.showType});
        EXPECT_EQ(cell.data(Qt::InitialSortOrderRole), c.raw);
        // QVariant converts between number types when comparing, so the type is checked
        // separately: 1.5f must come back as a float, not as a double.
        EXPECT_EQ(cell.data(Qt::InitialSortOrderRole).userType(), c.raw.userType());
        if (c.display)
            EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), QString::fromUtf8(c.display));
        else
            EXPECT_FALSE(cell.data(Qt::DisplayRole).isValid());
        EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QColor>(), c.colour);
        // The default background does not depend on the data type or the show type.
        EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>(), QColor(240, 153, 153));
    }
}

TEST(TZTableModel, RowsOfTheBlock)
{
    TZTableModel model;
    // With a record size of 0 the bytes cannot be divided into rows, so the table must stay empty
    // instead of dividing by zero.
    model.setTcRowByteSize(0);
    model.setByteData(QByteArray(50, 'x'));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.tcRowIsValid(0));

    model.setTcRowByteSize(100);
    QByteArray block;
    for (int row = 0; row < 10; ++row)
        block.append(QByteArray(100, char('0' + row)));
    // Half a record at the end makes 1050 bytes; it stays in the block but does not count as an
    // eleventh row.
    block.append(QByteArray(50, 'x'));
    model.setByteData(block);
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_TRUE(model.tcRowIsValid(9));
    EXPECT_FALSE(model.tcRowIsValid(10));
    EXPECT_FALSE(model.tcRowIsValid(-1));
    EXPECT_EQ(model.getByteRow(9), QByteArray(100, '9'));
    EXPECT_TRUE(model.getByteRow(10).isEmpty());

    // anything but exactly one record would shift every later record
    EXPECT_FALSE(model.setByteRow(QByteArray(99, 'a'), 3));
    EXPECT_FALSE(model.setByteRow(QByteArray(101, 'a'), 3));
    EXPECT_FALSE(model.setByteRow(QByteArray(100, 'a'), 10));
    // The three refused writes must not have touched a single byte.
    EXPECT_EQ(model.getByteData(), block);
    EXPECT_TRUE(model.setByteRow(QByteArray(100, 'a'), 3));
    EXPECT_EQ(model.getByteRow(3), QByteArray(100, 'a'));
    const QByteArray row(100, 'b');
    // The pointer form is given no length, so the buffer has to hold a full record, here 100
    // bytes.
    EXPECT_TRUE(model.setByteRow(row.constData(), 4));
    EXPECT_EQ(model.getByteRow(4), row);
    // Replacing rows keeps the size, including the 50 bytes after the last whole record.
    EXPECT_EQ(model.getByteData().size(), 1050);

    // A null pointer empties the table, even though the count says 3.
    model.setByteData(nullptr, 3);
    EXPECT_EQ(model.rowCount(), 0);
}

namespace {

// A subclass with its own background colour, as the modules tint their rows.
class TintedModel : public TZTableModel
{
public:
    using TZTableModel::TZTableModel;
    using TZTableModel::getTcModelBackgroundData;
    // Gives the same colour for every row and column, which makes it easy to find in the painted
    // picture.
    QVariant getTcModelBackgroundData(int, int) const override { return QColor(10, 200, 30); }
};

} // namespace

TEST(TZTableView, ColumnsPaintBarsAndBackgrounds)
{
    TZTableView view;
    view.resize(600, 200);
    auto* tinted = new TintedModel;
    // The model goes in before the record size, columns and bytes are set, so that all of them
    // reach this one.
    view.setTcTableModel(tinted);
    EXPECT_EQ(view.getTcTableModel(), tinted);
    view.getTcTableModel()->setTcRowByteSize(16);
    // After the alignment come offset, size, data type and show type. The check and row number
    // columns have size 0, as they show no field of the record; the float lies at byte 0 and the
    // integer at byte 4.
    view.setTcColumnSet({{"选择", 40, int(Qt::AlignCenter), 0, 0, TZ_Int, TZShow_Check},
                         {"序号", 40, int(Qt::AlignCenter), 0, 0, TZ_Int, TZShow_RowNumber},
                         {"比例", 200, int(Qt::AlignRight), 0, 4, TZ_Float, TZShow_Percent},
                         {"数量", 100, int(Qt::AlignRight), 4, 4, TZ_Int, TZShow_Background}});
    QByteArray block;
    for (float share : {45.5f, 80.0f}) {
        block.append(bytesOf(share));
        block.append(bytesOf<qint32>(int(share)));
        // Fills the record up to its 16 bytes: 4 for the float, 4 for the integer and 8 unused.
        block.append(QByteArray(8, '\0'));
    }
    view.getTcTableModel()->setByteData(block);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    const QImage picture = view.viewport()->grab().toImage();
    const QRect bar = view.visualRect(view.model()->index(0, 2));
    // The first row holds 45.5 percent, so the bar ends between the two sampled points: 40 percent
    // of the cell's width lies inside it and 50 percent beyond it.
    EXPECT_EQ(picture.pixelColor(bar.left() + int(bar.width() * 0.40), bar.top() + 1), QColor(0, 167, 179));
    EXPECT_EQ(picture.pixelColor(bar.left() + int(bar.width() * 0.50), bar.top() + 1), QColor(0, 223, 179));
    const QRect filled = view.visualRect(view.model()->index(1, 3));
    EXPECT_EQ(picture.pixelColor(filled.left() + 2, filled.top() + 1), QColor(10, 200, 30));

    // the check column toggles every row from its header and never sorts
    clickSection(view.horizontalHeader(), 0);
    EXPECT_EQ(view.getTcTableModel()->getAllRowCheck(), QList<bool>({true, true}));
    // A second click on the header clears the checks that the first one set.
    clickSection(view.horizontalHeader(), 0);
    EXPECT_EQ(view.getTcTableModel()->getAllRowCheck(), QList<bool>({false, false}));
    // The order 1 is Qt::DescendingOrder, so 80 percent moves above 45.5. The row numbers still
    // read 1 and 2, because they follow the place in the table and not the record.
    view.tableSortByColumn(2, 1);
    EXPECT_EQ(columnTexts(view.model(), 1), QStringList({"1", "2"}));
    EXPECT_EQ(columnTexts(view.model(), 2), QStringList({"80.00 %", "45.50 %"}));
}
