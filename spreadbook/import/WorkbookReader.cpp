#include "spreadbook/import/WorkbookReader.h"

#include "spreadbook/import/BasketText.h"
#include "spreadbook/import/BiffWorkbook.h"
#include "spreadbook/import/CompoundFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QXmlStreamReader>
#include <freexl.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <cmath>

namespace comb {

// The non-empty cells of a sheet by row and column (0-based), turned into the used range.
class WorkbookReader::Grid
{
public:
    // False when the cell lies beyond the bounds.
    bool put(qint64 row, qint64 column, const QString& text, bool uncomputed = false)
    {
        if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns)
            return false;
        if (text.isEmpty() && !uncomputed)
            return true;
        if (++m_count > kMaxCells)
            return false;
        m_rows[row][column] = text;
        if (uncomputed)
            m_uncomputed.insert(row * kMaxColumns + column);
        m_firstColumn = std::min(m_firstColumn, column);
        m_lastColumn = std::max(m_lastColumn, column);
        return true;
    }
    // Rows that hold something times the columns of the range.
    qint64 cells() const { return m_rows.isEmpty() ? 0 : qint64(m_rows.size()) * (m_lastColumn - m_firstColumn + 1); }
    qint64 rowCount() const { return m_rows.size(); }
    qint64 columnCount() const { return m_rows.isEmpty() ? 0 : m_lastColumn - m_firstColumn + 1; }
    void fill(Sheet& sheet) const
    {
        for (auto row = m_rows.begin(); row != m_rows.end(); ++row) {
            QStringList cells;
            for (qint64 column = m_firstColumn; column <= m_lastColumn; ++column) {
                if (m_uncomputed.contains(row.key() * kMaxColumns + column))
                    sheet.uncomputedCells.insert(qint64(sheet.rows.size()) * kMaxColumns + (column - m_firstColumn));
                cells << row.value().value(column);
            }
            sheet.rows << cells;
            sheet.rowNumbers << int(row.key() + 1);
        }
        sheet.firstColumn = m_rows.isEmpty() ? 0 : int(m_firstColumn);
    }

private:
    QMap<qint64, QMap<qint64, QString>> m_rows;
    QSet<qint64> m_uncomputed;
    qint64 m_count = 0;
    qint64 m_firstColumn = kMaxColumns;
    qint64 m_lastColumn = -1;
};

namespace {

const QString kBeyondBounds = QStringLiteral("工作表超出篮子文件的范围（最多%1个单元格，%2行、%3列）")
                                  .arg(WorkbookReader::kMaxCells)
                                  .arg(WorkbookReader::kMaxRows)
                                  .arg(WorkbookReader::kMaxColumns);

// One part of the zip, read whole; false when it is missing, too large or broken.
bool readZipPart(QuaZip& zip, const QString& name, QByteArray& data, QString& error)
{
    if (!zip.setCurrentFile(name)) {
        error = QStringLiteral("缺少部件%1").arg(name);
        return false;
    }
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info) || info.uncompressedSize > quint64(WorkbookReader::kMaxPartBytes)) {
        error = QStringLiteral("部件%1过大").arg(name);
        return false;
    }
    QuaZipFile part(&zip);
    if (!part.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("部件%1无法打开（已加密或已损坏）").arg(name);
        return false;
    }
    data = part.read(WorkbookReader::kMaxPartBytes + 1);
    bool broken = part.getZipError() != UNZ_OK || data.size() > WorkbookReader::kMaxPartBytes;
    part.close();   // checks the part's CRC
    broken = broken || part.getZipError() != UNZ_OK;
    if (broken) {
        error = QStringLiteral("部件%1已损坏").arg(name);
        return false;
    }
    return true;
}

// The text of the current element, without its phonetic runs.
QString runText(QXmlStreamReader& xml)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("t"))
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (xml.name() == QLatin1String("rPh"))
                xml.skipCurrentElement();
            else
                ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return text;
}

bool readSharedStrings(const QByteArray& data, QStringList& strings)
{
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings << runText(xml);
    }
    return !xml.hasError();
}

// The worksheets of workbook.xml in their order, with the part each is in.
struct BookSheet
{
    QString name;
    QString part;
};

