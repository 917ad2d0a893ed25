/*
 * Turns lists of text cells into spreadsheet files of two formats. For .xlsx, the sheet XML is
 * made first, then joined with the fixed package parts and zipped. For .xls, cell records are
 * collected first, then placed behind the workbook globals in one stream, which is wrapped in a
 * compound file of 512-byte sectors. In both, writing the cells fills the list of shared strings,
 * so the string table can only be built after them.
 */
#include "WorkbookFixtures.h"

#include <QFile>
#include <QtEndian>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace combtest::workbook {

namespace {

// Letters count from 1 with no zero digit, hence the n - 1 in both places. Column 0 gives "A" and
// 25 gives "Z"; column 27 starts with n = 28, yields "B", goes on with n = 1 and yields "A", so
// the name is "AB".
QString columnName(int column)
{
    QString name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar('A' + (n - 1) % 26));
    return name;
}

// Markup characters in a cell would otherwise break the string table's XML.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

// Parts are stored in key order, as the map holds them. A failure part way returns at once and can
// leave an incomplete file at the path.
bool writeZip(const QString& path, const QMap<QString, QByteArray>& parts)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (auto part = parts.begin(); part != parts.end(); ++part) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(part.key())))
            return false;
        file.write(part.value());
        file.close();
        // Closing the entry finishes its compressed data, so the error is asked for only
        // afterwards.
        if (file.getZipError() != UNZ_OK)
            return false;
    }
    // The zip's directory is written on closing, which is why the result is taken after it.
    zip.close();
    return zip.getZipError() == UNZ_OK;
}

// An empty list still gives a row element and uses up a row number. The strings list may already
// hold entries: new ones are added behind them, so several sheets can share one table.
QByteArray sheetXml(const QList<QStringList>& rows, QStringList& strings, int firstRow)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                 "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                 "<sheetData>");
    for (int r = 0; r < rows.size(); ++r) {
        const int rowNumber = firstRow + r;
        xml += QStringLiteral("<row r=\"%1\">").arg(rowNumber);
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString& cell = rows[r][c];
            if (cell.isEmpty())
                continue;
            const QString reference = columnName(c) + QString::number(rowNumber);
            if (cell.startsWith('#')) {
                // The text behind the mark goes in unchanged, so "#2.50" is stored as 2.50.
                // Passing both arguments in one call keeps a percent sign in the cell from being
                // taken for a placeholder.
                xml += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(reference, cell.mid(1));
                continue;
            }
            // A repeated text reuses its first index: "a", "b", "a" are stored as 0, 1, 0.
            int index = strings.indexOf(cell);
            if (index < 0) {
                strings << cell;
                index = strings.size() - 1;
            }
            xml += QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(reference).arg(index);
        }
        xml += QStringLiteral("</row>");
    }
    xml += QStringLiteral("</sheetData></worksheet>");
    return xml.toUtf8();
}

QByteArray sharedStringsXml(const QStringList& strings)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                 "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                 "count=\"%1\" uniqueCount=\"%1\">")
                      .arg(strings.size());
    for (const QString& text : strings)
        xml += QStringLiteral("<si><t>%1</t></si>").arg(escaped(text));
    xml += QStringLiteral("</sst>");
    return xml.toUtf8();
}

