/*
 * Tests the way from a spreadsheet or text document to rows of cells and on to basket records.
 * Most reader tests write a file into a temporary folder with the workbook helpers, read it with
 * WorkbookReader and compare the rows joined into one string. Refusals are tested with files made
 * wrong in one respect, and the .xls ones start from a good file whose bytes are patched at
 * offsets found by recordAt. The BasketSheet and BasketText tests mostly call those functions
 * directly on tables of cell texts.
 */
#include "WorkbookFixtures.h"
#include "platform/testkit/TestSupport.h"
#include "spreadbook/import/BasketSheet.h"
#include "platform/win32/CodePage.h"
#include "spreadbook/import/BasketText.h"
#include "spreadbook/import/WorkbookReader.h"
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace comb;
using namespace combtest;

namespace {

using Rows = QList<QStringList>;

// Joining keeps empty cells visible, so a row's width is tested too: "600000|||" is a row of four
// cells, the last three empty.
std::string joined(const Rows& rows)
{
    QStringList lines;
    for (const QStringList& row : rows)
        lines << row.join('|');
    return lines.join('\n').toStdString();
}

// A write that takes only part of the bytes counts as failed.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty array; the callers notice through their checks of
// its size or of the record offsets.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// sheetXml writes only plain numbers and shared strings, so other cell types, far cells and broken
// XML are put between these by hand.
const char* const kSheetStart = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                "<sheetData>";
const char* const kSheetEnd = "</sheetData></worksheet>";

} // namespace

TEST(WorkbookReaderTest, NumbersAreWrittenWithoutExponentOrTrailingZero)
{
    // The values include some written with an exponent in the source: 6e5 has to come out like
    // 600000, and 1e15 with all its sixteen digits.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{1, "1"},       {600000, "600000"}, {1.5, "1.5"},      {0.1, "0.1"},  {-25, "-25"},
                 {1e-3, "0.001"}, {6e5, "600000"},    {1e15, "1000000000000000"}, {123.456, "123.456"}};
    for (const auto& c : cases)
        EXPECT_EQ(WorkbookReader::numberText(c.value), c.text) << c.value;
}

TEST(WorkbookReaderTest, TheUsedRangeGivesEveryRowItsWidthAndStartsAtTheFirstUsedCell)
{
    testkit::TempFolder folder;
    // the range starts at B2; row 4 is short, row 5 is empty within the range and left out
    QStringList strings;
    // Numbering starts at 2, so the five lists land on rows 2 to 6. Column A is empty throughout
    // and drops out of the range.
    const QByteArray sheet =
        workbook::sheetXml({{"", "代码", "数量", "x", "方向"},
                            {"", "#1", "#100", "#0", "买入"},
                            {"", "600000"},
                            {},
                            {"", "#000002", "#2.50", "", "卖出"}},
                           strings, 2);
    const QString path = folder.file("range.xlsx");
    ASSERT_TRUE(workbook::writeZip(path, workbook::workbookParts(sheet, strings)));
    WorkbookReader reader;
    ASSERT_TRUE(reader.read(path)) << reader.error().toStdString();
    EXPECT_EQ(reader.kind(), "xlsx");
    // The header sets a width of four, and shorter rows are filled up with empty cells. Numbers
    // lose their leading and trailing zeros: 000002 shows as 2 and 2.50 as 2.5.
    EXPECT_EQ(joined(reader.rows()), "代码|数量|x|方向\n"
                                     "1|100|0|买入\n"
                                     "600000|||\n"
                                     "2|2.5||卖出");
    ASSERT_EQ(reader.sheets().size(), 1);
    // Row numbers are those of the sheet, counted from 1, and 5 is absent because that row is
    // empty. Columns count from 0, so B is 1.
    EXPECT_EQ(reader.sheets()[0].rowNumbers, (QList<int>{2, 3, 4, 6}));
    EXPECT_EQ(reader.sheets()[0].firstColumn, 1);
}

