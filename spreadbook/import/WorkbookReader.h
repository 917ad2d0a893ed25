#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace comb {

// Reads the first worksheet of a spreadsheet file without running anything: an .xlsx
// (zip of XML parts) or an .xls (BIFF in a compound file), told apart by their first bytes,
// never by the name. The result is the sheet's used range as rows of texts: every row has
// the range's number of cells, the empty ones empty; numbers are written without an exponent
// and without a trailing ".0". The file is closed before read returns.
class WorkbookReader
{
public:
    // Bounds for what a basket sheet may be; a file beyond them is refused as a whole.
    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;
    static constexpr qint64 kMaxPartBytes = 64 * 1024 * 1024;
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;

    // False when the file cannot be read; error() says why, rows() is then empty.
    bool read(const QString& path);

    const QList<QStringList>& rows() const { return m_rows; }
    // "xlsx" or "xls": which reader read the file.
    const QString& kind() const { return m_kind; }
    const QString& error() const { return m_error; }

    // A cell's number as the sheet shows it by default: 1 -> "1", 600000 -> "600000", 1.25 -> "1.25".
    static QString numberText(double value);

private:
    class Grid;
    bool readXlsx(const QString& path, Grid& grid);
    bool readXls(const QString& path, Grid& grid);
    bool fail(const QString& reason);

    QList<QStringList> m_rows;
    QString m_kind;
    QString m_error;
};

} // namespace comb