struct Book
{
    QList<BookSheet> sheets;
    int activeTab = 0;
    bool recalculates = false;   // stored formula values are not to be trusted
};

Book readBook(const QByteArray& workbook, const QByteArray& relations)
{
    QHash<QString, QString> targets;
    QXmlStreamReader rels(relations);
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == QLatin1String("Relationship")) {
            QString target = rels.attributes().value(QLatin1String("Target")).toString();
            target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
            targets.insert(rels.attributes().value(QLatin1String("Id")).toString(), target);
        }
    }
    Book book;
    QXmlStreamReader xml(workbook);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("sheet")) {
            BookSheet sheet;
            sheet.name = attributes.value(QLatin1String("name")).toString();
            for (const QXmlStreamAttribute& attribute : attributes) {
                if (attribute.name() == QLatin1String("id"))
                    sheet.part = targets.value(attribute.value().toString());
            }
            book.sheets << sheet;
        } else if (xml.name() == QLatin1String("workbookView")) {
            book.activeTab = attributes.value(QLatin1String("activeTab")).toInt();
        } else if (xml.name() == QLatin1String("calcPr")) {
            const QStringRef full = attributes.value(QLatin1String("fullCalcOnLoad"));
            book.recalculates = full == QLatin1String("1") || full == QLatin1String("true");
        }
    }
    return book;
}

// "C7" -> column 2, row 6; false for no reference.
bool parseReference(const QString& reference, qint64& row, qint64& column)
{
    qint64 letters = 0;
    int i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        letters = letters * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
        if (letters > 1 << 20)
            return false;
    }
    bool number = false;
    const qint64 digits = reference.mid(i).toLongLong(&number);
    if (i == 0 || !number || digits < 1)
        return false;
    column = letters - 1;
    row = digits - 1;
    return true;
}

QString cellText(const QString& type, const QString& value, const QString& inlineText, const QStringList& shared,
                 bool& ok)
{
    ok = true;
    if (type == QLatin1String("s")) {
        bool number = false;
        const int index = value.toInt(&number);
        ok = number && index >= 0 && index < shared.size();
        return ok ? shared[index] : QString();
    }
    if (type == QLatin1String("inlineStr"))
        return inlineText;
    if (type == QLatin1String("b"))
        return value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == QLatin1String("str") || type == QLatin1String("e") || value.isEmpty())
        return value;
    bool number = false;
    const double parsed = value.toDouble(&number);
    return number ? WorkbookReader::numberText(parsed) : value;
}

} // namespace

QString WorkbookReader::numberText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == std::floor(value))
        return QString::number(value, 'f', 0);
    const int magnitude = int(std::floor(std::log10(std::fabs(value))));
    const int decimals = std::min(40, std::max(0, 14 - magnitude));
    QString text = QString::number(value, 'f', decimals);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

bool WorkbookReader::fail(const QString& reason)
{
    m_sheets.clear();
    m_error = reason;
    return false;
}

const QList<QStringList>& WorkbookReader::rows() const
{
    static const QList<QStringList> none;
    return m_activeSheet < m_sheets.size() ? m_sheets[m_activeSheet].rows : none;
}

bool WorkbookReader::addSheet(const QString& name, const Grid& grid)
{
    // the whole workbook shares one bound, so that many sheets cannot add up to a huge one
    if (grid.cells() > m_cellsLeft) {
        return fail(QStringLiteral("工作表“%1”有%2行×%3列，超出篮子文件的范围（最多%4个单元格）")
                        .arg(name)
                        .arg(grid.rowCount())
                        .arg(grid.columnCount())
                        .arg(kMaxCells));
    }
    m_cellsLeft -= grid.cells();
    Sheet sheet;
    sheet.name = name;
    grid.fill(sheet);
    m_sheets << sheet;
    return true;
}

