#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace combtest {

// Small workbooks written by the tests themselves, through the same zip library the reader uses.
namespace workbook {

// Writes a zip of the given parts; false when it cannot.
bool writeZip(const QString& path, const QMap<QString, QByteArray>& parts);

// The XML of a worksheet: one row per list, cells from column A on. A cell "#n" is the number
// n, "" no cell at all, any other text a shared string (collected into strings).
QByteArray sheetXml(const QList<QStringList>& rows, QStringList& strings, int firstRow = 1);
QByteArray sharedStringsXml(const QStringList& strings);

// The parts of a one-sheet workbook whose sheet is sheetXml; the sheet part is named partName.
QMap<QString, QByteArray> workbookParts(const QByteArray& sheet, const QStringList& strings,
                                        const QString& partName = QStringLiteral("worksheets/sheet1.xml"));

// A whole .xlsx of the rows (cells as for sheetXml).
bool writeXlsx(const QString& path, const QList<QStringList>& rows);

// A whole .xls of the rows (cells as for sheetXml, and "=n" a formula whose stored result is
// the number n, "=" a formula stored without a result): a BIFF8 workbook stream of one sheet
// in a compound file, written byte by byte.
bool writeXls(const QString& path, const QList<QStringList>& rows);

} // namespace workbook
} // namespace combtest
