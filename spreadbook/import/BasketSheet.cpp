/*
 * Turns one sheet of a workbook into basket records plus notes on the rows refused, and words the
 * result for the user. Read chooses the sheet and hands it to ReadSheet, which finds the header
 * through BasketText and then checks code, quantity and direction of each later row in that order;
 * the first problem becomes the row's reason. Refused rows stay among the records with quantity 0,
 * so the number of records is not the number of items. ResultMessage and MessageSize then give the
 * text and size of the box.
 */
#include "spreadbook/import/BasketSheet.h"

#include "platform/win32/CodePage.h"
#include "spreadbook/import/BasketText.h"
#include <QFileInfo>
#include <cstring>

namespace comb {

namespace {

// Appended directly to a column's name such as 代码 or 数量, so the wording has to read on from one.
const QString kUncomputed = QStringLiteral("单元格是没有计算结果的公式，请用电子表格程序打开并保存后再导入");

// The header's row and the code column of the shared rule (row 0, column 0 when no row names
// codes); the quantity is the cell after the code here, as the sheet's layout has it.
bool findHeader(const QList<QStringList>& rows, int& headerRow, int& codeColumn)
{
    BasketText::Header header;
    const bool found = BasketText::findHeader(rows, &header);
    headerRow = found ? header.row : 0;
    codeColumn = found ? header.code : 0;
    return found;
}

} // namespace

// The position in the list is the code, so entries must not be reordered: 融资买入 at index 2 gives 2.
// The match is exact, and ReadSheet trims the cell beforehand.
int BasketSheet::TradeKindFromText(const QString& text)
{
    static const char* const kinds[] = {"买入",     "卖出",     "融资买入", "融券卖出", "买入开仓",
                                        "买入平仓", "卖出开仓", "卖出平仓", "备兑开仓", "备兑平仓"};
    for (int i = 0; i < int(sizeof kinds / sizeof kinds[0]); ++i) {
        if (text == QString::fromUtf8(kinds[i]))
            return i;
    }
    return -1;
}

BasketSheet::Reading BasketSheet::ReadSheet(const WorkbookReader::Sheet& sheet, const BasketText::Known& known)
{
    Reading reading;
    reading.empty = sheet.rows.isEmpty();
    int headerRow = 0;
    int codeColumn = 0;
    // The result can be ignored: without a header both values are 0, so the first row is still
    // skipped as a heading and codes come from the first column.
    findHeader(sheet.rows, headerRow, codeColumn);
    BasketDetailRecord record;
    std::memset(&record, 0, sizeof record);
    for (int i = headerRow + 1; i < sheet.rows.size(); ++i) {
        const QStringList& cells = sheet.rows[i];
        // Zero or negative for a row that ends before the code column; the loop below is then not
        // entered and the row is skipped.
        const int count = cells.size() - codeColumn;
        auto uncomputed = [&](int offset) { return sheet.uncomputed(i, codeColumn + offset); };
        // value() gives an empty string past the row's end, so short rows need no bounds check.
        auto cell = [&](int offset) { return cells.value(codeColumn + offset).trimmed(); };
        bool anything = false;
        // An uncomputed formula counts as content even if its text is empty; otherwise the row
        // would vanish without a note.
        for (int offset = 0; offset < count && !anything; ++offset)
            anything = !cell(offset).isEmpty() || uncomputed(offset);
        if (!anything)
            continue;   // nothing from the code column on (an index column only)
        QString reason;
        const QString written = cell(0);
        if (count > 0) {
            std::memset(record.code, 0, sizeof record.code);
            if (uncomputed(0))
                reason = QStringLiteral("代码") + kUncomputed;
            else if (written.isEmpty())
                reason = QStringLiteral("没有代码");
            // marketCode may set reason during this statement, so reason is tested again below: a
            // refused cell is stored as written, an accepted one as the resolved code.
            const QString code =
                reason.isEmpty() ? BasketText::resolvedCode(BasketText::marketCode(written, &reason), known) : written;
            win32::copyGbk(record.code, int(sizeof record.code), reason.isEmpty() ? code : written);
        }
        if (count > 1) {
            qint64 quantity = 0;
            // Read even if the code was refused, because the record is shared between rows and
            // must not carry the previous row's quantity when this row has a cell for it.
            const BasketText::Quantity read =
                BasketText::wholeQuantity(cell(1), BasketText::kMaxQuantity, &quantity);
            // The formula test precedes the others so that an uncomputed cell is reported as such
            // and not as an empty or malformed quantity.
            if (reason.isEmpty() && uncomputed(1))
                reason = QStringLiteral("数量") + kUncomputed;
            else if (reason.isEmpty() && read != BasketText::Quantity::Whole)
                reason = BasketText::quantityReason(read, cell(1));
            else if (reason.isEmpty() && quantity == 0)
                reason = QStringLiteral("数量为0");
            record.quantity = read == BasketText::Quantity::Whole ? quantity : 0;
        }
        record.reserved76 = -1;
        if (count > 3) {
            const QString direction = cell(3);
            // The cell at offset 2 is not read. An empty direction or a dash gives -1 without
            // complaint; other unknown text refuses the row.
            record.direction = TradeKindFromText(direction);
            if (reason.isEmpty() && uncomputed(3))
                reason = QStringLiteral("买卖方向") + kUncomputed;
            else if (reason.isEmpty() && record.direction == -1 && !direction.isEmpty() &&
                     direction != QLatin1String("-"))
                reason = QStringLiteral("买卖方向“%1”无法识别").arg(direction);
        }
        if (!reason.isEmpty()) {
            // no item comes of it; it still counts among the samples
            BasketDetailRecord left = record;
            left.quantity = 0;
            reading.records.push_back(left);
            // A row without a number of its own falls back to its index plus one. The cell text
            // and reason go in through one two-argument call, so a %3 typed in the cell is not
            // taken for a placeholder.
            reading.notes << QStringLiteral("第%1行 %2：%3").arg(sheet.rowNumbers.value(i, i + 1)).arg(written, reason);
            continue;
        }
        reading.records.push_back(record);
    }
    return reading;
}

BasketSheet::Reading BasketSheet::Read(const WorkbookReader& reader, const BasketText::Known& known)
{
    const QList<WorkbookReader::Sheet>& sheets = reader.sheets();
    // Sheet indexes by preference, the active one first: with three sheets and index 1 active, 1,
    // 0, 2. If the active index is out of range, the sheets keep their plain order.
    QList<int> order;
    if (reader.activeSheet() >= 0 && reader.activeSheet() < sheets.size())
        order << reader.activeSheet();
    for (int i = 0; i < sheets.size(); ++i) {
        if (i != reader.activeSheet())
            order << i;
    }
    int chosen = -1;
    for (int i : order) {
        int headerRow = 0;
        int codeColumn = 0;
        if (findHeader(sheets[i].rows, headerRow, codeColumn)) {
            chosen = i;
            break;
        }
    }
    // Does its work only when no sheet names a code column; testing chosen in the condition also
    // stops it at the first sheet with rows.
    for (int i = 0; chosen < 0 && i < order.size(); ++i) {
        if (!sheets[order[i]].rows.isEmpty())
            chosen = order[i];
    }
    if (chosen < 0)
        return Reading();
    Reading reading = ReadSheet(sheets[chosen], known);
    if (sheets.size() > 1)
        reading.sheet = sheets[chosen].name;
    return reading;
}

std::vector<BasketDetailRecord> BasketSheet::ParseBasketSheet(const QList<QStringList>& rows)
{
    WorkbookReader::Sheet sheet;
    sheet.rows = rows;
    for (int i = 0; i < rows.size(); ++i)
        sheet.rowNumbers << i + 1;
    // With no lookup function, resolvedCode pads by length alone: 1 becomes 000001 and 00700
    // stays. The notes are dropped here, so a refused row shows only as a record of quantity 0.
    return ReadSheet(sheet, nullptr).records;
}

QString BasketSheet::ResultMessage(const Reading& reading, bool imported)
{
    QString text;
    if (reading.notes.isEmpty()) {
        text = imported ? QStringLiteral("导入成功！") : QStringLiteral("导入失败！");
    } else {
        text = imported ? QStringLiteral("导入完成，以下行未导入：") : QStringLiteral("导入失败！以下行未导入：");
        text += QLatin1Char('\n') + BasketText::listed(reading.notes);
    }
    if (!reading.sheet.isEmpty())
        text += QStringLiteral("\n已读取工作表“%1”").arg(reading.sheet);
    return text;
}

QString BasketSheet::FailureMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("导入失败！\n%1：%2").arg(QFileInfo(path).fileName(), reason);
}

QSize BasketSheet::MessageSize(const QString& text)
{
    const int lines = text.count(QLatin1Char('\n')) + 1;
    if (lines == 1 && text.size() < 16)
        return QSize(250, 150);
    // Each line adds 22 to a base of 130: four lines give 218. At 20 lines the sum is 570 and the
    // limit of 560 takes hold.
    return QSize(460, std::min(560, 130 + 22 * lines));
}

} // namespace comb