TEST(WorkbookReaderTest, CellKindsOfTheSheetAreReadAsTheyShow)
{
    testkit::TempFolder folder;
    // One row holds an inline string, two shared strings, a formula with a stored text, a boolean
    // and a number with an exponent. The formula must give its stored result and not its
    // expression.
    const QByteArray sheet = QByteArray(kSheetStart) +
                             "<row r=\"1\">"
                             "<c r=\"A1\" t=\"inlineStr\"><is><t>内联</t></is></c>"
                             "<c r=\"B1\" t=\"s\"><v>0</v></c>"
                             "<c r=\"C1\" t=\"str\"><f>A1&amp;\"x\"</f><v>公式</v></c>"
                             "<c r=\"D1\" t=\"b\"><v>1</v></c>"
                             "<c r=\"E1\"><v>6.0E5</v></c>"
                             "<c r=\"F1\" t=\"s\"><v>1</v></c>"
                             "</row>" +
                             kSheetEnd;
    // The parts are made without strings because the string table is replaced just below.
    QMap<QString, QByteArray> parts = workbook::workbookParts(sheet, {});
    // a rich text in runs, with a phonetic guide that is not part of the text
    parts["xl/sharedStrings.xml"] =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><r><t>买</t></r><r><rPr><b/></rPr><t>入</t></r><rPh><t>mai ru</t></rPh></si>"
        "<si><t xml:space=\"preserve\"> a&amp;b </t></si></sst>";
    const QString path = folder.file("kinds.xlsx");
    ASSERT_TRUE(workbook::writeZip(path, parts));
    WorkbookReader reader;
    ASSERT_TRUE(reader.read(path)) << reader.error().toStdString();
    // The two runs are joined without the phonetic text, the boolean shows as TRUE, and the spaces
    // around "a&b" are kept.
    EXPECT_EQ(joined(reader.rows()), "内联|买入|公式|TRUE|600000| a&b ");
}

TEST(WorkbookReaderTest, TheFirstSheetOfTheWorkbookIsReadWhateverItsPartIsCalled)
{
    testkit::TempFolder folder;
    QStringList strings;
    const QByteArray sheet = workbook::sheetXml({{"代码"}, {"510300"}}, strings);
    // The workbook's relationship leads to second.xml. The sheet1.xml added next is named by no
    // relationship, so a reader that goes by the usual part name would return "other".
    QMap<QString, QByteArray> parts =
        workbook::workbookParts(sheet, strings, QStringLiteral("worksheets/second.xml"));
    parts["xl/worksheets/sheet1.xml"] = workbook::sheetXml({{"other"}}, strings);
    const QString path = folder.file("named.xlsx");
    ASSERT_TRUE(workbook::writeZip(path, parts));
    WorkbookReader reader;
    ASSERT_TRUE(reader.read(path)) << reader.error().toStdString();
    EXPECT_EQ(joined(reader.rows()), "代码\n510300");
}

TEST(WorkbookReaderTest, FilesThatCannotBeReadAreRefusedWithAReason)
{
    testkit::TempFolder folder;
    const QString good = folder.file("good.xlsx");
    ASSERT_TRUE(workbook::writeXlsx(good, {{"代码", "数量"}, {"600000", "#100"}}));
    const QByteArray whole = readAll(good);
    // The truncated case takes half of these bytes, so the file must have a real length.
    ASSERT_GT(whole.size(), 200);

    QStringList strings;
    // workbookParts takes strings by reference, so it sees what the inner sheetXml call has just
    // added.
    QMap<QString, QByteArray> noWorkbook = workbook::workbookParts(workbook::sheetXml({{"a"}}, strings), strings);
    noWorkbook.remove("xl/workbook.xml");
    // The cell asks for string 7 of an empty table.
    QMap<QString, QByteArray> badString = workbook::workbookParts(
        QByteArray(kSheetStart) + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>" + kSheetEnd, {});
    // Row 70,000 lies past 65,536, the last row of the format.
    QMap<QString, QByteArray> farRow = workbook::workbookParts(
        QByteArray(kSheetStart) + "<row r=\"70000\"><c r=\"A70000\"><v>1</v></c></row>" + kSheetEnd, {});
    // The XML stops inside the cell, with its row and sheet still open.
    QMap<QString, QByteArray> brokenXml =
        workbook::workbookParts(QByteArray(kSheetStart) + "<row r=\"1\"><c r=\"A1\"><v>1</v>", {});
    // The right signature comes first, so the file is recognised as a compound file and has to
    // fail on what follows.
    QByteArray compoundGarbage = QByteArray::fromHex("d0cf11e0a1b11ae1");
    compoundGarbage += QByteArray(600, '\x5a');

    const struct
    {
        const char* name;
        QByteArray bytes;                  // written as they are, unless parts are given
        QMap<QString, QByteArray> parts;
    } cases[] = {
        {"garbage.xlsx", "this is no workbook at all", {}},
        {"empty.xlsx", "", {}},
        {"truncated.xlsx", whole.left(whole.size() / 2), {}},
        {"no-workbook.xlsx", {}, noWorkbook},
        {"bad-string.xlsx", {}, badString},
        {"far-row.xlsx", {}, farRow},
        {"broken-xml.xlsx", {}, brokenXml},
        {"garbage.xls", compoundGarbage, {}},
        {"missing.xlsx", {}, {}},
    };
    // Given parts are zipped and given bytes are written as they are. Nothing is written for
    // missing.xlsx, so its path leads nowhere, while empty.xlsx exists with no content.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.file(c.name);
        if (!c.parts.isEmpty())
            ASSERT_TRUE(workbook::writeZip(path, c.parts));
        else if (QByteArray(c.name) != "missing.xlsx") {
            ASSERT_TRUE(writeFile(path, c.bytes));
        }
        WorkbookReader reader;
        // A refusal has three signs that callers can count on: false, a reason, and no rows.
        EXPECT_FALSE(reader.read(path));
        EXPECT_FALSE(reader.error().isEmpty());
        EXPECT_TRUE(reader.rows().isEmpty());
    }
}