bool WorkbookReader::read(const QString& path)
{
    m_sheets.clear();
    m_activeSheet = 0;
    m_cellsLeft = kMaxCells;
    m_kind.clear();
    m_error.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法打开：%1").arg(file.errorString()));
    if (file.size() > kMaxFileBytes)
        return fail(QStringLiteral("文件大于%1字节").arg(kMaxFileBytes));
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    file.close();
    if (bytes.size() > kMaxFileBytes)
        return fail(QStringLiteral("文件大于%1字节").arg(kMaxFileBytes));
    if (bytes.startsWith("PK\x03\x04")) {
        m_kind = QStringLiteral("xlsx");
        return readXlsx(path);
    }
    if (bytes.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))) {
        m_kind = QStringLiteral("xls");
        return readXls(bytes, path);
    }
    // text is read when it is a table: separated fields in its first line
    const QString first = BasketText::isText(bytes) ? BasketText::decode(bytes.left(4096)).section(QLatin1Char('\n'), 0, 0)
                                                    : QString();
    if (first.contains(QLatin1Char('\t')) || first.contains(QLatin1Char(','))) {
        m_kind = QStringLiteral("text");
        return readText(bytes);
    }
    return fail(QStringLiteral("不是工作簿"));
}

bool WorkbookReader::readText(const QByteArray& bytes)
{
    const QString text = BasketText::decode(bytes);
    Grid grid;
    for (const BasketText::Line& line : BasketText::split(text, BasketText::separatorOf(text))) {
        for (int column = 0; column < line.fields.size(); ++column) {
            if (!grid.put(line.number - 1, column, line.fields[column]))
                return fail(kBeyondBounds);
        }
    }
    return addSheet(QString(), grid);
}

bool WorkbookReader::readXlsx(const QString& path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return fail(QStringLiteral("文件已损坏（zip）"));
    QString error;
    QByteArray workbook, relations, strings;
    if (!readZipPart(zip, QStringLiteral("xl/workbook.xml"), workbook, error) ||
        !readZipPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), relations, error))
        return fail(error);
    const Book book = readBook(workbook, relations);
    if (book.sheets.isEmpty() || book.sheets.first().part.isEmpty())
        return fail(QStringLiteral("工作簿中没有工作表"));
    if (book.sheets.size() > kMaxSheets)
        return fail(QStringLiteral("工作表多于%1个").arg(kMaxSheets));
    QStringList shared;
    if (zip.setCurrentFile(QStringLiteral("xl/sharedStrings.xml"))) {
        if (!readZipPart(zip, QStringLiteral("xl/sharedStrings.xml"), strings, error))
            return fail(error);
        if (!readSharedStrings(strings, shared))
            return fail(QStringLiteral("共享字符串已损坏"));
    }
    for (const BookSheet& entry : book.sheets) {
        QByteArray sheet;
        if (entry.part.isEmpty() || !readZipPart(zip, entry.part, sheet, error))
            return fail(error.isEmpty() ? QStringLiteral("工作表“%1”没有部件").arg(entry.name) : error);
        Grid grid;
        QXmlStreamReader xml(sheet);
        qint64 row = -1;
        qint64 column = -1;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("row")) {
                bool number = false;
                const qint64 given = xml.attributes().value(QLatin1String("r")).toLongLong(&number);
                row = number ? given - 1 : row + 1;
                column = -1;
                continue;
            }
            if (xml.name() != QLatin1String("c"))
                continue;
            qint64 cellRow = row;
            qint64 cellColumn = column + 1;
            const QString reference = xml.attributes().value(QLatin1String("r")).toString();
            if (!reference.isEmpty() && !parseReference(reference, cellRow, cellColumn))
                return fail(QStringLiteral("单元格引用%1有误").arg(reference));
            column = cellColumn;
            const QString type = xml.attributes().value(QLatin1String("t")).toString();
            QString value;
            QString inlineText;
            bool formula = false;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("v"))
                    value = xml.readElementText();
                else if (xml.name() == QLatin1String("is"))
                    inlineText = runText(xml);
                else {
                    formula = formula || xml.name() == QLatin1String("f");
                    xml.skipCurrentElement();
                }
            }
            // a formula's value is what the writer stored; some store none, some a 0 and
            // ask for the workbook to be calculated when it is opened
            if (formula && (value.isEmpty() || book.recalculates)) {
                if (!grid.put(cellRow, cellColumn, QString(), true))
                    return fail(kBeyondBounds);
                continue;
            }
            bool ok = true;
            const QString text = cellText(type, value, inlineText, shared, ok);
            if (!ok)
                return fail(QStringLiteral("单元格%1没有对应的共享字符串").arg(reference));
            if (!grid.put(cellRow, cellColumn, text))
                return fail(kBeyondBounds);
        }
        if (xml.hasError())
            return fail(QStringLiteral("工作表已损坏：%1").arg(xml.errorString()));
        if (!addSheet(entry.name, grid))
            return false;
    }
    zip.close();
    m_activeSheet = book.activeTab >= 0 && book.activeTab < m_sheets.size() ? book.activeTab : 0;
    return true;
}

