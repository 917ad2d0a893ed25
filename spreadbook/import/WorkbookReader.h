#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace comb {

// Reads the worksheets of a spreadsheet file without running anything: an .xlsx (zip of XML
// parts), an .xls (BIFF in a compound file, whose structure is checked before the cell library
// reads it) or tab- or comma-separated text under any name (what trading programs export as
// "Excel"), told apart by their bytes, never by the name. Each sheet is its used range as rows
// of texts: empty rows are left out, every other row has the range's number of cells, the empty
// ones empty; numbers are written without an exponent and without a trailing ".0". The file is
// closed before read returns.
class WorkbookReader
{
public:
    // Bounds for what a basket workbook may be; a file beyond them is refused as a whole.
    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;
    static constexpr qint64 kMaxPartBytes = 64 * 1024 * 1024;
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;
    // the cells of all used ranges together (rows that hold something times their columns)
    static constexpr qint64 kMaxCells = 256 * 1024;
    static constexpr int kMaxSheets = 64;

    struct Sheet
    {
        QString name;
        QList<QStringList> rows;
        QList<int> rowNumbers;   // the sheet's 1-based number of each row
        int firstColumn = 0;     // the sheet's 0-based column of the rows' first cell
        // Cells that hold a formula whose value the writer did not store: they read as empty.
        bool uncomputed(int row, int cell) const { return uncomputedCells.contains(qint64(row) * kMaxColumns + cell); }
        QSet<qint64> uncomputedCells;
    };

    // False when the file cannot be read; error() says why, sheets() is then empty.
    bool read(const QString& path);

    const QList<Sheet>& sheets() const { return m_sheets; }
    // The sheet shown when the file was saved.
    int activeSheet() const { return m_activeSheet; }
    // The rows of the active sheet.
    const QList<QStringList>& rows() const;
    // "xlsx", "xls" or "text": which reader read the file.
    const QString& kind() const { return m_kind; }
    const QString& error() const { return m_error; }

    // A cell's number as the sheet shows it by default: 1 -> "1", 600000 -> "600000", 1.25 -> "1.25".
    static QString numberText(double value);

private:
    class Grid;
    bool readXlsx(const QString& path);
    bool readXls(const QByteArray& bytes, const QString& path);
    bool readText(const QByteArray& bytes);
    bool addSheet(const QString& name, const Grid& grid);
    bool fail(const QString& reason);

    QList<Sheet> m_sheets;
    int m_activeSheet = 0;
    qint64 m_cellsLeft = kMaxCells;
    QString m_kind;
    QString m_error;
};

} // namespace comb
