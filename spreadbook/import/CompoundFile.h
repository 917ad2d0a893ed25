#pragma once

#include <QByteArray>
#include <QString>

namespace comb {

// The container of an .xls: a compound file of sectors, a sector allocation table and a
// directory of streams. open checks the whole structure (sector size, every chain it follows
// within the file and free of loops, directory entries, stream sizes) before anything is read
// from it, so that a broken or crafted file is refused here and never reaches a library.
class CompoundFile
{
public:
    // False when bytes hold no sound compound file or no workbook stream; error() says why.
    bool open(const QByteArray& bytes);
    // The "Workbook" (or older "Book") stream, exactly its size.
    const QByteArray& workbookStream() const { return m_workbook; }
    const QString& error() const { return m_error; }

private:
    bool fail(const QString& reason);
    bool readChain(quint32 start, const QVector<quint32>& table, int unit, const QByteArray& area, qint64 size,
                   QByteArray& out);

    QByteArray m_bytes;
    int m_sectorSize = 512;
    QByteArray m_workbook;
    QString m_error;
};

} // namespace comb