TEST(WorkbookReaderTest, AFileLargerThanABasketMayBeIsNotRead)
{
    testkit::TempFolder folder;
    const QString path = folder.file("large.xlsx");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file begins like a zip, so its size and not its kind is the reason to refuse it.
    file.write("PK\x03\x04");
    // One byte over the bound is the smallest size that must be refused. Resizing reaches it
    // without writing that much data.
    ASSERT_TRUE(file.resize(WorkbookReader::kMaxFileBytes + 1));
    file.close();
    WorkbookReader reader;
    EXPECT_FALSE(reader.read(path));
    EXPECT_TRUE(reader.error().contains("文件大于")) << reader.error().toStdString();
}

TEST(BasketSheetTest, DirectionTextsAndCodesAreReadAsTheSheetMeansThem)
{
    // The numbers are those that a record's direction carries. Text outside the list gives -1, as
    // do "-", an empty cell and the English word.
    const struct
    {
        const char* text;
        int kind;
    } kinds[] = {{"-", -1},      {"买入", 0},     {"卖出", 1},     {"融资买入", 2}, {"融券卖出", 3}, {"买入开仓", 4},
                 {"买入平仓", 5}, {"卖出开仓", 6}, {"卖出平仓", 7}, {"备兑开仓", 8}, {"备兑平仓", 9}, {"", -1},
                 {"buy", -1}};
    for (const auto& c : kinds)
        EXPECT_EQ(BasketSheet::TradeKindFromText(QString::fromUtf8(c.text)), c.kind) << c.text;
}

// One rule for the codes of both basket imports: a code as written when it exists, a number
// that lost its zeros padded only to the code that exists, a market suffix that must agree.
TEST(BasketTextTest, ACodeIsTakenAsWrittenAndPaddedOnlyToACodeThatExists)
{
    // The known list plays the part of the existing codes. "700" becomes "00700" when that code
    // exists, but "000700" when none does. "00700" stays as it is if known and gains a zero only
    // if "000700" is the one that exists. Zero, signed and decimal numbers come back unchanged.
    const struct
    {
        const char* cell;
        QStringList known;
        const char* code;
    } codes[] = {
        {"1", {"000001"}, "000001"},
        {"12", {}, "000012"},           // no code has fewer than five digits
        {"99999", {}, "99999"},
        {"00700", {"00700"}, "00700"},  // a Hong Kong code is no Shenzhen code that lost a zero
        {"00700", {"000700"}, "000700"},
        {"700", {"00700"}, "00700"},
        {"700", {}, "000700"},
        {"100000", {}, "100000"},
        {"600000", {"600000"}, "600000"},
        {"AB12C3", {}, "AB12C3"},
        {"0", {}, "0"},
        {"-5", {}, "-5"},
        {"1.5", {}, "1.5"},
        {"", {}, ""},
    };
    for (const auto& c : codes) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(BasketText::resolvedCode(c.cell, [&](const QString& code) { return c.known.contains(code); }),
                  c.code);
    }
    // Spaces around a code are dropped and a market suffix is taken off, in either case of
    // letters. A suffix that disagrees with the code still gives the code, together with a reason.
    // The last cell has 24 characters, one over the limit, and comes back whole.
    const struct
    {
        const char* cell;
        const char* code;
        const char* reason;
    } written[] = {
        {" 600000 ", "600000", ""},
        {"600000.SH", "600000", ""},
        {"600000.ss", "600000", ""},
        {"000001.SZ", "000001", ""},
        {"00700.HK", "00700", ""},
        {"600000.SZ", "600000", "代码与市场后缀不符"},
        {"000001.SH", "000001", "代码与市场后缀不符"},
        {"123456789012345678901234", "123456789012345678901234", "代码超过23个字符"},
    };
    for (const auto& c : written) {
        SCOPED_TRACE(c.cell);
        QString reason;
        EXPECT_EQ(BasketText::marketCode(QString::fromUtf8(c.cell), &reason), QString::fromUtf8(c.code));
        EXPECT_EQ(reason, QString::fromUtf8(c.reason));
    }
}

