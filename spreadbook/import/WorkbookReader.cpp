#include "spreadbook/import/WorkbookReader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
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
    bool put(qint64 row, qint64 column, const QString& text)
    {
        if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns)
            return false;
        if (text.isEmpty())
            return true;
        m_cells.insert(qint64(row) * kMaxColumns + column, text);
        m_firstRow = std::min(m_firstRow, row);
        m_lastRow = std::max(m_lastRow, row);
        m_firstColumn = std::min(m_firstColumn, column);
        m_lastColumn = std::max(m_lastColumn, column);
        return true;
    }
    QList<QStringList> usedRange() const
    {
        QList<QStringList> rows;
        if (m_cells.isEmpty())
            return rows;
        for (qint64 row = m_firstRow; row <= m_lastRow; ++row) {
            QStringList cells;
            for (qint64 column = m_firstColumn; column <= m_lastColumn; ++column)
                cells << m_cells.value(row * kMaxColumns + column);
            rows << cells;
        }
        return rows;
    }

private:
    QHash<qint64, QString> m_cells;
    qint64 m_firstRow = kMaxRows;
    qint64 m_lastRow = -1;
    qint64 m_firstColumn = kMaxColumns;
    qint64 m_lastColumn = -1;
};

namespace {

const QString kBeyondBounds = QStringLiteral("the sheet is larger than a basket may be");

// One part of the zip, read whole; false when it is missing, too large or broken.
bool readZipPart(QuaZip& zip, const QString& name, QByteArray& data, QString& error)
{
    if (!zip.setCurrentFile(name)) {
        error = QStringLiteral("no part %1").arg(name);
        return false;
    }
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info) || info.uncompressedSize > quint64(WorkbookReader::kMaxPartBytes)) {
        error = QStringLiteral("part %1 too large").arg(name);
        return false;
    }
    QuaZipFile part(&zip);
    if (!part.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("part %1 cannot be opened (encrypted or broken)").arg(name);
        return false;
    }
    data = part.read(WorkbookReader::kMaxPartBytes + 1);
    bool broken = part.getZipError() != UNZ_OK || data.size() > WorkbookReader::kMaxPartBytes;
    part.close();   // checks the part's CRC
    broken = broken || part.getZipError() != UNZ_OK;
    if (broken) {
        error = QStringLiteral("part %1 is broken").arg(name);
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

// The target of the workbook's first sheet, as a part name of the zip.
QString firstSheetPart(const QByteArray& workbook, const QByteArray& relations)
{
    QString relationId;
    QXmlStreamReader book(workbook);
    while (!book.atEnd() && relationId.isEmpty()) {
        book.readNext();
        if (book.isStartElement() && book.name() == QLatin1String("sheet")) {
            for (const QXmlStreamAttribute& attribute : book.attributes()) {
                if (attribute.name() == QLatin1String("id"))
                    relationId = attribute.value().toString();
            }
            if (relationId.isEmpty())
                return QString();
        }
    }
    if (relationId.isEmpty())
        return QString();
    QXmlStreamReader rels(relations);
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == QLatin1String("Relationship") &&
            rels.attributes().value(QLatin1String("Id")) == relationId) {
            QString target = rels.attributes().value(QLatin1String("Target")).toString();
            if (target.startsWith(QLatin1Char('/')))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    return QString();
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
    m_rows.clear();
    m_error = reason;
    return false;
}

bool WorkbookReader::read(const QString& path)
{
    m_rows.clear();
    m_kind.clear();
    m_error.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot be opened: %1").arg(file.errorString()));
    if (file.size() > kMaxFileBytes)
        return fail(QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes));
    const QByteArray magic = file.read(8);
    file.close();
    Grid grid;
    bool read = false;
    if (magic.startsWith("PK\x03\x04")) {
        m_kind = QStringLiteral("xlsx");
        read = readXlsx(path, grid);
    } else if (magic == QByteArray::fromHex("d0cf11e0a1b11ae1")) {
        m_kind = QStringLiteral("xls");
        read = readXls(path, grid);
    } else {
        return fail(QStringLiteral("not a workbook"));
    }
    if (!read)
        return false;
    m_rows = grid.usedRange();
    return true;
}

bool WorkbookReader::readXlsx(const QString& path, Grid& grid)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return fail(QStringLiteral("broken zip"));
    QString error;
    QByteArray workbook, relations, sheet, strings;
    if (!readZipPart(zip, QStringLiteral("xl/workbook.xml"), workbook, error) ||
        !readZipPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), relations, error))
        return fail(error);
    const QString sheetPart = firstSheetPart(workbook, relations);
    if (sheetPart.isEmpty())
        return fail(QStringLiteral("the workbook names no worksheet"));
    if (!readZipPart(zip, sheetPart, sheet, error))
        return fail(error);
    QStringList shared;
    if (zip.setCurrentFile(QStringLiteral("xl/sharedStrings.xml"))) {
        if (!readZipPart(zip, QStringLiteral("xl/sharedStrings.xml"), strings, error))
            return fail(error);
        if (!readSharedStrings(strings, shared))
            return fail(QStringLiteral("broken shared strings"));
    }
    zip.close();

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
            return fail(QStringLiteral("bad cell reference %1").arg(reference));
        column = cellColumn;
        const QString type = xml.attributes().value(QLatin1String("t")).toString();
        QString value;
        QString inlineText;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("v"))
                value = xml.readElementText();
            else if (xml.name() == QLatin1String("is"))
                inlineText = runText(xml);
            else
                xml.skipCurrentElement();
        }
        bool ok = true;
        const QString text = cellText(type, value, inlineText, shared, ok);
        if (!ok)
            return fail(QStringLiteral("cell %1 names no shared string").arg(reference));
        if (!grid.put(cellRow, cellColumn, text))
            return fail(kBeyondBounds);
    }
    if (xml.hasError())
        return fail(QStringLiteral("broken worksheet: %1").arg(xml.errorString()));
    return true;
}

bool WorkbookReader::readXls(const QString& path, Grid& grid)
{
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return fail(QStringLiteral("broken or unsupported .xls"));
    }
    struct Closer
    {
        const void* handle;
        ~Closer() { freexl_close(handle); }
    } closer{handle};
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK || info == FREEXL_BIFF_OBFUSCATED)
        return fail(QStringLiteral("encrypted"));
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0 ||
        freexl_select_active_worksheet(handle, 0) != FREEXL_OK)
        return fail(QStringLiteral("the workbook has no worksheet"));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        return fail(QStringLiteral("broken worksheet"));
    if (rows > unsigned(kMaxRows) || columns > kMaxColumns)
        return fail(kBeyondBounds);
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, row, column, &cell) != FREEXL_OK)
                return fail(QStringLiteral("broken cell"));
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
    }
    return true;
}

} // namespace comb
