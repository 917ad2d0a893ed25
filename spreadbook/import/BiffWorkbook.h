#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

namespace comb {

// The records of an .xls workbook stream (BIFF5 or BIFF8), walked once before the file is
// handed to the cell library: every record must lie within the stream, every string must fit
// its record (the shared strings across their continuations), every cell must lie within its
// sheet's dimensions. The walk also keeps what that library does not give: the active sheet
// and the stored results of formula cells.
class BiffWorkbook
{
public:
    // A formula cell's stored result; computed is false where the writer stored none.
    struct Formula
    {
        QString text;
        bool computed = true;
    };

    // False when the stream is not sound; error() says why.
    bool scan(const QByteArray& stream);
    const QString& error() const { return m_error; }

    // Every sheet of the workbook, and the worksheets among them (no chart or macro sheets).
    int sheetCount() const { return m_formulas.size(); }
    const QList<int>& worksheets() const { return m_worksheets; }
    // The sheet that was shown when the file was saved (0-based).
    int activeSheet() const { return m_activeSheet; }
    // The formula cells of a sheet by row * 65536 + column (0-based).
    const QHash<qint64, Formula>& formulas(int sheet) const { return m_formulas[sheet]; }
    static qint64 key(int row, int column) { return qint64(row) * 65536 + column; }
    static int rowOf(qint64 key) { return int(key / 65536); }
    static int columnOf(qint64 key) { return int(key % 65536); }
    // The cells of a sheet that hold a value (no blank ones), by key in ascending order: what
    // there is to read, however large a range the sheet declares.
    const QVector<qint64>& cells(int sheet) const { return m_cells[sheet]; }
    // The cells of all sheets' DIMENSIONS together: the cell library makes room for each of them.
    qint64 declaredCells() const
    {
        qint64 sum = 0;
        for (qint64 each : m_declared)
            sum += each;
        return sum;
    }

private:
    bool fail(const QString& reason);
    bool scanGlobals(const QByteArray& stream, QList<quint32>& sheetOffsets);
    QList<int> m_worksheets;
    bool scanSharedStrings(const QByteArray& data, const QList<int>& boundaries);
    bool scanSheet(const QByteArray& stream, quint32 offset, QHash<qint64, Formula>& formulas,
                   QVector<qint64>& cells, qint64& declared);

    bool m_biff8 = true;
    quint32 m_sharedCount = 0;
    int m_activeSheet = 0;
    QList<QHash<qint64, Formula>> m_formulas;
    QList<QVector<qint64>> m_cells;
    QList<qint64> m_declared;
    QString m_error;
};

} // namespace comb