TEST(BasketSheetTest, TheHeaderIsSkippedAndEveryDataRowBecomesARecord)
{
    // The first data row shows a code padded to six digits. The second has a quantity that is no
    // number, which gives 0, and an empty direction, which gives -1.
    const std::vector<BasketDetailRecord> records = BasketSheet::ParseBasketSheet(
        {{"代码", "数量", "金额", "方向"}, {"1", "200", "9", "卖出"}, {"600000", "x", "", ""}, {"", "", "", ""}});
    // the empty row gives nothing
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].code, "000001");
    // The unary plus hands the check a plain value instead of a reference to the record's member.
    EXPECT_EQ(+records[0].quantity, 200);
    EXPECT_EQ(+records[0].direction, 1);
    EXPECT_EQ(+records[0].reserved76, -1);
    EXPECT_STREQ(records[1].code, "600000");
    EXPECT_EQ(+records[1].quantity, 0);
    EXPECT_EQ(+records[1].direction, -1);
    // a sheet of two columns carries no direction: the record's zero stays, a buy
    const std::vector<BasketDetailRecord> two = BasketSheet::ParseBasketSheet({{"代码", "数量"}, {"600000", "100"}});
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(+two[0].direction, 0);
    // A header without data rows gives no record at all.
    EXPECT_TRUE(BasketSheet::ParseBasketSheet({{"代码", "数量"}}).empty());
}

TEST(BasketSheetTest, TheSampleWorkbookOfTheProgramFolderReads)
{
    WorkbookReader reader;
    // This is the sample in the source folder, not one the test writes, so a change to its rows
    // has to be matched in the numbers below.
    ASSERT_TRUE(reader.read(testkit::sourceDir() + QStringLiteral("/resources/Data/篮子导入示例.xlsx")))
        << reader.error().toStdString();
    const std::vector<BasketDetailRecord> records = BasketSheet::ParseBasketSheet(reader.rows());
    ASSERT_EQ(records.size(), 4u);
    EXPECT_STREQ(records[0].code, "000001");
    EXPECT_EQ(+records[0].quantity, 500);
    EXPECT_STREQ(records[1].code, "600000");
}

TEST(WorkbookReaderTest, AnXlsWorkbookGivesTheSameRowsAsAnXlsx)
{
    testkit::TempFolder folder;
    // Codes appear both as numbers and as text, and one row is short, so both formats have to
    // convert and fill up alike.
    const QList<QStringList> rows = {{"证券代码", "数量", "金额", "方向"},
                                     {"#1", "#200", "#0", "买入"},
                                     {"600000", "#300"},
                                     {"#600036", "#2.5", "", "卖出"}};
    const QString xls = folder.file("basket.xls");
    const QString xlsx = folder.file("basket.xlsx");
    ASSERT_TRUE(workbook::writeXls(xls, rows));
    ASSERT_TRUE(workbook::writeXlsx(xlsx, rows));
    WorkbookReader fromXls;
    ASSERT_TRUE(fromXls.read(xls)) << fromXls.error().toStdString();
    EXPECT_EQ(fromXls.kind(), "xls");
    WorkbookReader fromXlsx;
    ASSERT_TRUE(fromXlsx.read(xlsx)) << fromXlsx.error().toStdString();
    EXPECT_EQ(joined(fromXls.rows()), "证券代码|数量|金额|方向\n"
                                      "1|200|0|买入\n"
                                      "600000|300||\n"
                                      "600036|2.5||卖出");
    // The text above pins the .xls rows; this check ties the .xlsx rows to the same result.
    EXPECT_EQ(joined(fromXls.rows()), joined(fromXlsx.rows()));
}