// partName is relative to xl/ and serves twice, as the relationship's target and as the part's
// key, so the two cannot drift apart. The workbook names its sheet by rId1, which must stay the id
// of the worksheet relationship.
QMap<QString, QByteArray> workbookParts(const QByteArray& sheet, const QStringList& strings, const QString& partName)
{
    QMap<QString, QByteArray> parts;
    parts["[Content_Types].xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "</Types>";
    parts["_rels/.rels"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                           "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    parts["xl/workbook.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    parts["xl/_rels/workbook.xml.rels"] =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                       "relationships/worksheet\" Target=\"%1\"/>"
                       "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                       "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>")
            .arg(partName)
            .toUtf8();
    parts["xl/" + partName] = sheet;
    parts["xl/sharedStrings.xml"] = sharedStringsXml(strings);
    return parts;
}

bool writeXlsx(const QString& path, const QList<QStringList>& rows)
{
    QStringList strings;
    // This call fills strings, so it has to come before the parts are put together.
    const QByteArray sheet = sheetXml(rows, strings);
    return writeZip(path, workbookParts(sheet, strings));
}

namespace {

void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// A record is a four-byte header, type then data length, followed by the data. The length has 16
// bits and nothing here splits long data, so callers must keep it short.
void record(QByteArray& out, quint16 type, const QByteArray& data)
{
    put16(out, type);
    put16(out, quint16(data.size()));
    out += data;
}

// The kind tells what the record opens: 0x0005 is passed for the workbook globals and 0x0010 for
// the sheet. The result is 16 bytes long.
QByteArray bof(quint16 kind)
{
    QByteArray data;
    put16(data, 0x0600);   // BIFF8
    put16(data, kind);
    put16(data, 0x0DBB);
    put16(data, 0x07CC);
    put32(data, 0);
    put32(data, 6);
    return data;
}

// Builds one 128-byte entry of the compound file's directory. Type 0 is an unused slot, of which
// only the three links to other entries are set, to none. A name may have at most 31 characters,
// because its length field follows at byte 64.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray entry(128, '\0');
    if (type == 0) {
        for (int at : {68, 72, 76})
            qToLittleEndian<quint32>(0xFFFFFFFF, entry.data() + at);
        return entry;
    }
    for (int i = 0; i < name.size(); ++i)
        qToLittleEndian<quint16>(name[i].unicode(), entry.data() + 2 * i);
    // The length is in bytes and includes the closing zero: "Workbook" gives (8 + 1) * 2 = 18.
    qToLittleEndian<quint16>(quint16((name.size() + 1) * 2), entry.data() + 64);
    entry[66] = char(type);
    entry[67] = 1;   // black
    qToLittleEndian<quint32>(0xFFFFFFFF, entry.data() + 68);
    qToLittleEndian<quint32>(0xFFFFFFFF, entry.data() + 72);
    qToLittleEndian<quint32>(child, entry.data() + 76);
    qToLittleEndian<quint32>(start, entry.data() + 116);
    qToLittleEndian<quint32>(size, entry.data() + 120);
    return entry;
}

} // namespace

// Gives false when the stream is too long for a single allocation table or the file cannot be
// opened or fully written. Offsets and sector numbers are worked out from sizes, so adding a
// record or moving a part means adjusting those sums.
bool writeXls(const QString& path, const QList<QStringList>& rows)
{
    QStringList strings;
    QByteArray cells;
    int columns = 0;
    for (int r = 0; r < rows.size(); ++r) {
        // Empty cells at the end of a row count towards the width, although no record is written
        // for them.
        columns = std::max(columns, int(rows[r].size()));
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString& cell = rows[r][c];
            if (cell.isEmpty())
                continue;
            QByteArray data;
            put16(data, quint16(r));
            put16(data, quint16(c));
            put16(data, 0);
            if (cell.startsWith('#')) {
                const double value = cell.mid(1).toDouble();
                char bytes[8];
                qToLittleEndian(value, bytes);
                data.append(bytes, 8);
                record(cells, 0x0203, data);   // NUMBER
                continue;
            }
            if (cell.startsWith('=')) {
                char bytes[8] = {3, 0, 0, 0, 0, 0, '\xff', '\xff'};   // an empty result
                // "=12" overwrites all eight bytes with the double 12; a lone "=" keeps the marker
                // above.
                if (cell.size() > 1)
                    qToLittleEndian(cell.mid(1).toDouble(), bytes);
                data.append(bytes, 8);
                put16(data, 0);   // options
                put32(data, 0);
                // Three is the expression's length in bytes: one for the token and two for its
                // value. The expression is the same for every formula cell, so a reader that shows
                // n has used the stored result and not calculated.
                put16(data, 3);   // the expression: the integer 1
                data += char(0x1E);
                put16(data, 1);
                record(cells, 0x0006, data);   // FORMULA
                continue;
            }
            int index = strings.indexOf(cell);
            if (index < 0) {
                strings << cell;
                index = strings.size() - 1;
            }
            put32(data, quint32(index));
            record(cells, 0x00FD, data);   // LABELSST
        }
    }
    // Each string is a character count, a flag byte and two bytes per UTF-16 unit, so "代码" takes 2
    // + 1 + 4 = 7 bytes.
    QByteArray sst;
    put32(sst, quint32(strings.size()));
    put32(sst, quint32(strings.size()));
    for (const QString& text : strings) {
        put16(sst, quint16(text.size()));
        sst += char(1);   // UTF-16
        for (QChar ch : text)
            put16(sst, ch.unicode());
    }
    QByteArray sheetName = "Sheet1";
    QByteArray globals;
    record(globals, 0x0809, bof(0x0005));
    QByteArray codePage;
    put16(codePage, 0x04B0);
    record(globals, 0x0042, codePage);
    // The sheet's offset is stored in a record that lies before the sheet, so the sizes of what
    // follows are added up in advance. Without any strings that is 26 bytes so far, 18 for this
    // record, 12 for the string table and 4 for the closing record: the sheet starts at 60.
    const int boundSheetSize = 4 + 4 + 2 + 2 + sheetName.size();
    const int sstSize = 4 + sst.size();
    const quint32 sheetAt = quint32(globals.size() + boundSheetSize + sstSize + 4);
    QByteArray boundSheet;
    put32(boundSheet, sheetAt);
    put16(boundSheet, 0);
    boundSheet += char(sheetName.size());
    boundSheet += char(0);
    boundSheet += sheetName;
    record(globals, 0x0085, boundSheet);
    record(globals, 0x00FC, sst);
    record(globals, 0x000A, {});
    // The globals end here, at exactly the offset stored as sheetAt.
    QByteArray stream = globals;
    record(stream, 0x0809, bof(0x0010));
    QByteArray dimensions;
    put32(dimensions, 0);
    // The row and column ends are one past the last used, so three rows are declared as 0 to 3.
    put32(dimensions, quint32(rows.size()));
    put16(dimensions, 0);
    put16(dimensions, quint16(columns));
    put16(dimensions, 0);
    record(stream, 0x0200, dimensions);
    stream += cells;
    record(stream, 0x000A, {});
    // at least the mini-stream cutoff, so that the stream lives in ordinary sectors
    const int sectors = std::max(8, int((stream.size() + 511) / 512));
    // The padding counts as part of the stream: 300 bytes become 8 sectors, and the directory
    // records a size of 4096. Readers meet zeros after the last record.
    stream.append(QByteArray(sectors * 512 - stream.size(), '\0'));

    QByteArray header(512, '\0');
    const QByteArray magic = QByteArray::fromHex("d0cf11e0a1b11ae1");
    std::copy(magic.begin(), magic.end(), header.begin());
    qToLittleEndian<quint16>(0x003E, header.data() + 24);
    qToLittleEndian<quint16>(0x0003, header.data() + 26);
    qToLittleEndian<quint16>(0xFFFE, header.data() + 28);
    // Sector sizes are given as powers of two: 9 means 512 bytes, and 6 means 64 for the mini
    // sectors.
    qToLittleEndian<quint16>(9, header.data() + 30);
    qToLittleEndian<quint16>(6, header.data() + 32);
    qToLittleEndian<quint32>(1, header.data() + 44);            // one FAT sector
    qToLittleEndian<quint32>(1, header.data() + 48);            // directory in sector 1
    qToLittleEndian<quint32>(4096, header.data() + 56);
    qToLittleEndian<quint32>(0xFFFFFFFE, header.data() + 60);   // no mini FAT
    qToLittleEndian<quint32>(0xFFFFFFFE, header.data() + 68);   // no DIFAT sectors
    qToLittleEndian<quint32>(0, header.data() + 76);            // the FAT is sector 0
    // The header has room for 109 table sectors, and the 108 not used are marked free.
    for (int i = 1; i < 109; ++i)
        qToLittleEndian<quint32>(0xFFFFFFFF, header.data() + 76 + 4 * i);
    // One table sector has 128 entries. The table and the directory take two, which leaves 126
    // sectors, or 64,512 bytes, for the stream.
    if (2 + sectors > 128)
        return false;
    // Entry n names the sector that follows sector n. Sector 0 is the table itself and sector 1
    // the directory, a chain of one. With 8 stream sectors, entries 2 to 8 point to 3 to 9, and
    // entry 9 ends the chain.
    QByteArray fat(512, '\xff');
    qToLittleEndian<quint32>(0xFFFFFFFD, fat.data());
    qToLittleEndian<quint32>(0xFFFFFFFE, fat.data() + 4);
    for (int i = 0; i < sectors; ++i)
        qToLittleEndian<quint32>(i + 1 < sectors ? quint32(3 + i) : 0xFFFFFFFE, fat.data() + 4 * (2 + i));
    // Four entries of 128 bytes fill the directory's sector. The root's child is entry 1, the
    // workbook stream, which starts at sector 2.
    QByteArray directory = directoryEntry(QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0) +
                           directoryEntry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 2, quint32(stream.size())) +
                           directoryEntry(QString(), 0, 0, 0, 0) + directoryEntry(QString(), 0, 0, 0, 0);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray whole = header + fat + directory + stream;
    return file.write(whole) == whole.size();
}

} // namespace combtest::workbook