bool WorkbookReader::readXls(const QByteArray& bytes, const QString& path)
{
    // the cell library trusts the file's own lengths: only a file whose structure holds is
    // handed to it
    CompoundFile container;
    if (!container.open(bytes))
        return fail(container.error());
    BiffWorkbook biff;
    if (!biff.scan(container.workbookStream()))
        return fail(biff.error());
    // the cell library makes room for every cell a sheet declares, at open: a small file that
    // declares the whole grid would take hundreds of megabytes before a cell is read
    if (biff.declaredCells() > kMaxCells)
        return fail(QStringLiteral("工作表声明了%1个单元格，超出篮子文件的范围（最多%2个单元格）")
                        .arg(biff.declaredCells())
                        .arg(kMaxCells));
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return fail(QStringLiteral("已损坏或不支持的.xls文件"));
    }
    struct Closer
    {
        const void* handle;
        ~Closer() { freexl_close(handle); }
    } closer{handle};
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK || info == FREEXL_BIFF_OBFUSCATED)
        return fail(QStringLiteral("文件已加密"));
    unsigned int sheetCount = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK || sheetCount == 0)
        return fail(QStringLiteral("工作簿中没有工作表"));
    // the library's sheets are all sheets of the workbook or its worksheets only
    QList<int> ofLibrary = biff.worksheets();
    if (int(sheetCount) == biff.sheetCount()) {
        ofLibrary.clear();
        for (int i = 0; i < biff.sheetCount(); ++i)
            ofLibrary << i;
    }
    if (int(sheetCount) != ofLibrary.size())
        return fail(QStringLiteral("文件结构损坏（工作表个数）"));
    for (unsigned short index = 0; index < sheetCount; ++index) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, index, &name) != FREEXL_OK ||
            freexl_select_active_worksheet(handle, index) != FREEXL_OK)
            return fail(QStringLiteral("工作表已损坏"));
        const QString sheetName = QString::fromUtf8(name ? name : "");
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
            return fail(QStringLiteral("工作表已损坏"));
        if (rows > unsigned(kMaxRows) || columns > kMaxColumns)
            return fail(kBeyondBounds);
        const QHash<qint64, BiffWorkbook::Formula>& formulas = biff.formulas(ofLibrary[index]);
        Grid grid;
        // only the cells the scan found: a sheet may declare the whole grid and hold a few
        for (const qint64 at : biff.cells(ofLibrary[index])) {
            const unsigned int row = unsigned(BiffWorkbook::rowOf(at));
            const unsigned short column = static_cast<unsigned short>(BiffWorkbook::columnOf(at));
            if (row >= rows || column >= columns)
                return fail(QStringLiteral("单元格在工作表范围外"));
            const auto formula = formulas.find(at);
            if (formula != formulas.end()) {
                if (!grid.put(row, column, formula->text, !formula->computed))
                    return fail(kBeyondBounds);
                continue;
            }
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, row, column, &cell) != FREEXL_OK)
                return fail(QStringLiteral("单元格已损坏"));
            QString text;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = QString::number(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = numberText(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(cell.value.text_value ? cell.value.text_value : "");
                break;
            default:
                break;
            }
            if (!grid.put(row, column, text))
                return fail(kBeyondBounds);
        }
        if (!addSheet(sheetName, grid))
            return false;
    }
    m_activeSheet = std::max(0, int(ofLibrary.indexOf(biff.activeSheet())));
    return true;
}

} // namespace comb