TEST(WorkbookReaderTest, OnlyRowsThatHoldSomethingAreBuiltAndASheetPastTheCellBoundIsRefused)
{
    testkit::TempFolder folder;
    // two cells at the corners of the format: two rows of 256 cells, not 65,536 of them
    const QString corners = folder.file("corners.xlsx");
    // IV is column 256, so the two cells span the whole width. Each of the two rows is built 256
    // cells wide, and the 65,534 between them are left out.
    ASSERT_TRUE(workbook::writeZip(corners, workbook::workbookParts(QByteArray(kSheetStart) +
                                                                         "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                                                         "<row r=\"65536\"><c r=\"IV65536\"><v>2</v></c></row>" +
                                                                         kSheetEnd,
                                                                     {})));
    WorkbookReader reader;
    ASSERT_TRUE(reader.read(corners)) << reader.error().toStdString();
    ASSERT_EQ(reader.rows().size(), 2);
    EXPECT_EQ(reader.rows()[0].size(), 256);
    EXPECT_EQ(reader.sheets()[0].rowNumbers, (QList<int>{1, 65536}));

    // rows that hold something times their columns beyond the bound: refused, saying so
    QByteArray wide = kSheetStart;
    // The bound divided by the width gives the rows that just fit, and one more goes past it:
    // 262,144 / 256 + 1 = 1025 rows, or 262,400 cells.
    const int rows = int(WorkbookReader::kMaxCells / 256) + 1;
    // Only the first and last cell of each row are written, because the bound counts the full
    // width of a row that holds something.
    for (int row = 1; row <= rows; ++row)
        wide += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>1</v></c><c r=\"IV%1\"><v>1</v></c></row>").arg(row).toUtf8();
    wide += kSheetEnd;
    const QString large = folder.file("wide.xlsx");
    ASSERT_TRUE(workbook::writeZip(large, workbook::workbookParts(wide, {})));
    // The same reader has just read a good file, so the empty list checked next also shows that a
    // refusal drops the earlier sheets.
    EXPECT_FALSE(reader.read(large));
    EXPECT_TRUE(reader.sheets().isEmpty());
    EXPECT_EQ(reader.error(), QStringLiteral("工作表“Sheet1”有%1行×256列，超出篮子文件的范围（最多%2个单元格）")
                                  .arg(rows)
                                  .arg(WorkbookReader::kMaxCells));
}

namespace {

// The offset in the file of the nth record of a type in the workbook stream that writeXls
// writes right after its header, allocation table and directory sectors.
int recordAt(const QByteArray& file, quint16 type, int nth = 0)
{
    // The records start at byte 1536. The result is the offset of a record's four-byte header, so
    // its data begins 4 bytes later.
    for (int at = 3 * 512; at + 4 <= file.size();) {
        const quint16 found = qFromLittleEndian<quint16>(file.constData() + at);
        const quint16 size = qFromLittleEndian<quint16>(file.constData() + at + 2);
        // The countdown runs only when the type matches, because && stops before it otherwise.
        // With nth = 0 the first match is returned.
        if (found == type && nth-- == 0)
            return at;
        // A header of zeros is the padding behind the last record.
        if (found == 0 && size == 0)
            break;
        at += 4 + size;
    }
    return -1;
}

} // namespace

TEST(WorkbookReaderTest, AnXlsWhoseStructureDoesNotHoldNeverReachesTheCellLibrary)
{
    testkit::TempFolder folder;
    const QString good = folder.file("good.xls");
    ASSERT_TRUE(workbook::writeXls(good, {{"证券代码", "数量"}, {"600000", "#100"}, {"000001", "#200"}}));
    const QByteArray bytes = readAll(good);
    const int boundSheet = recordAt(bytes, 0x0085);
    const int sst = recordAt(bytes, 0x00FC);
    const int dimensions = recordAt(bytes, 0x0200);
    ASSERT_GT(boundSheet, 0);
    ASSERT_GT(sst, 0);
    ASSERT_GT(dimensions, 0);
    // Several offsets follow from the file's layout. Byte 30 is the sector size in the header. The
    // table starts at 512, so its entry 3 is at 512 + 12; set to 2, it makes the chain run 2, 3, 2
    // without end. The directory starts at 1024 and the stream's entry 128 bytes later, with its
    // size at byte 120 and its name at byte 0.
    const struct
    {
        const char* name;
        // Offsets inside a record add 4 for its header. In the sheet record the name's length is
        // at 6, and 200 replaces the true 6. In the string table the first string's length is at
        // 8. In the dimensions the row end is at 4; set to 1, it leaves the cells of the second
        // and third row outside.
        int at;            // where the bytes are put
        // The lengths are given explicitly because several patches contain zero bytes, at which a
        // plain literal would end.
        QByteArray put;
        const char* reason;
    } cases[] = {
        {"sector-size.xls", 30, QByteArray("\x14\x00", 2), "扇区大小"},
        {"fat-loop.xls", 512 + 4 * 3, QByteArray("\x02\x00\x00\x00", 4), "工作簿流"},
        {"stream-size.xls", 1024 + 128 + 120, QByteArray("\xff\xff\xff\x7f", 4), "工作簿流大小"},
        {"no-stream.xls", 1024 + 128, QByteArray("X\0o\0r\0k\0", 8), "没有工作簿流"},
        // a sheet name, a shared string and a record longer than what holds them
        {"sheet-name.xls", boundSheet + 4 + 6, QByteArray("\xc8", 1), "工作表名"},
        {"shared-string.xls", sst + 4 + 8, QByteArray("\xff\x7f", 2), "共享字符串"},
        {"record-length.xls", sst + 2, QByteArray("\xff\x7f", 2), "记录超出文件"},
        // cells beyond the sheet's own dimensions
        {"dimensions.xls", dimensions + 4 + 4, QByteArray("\x01\x00\x00\x00", 4), "单元格在工作表范围外"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray crafted = bytes;
        // As many bytes are replaced as are put in, so the rest of the file keeps its offsets and
        // only one thing is wrong.
        crafted.replace(c.at, c.put.size(), c.put);
        const QString path = folder.file(c.name);
        ASSERT_TRUE(writeFile(path, crafted));
        WorkbookReader reader;
        EXPECT_FALSE(reader.read(path));
        EXPECT_EQ(reader.error(), QStringLiteral("文件结构损坏（%1）").arg(QString::fromUtf8(c.reason)));
    }
    // The unpatched file still reads, so each refusal above comes from its patch.
    WorkbookReader reader;
    ASSERT_TRUE(reader.read(good)) << reader.error().toStdString();
    EXPECT_EQ(joined(reader.rows()), "证券代码|数量\n600000|100\n000001|200");
}

TEST(BasketTextTest, DocumentsAreDecodedAndSplitAsSpreadsheetsWriteThem)
{
    const QString text = QStringLiteral("证券代码,数量");
    // The same text is written in four encodings, and a mark at the start must not show up in the
    // decoded text. utf16() gives units in the machine's byte order, so the last entry counts on a
    // little-endian machine.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } encodings[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text.toUtf8()},
        {"GBK", win32::toGbk(text)},
        {"UTF-16LE with its mark",
         QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)},
    };
    for (const auto& c : encodings) {
        EXPECT_EQ(BasketText::decode(c.bytes), text) << c.name;
        EXPECT_TRUE(BasketText::isText(c.bytes)) << c.name;
    }
    // A zip's signature followed by zero bytes must not pass as text.
    EXPECT_FALSE(BasketText::isText(QByteArray("PK\x03\x04\0\0", 6)));

    // a quoted field holds the separator, a doubled quote and a line end; CR alone ends a line
    const QList<BasketText::Line> lines =
        BasketText::split(QStringLiteral("a,b\r\n\"1,000\",\"say \"\"hi\"\"\nthere\"\r\r\n,,\rx"), QLatin1Char(','));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].number, 1);
    EXPECT_EQ(lines[0].fields, (QStringList{"a", "b"}));
    EXPECT_EQ(lines[1].number, 2);
    EXPECT_EQ(lines[1].fields, (QStringList{"1,000", "say \"hi\"\nthere"}));
    EXPECT_EQ(lines[2].number, 5);
    EXPECT_EQ(lines[2].fields, (QStringList{"", "", ""}));
    EXPECT_EQ(lines[3].number, 6);
    EXPECT_EQ(lines[3].fields, QStringList{"x"});
    // In both texts the first line decides, although the second uses the other separator.
    EXPECT_EQ(BasketText::separatorOf(QStringLiteral("a\tb\nc,d")), QLatin1Char('\t'));
    EXPECT_EQ(BasketText::separatorOf(QStringLiteral("a,b\nc\td")), QLatin1Char(','));

    // Commas are accepted only as proper grouping: "1,000" is a number and "1,00" is not. Decimals
    // are fine when they are all zero, and "-0" counts as 0. The last value is one above the limit
    // passed below.
    const struct
    {
        const char* cell;
        BasketText::Quantity kind;
        qint64 value;
    } quantities[] = {
        {" 1,000 ", BasketText::Quantity::Whole, 1000}, {"100.00", BasketText::Quantity::Whole, 100},
        {"+5", BasketText::Quantity::Whole, 5},         {"-0", BasketText::Quantity::Whole, 0},
        {"1,00", BasketText::Quantity::NotNumber, 0},   {"1e3", BasketText::Quantity::NotNumber, 0},
        {"", BasketText::Quantity::Empty, 0},           {"0.5", BasketText::Quantity::NotWhole, 0},
        {"-1", BasketText::Quantity::Negative, 0},      {"2147483648", BasketText::Quantity::TooLarge, 0},
    };
    for (const auto& c : quantities) {
        qint64 value = -1;
        EXPECT_EQ(BasketText::wholeQuantity(QString::fromUtf8(c.cell), 2147483647, &value), c.kind) << c.cell;
        // The value is compared only for whole numbers; the zeros in the other rows are just
        // fillers.
        if (c.kind == BasketText::Quantity::Whole) {
            EXPECT_EQ(value, c.value) << c.cell;
        }
    }
}

namespace {

// The peak resident memory of the process so far, in kB (0 where the system does not say).
qint64 peakResidentKb()
{
    // Without this file both readings are 0, so the memory check that uses them passes with a
    // difference of 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmHWM:   5120 kB" gives 5120: the label is cut off, the blanks trimmed
        // and the first word taken.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace

// A small .xls whose sheet declares the whole grid (65,536 rows of 256 columns) is refused
// before the cell library makes room for every declared cell, with its reason; one that
// declares a little more than it holds reads its few cells.
TEST(WorkbookReaderTest, AnXlsThatDeclaresTheWholeGridIsRefusedBeforeTheCellLibraryTakesIt)
{
    testkit::TempFolder folder;
    const QString small = folder.file("small.xls");
    ASSERT_TRUE(workbook::writeXls(small, {{"证券代码", "数量"}, {"600000", "#100"}, {"000001", "#200"}}));
    const QByteArray bytes = readAll(small);
    const int dimensions = recordAt(bytes, 0x0200);
    ASSERT_GT(dimensions, 0);
    // The first two cases lie beyond 262,144 cells: 65,536 * 256 is 16,777,216 and 1025 * 256 is
    // 262,400. The last declares 10,000 cells, more than the six it holds, and must still read.
    const struct
    {
        const char* name;
        quint32 rows;
        quint16 columns;
        bool read;
    } cases[] = {
        {"whole-grid.xls", 65536, 256, false},
        {"past-the-bound.xls", 1025, 256, false},
        {"some-room.xls", 1000, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray patched = bytes;
        // The whole range is rewritten: its starts stay 0, the row end goes to byte 4 and the
        // column end to byte 10.
        QByteArray range(14, '\0');
        qToLittleEndian<quint32>(c.rows, range.data() + 4);
        qToLittleEndian<quint16>(c.columns, range.data() + 10);
        patched.replace(dimensions + 4, range.size(), range);
        const QString path = folder.file(c.name);
        ASSERT_TRUE(writeFile(path, patched));
        // The file itself stays small, so a jump in memory could come only from the declared size.
        ASSERT_LT(patched.size(), 16 * 1024);

        // The peak never falls, so it has to be taken before the reader starts; the difference is
        // what this read added to it.
        const qint64 before = peakResidentKb();
        WorkbookReader reader;
        EXPECT_EQ(reader.read(path), c.read) << reader.error().toStdString();
        EXPECT_LT(peakResidentKb() - before, 32 * 1024) << "kB more at the peak";
        if (c.read) {
            EXPECT_EQ(joined(reader.rows()), "证券代码|数量\n600000|100\n000001|200");
        } else {
            // The product is taken in 64 bits before it goes into the message.
            EXPECT_EQ(reader.error(), QStringLiteral("工作表声明了%1个单元格，超出篮子文件的范围（最多262144个单元格）")
                                          .arg(qint64(c.rows) * c.columns));
        }
    }
}
