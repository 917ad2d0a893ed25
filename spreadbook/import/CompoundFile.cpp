#include "spreadbook/import/CompoundFile.h"

#include "spreadbook/import/LittleEndianBytes.h"
#include <QVector>
#include <vector>

namespace comb {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kLastRegular = 0xFFFFFFFA;   // numbers above name special sectors
constexpr int kHeaderSize = 512;
constexpr int kEntrySize = 128;
constexpr quint32 kMiniStreamCutoff = 4096;
constexpr int kMiniSectorSize = 64;

} // namespace

bool CompoundFile::fail(const QString& reason)
{
    m_workbook.clear();
    m_error = QStringLiteral("文件结构损坏（%1）").arg(reason);
    return false;
}

// Follows a chain of units (sectors of the file, or mini sectors of the mini stream) through
// table and collects size bytes of it; every link must lie in the area and be visited once.
bool CompoundFile::readChain(quint32 start, const QVector<quint32>& table, int unit, const QByteArray& area,
                             qint64 size, QByteArray& out)
{
    out.clear();
    const qint64 units = area.size() / unit;
    std::vector<bool> seen(size_t(units), false);
    quint32 at = start;
    while (out.size() < size) {
        if (at >= quint32(units) || at >= quint32(table.size()))
            return false;
        if (seen[at])
            return false;   // a loop
        seen[at] = true;
        out.append(area.constData() + qint64(at) * unit, unit);
        at = table[int(at)];
    }
    out.truncate(int(size));
    return true;
}

bool CompoundFile::open(const QByteArray& bytes)
{
    m_workbook.clear();
    m_error.clear();
    if (bytes.size() < kHeaderSize || bytes.left(8) != QByteArray::fromHex("d0cf11e0a1b11ae1"))
        return fail(QStringLiteral("文件头"));
    const quint16 major = u16(bytes, 26);
    const quint16 shift = u16(bytes, 30);
    if (u16(bytes, 28) != 0xFFFE || !((major == 3 && shift == 9) || (major == 4 && shift == 12)) ||
        u16(bytes, 32) != 6)
        return fail(QStringLiteral("扇区大小"));
    m_sectorSize = 1 << shift;
    // the sectors after the header (version 4 pads the header to a whole sector)
    const QByteArray sectors = bytes.mid(m_sectorSize);
    const qint64 sectorCount = sectors.size() / m_sectorSize;
    const quint32 fatSectors = u32(bytes, 44);
    const quint32 directoryStart = u32(bytes, 48);
    if (u32(bytes, 56) != kMiniStreamCutoff)
        return fail(QStringLiteral("小流界限"));
    const quint32 miniFatStart = u32(bytes, 60);
    const quint32 miniFatSectors = u32(bytes, 64);
    quint32 difatSector = u32(bytes, 68);
    const quint32 difatSectors = u32(bytes, 72);
    if (fatSectors == 0 || fatSectors > quint32(sectorCount) || difatSectors > quint32(sectorCount) ||
        miniFatSectors > quint32(sectorCount))
        return fail(QStringLiteral("分配表大小"));

    // the allocation table's sectors: 109 in the header, the rest in the DIFAT chain
    std::vector<quint32> fatAt;
    for (int i = 0; i < 109 && fatAt.size() < fatSectors; ++i)
        fatAt.push_back(u32(bytes, 76 + 4 * i));
    std::vector<bool> seenDifat(size_t(sectorCount), false);
    const int perDifat = m_sectorSize / 4 - 1;
    for (quint32 n = 0; fatAt.size() < fatSectors; ++n) {
        if (n >= difatSectors || difatSector >= quint32(sectorCount) || seenDifat[difatSector])
            return fail(QStringLiteral("分配表索引"));
        seenDifat[difatSector] = true;
        const qint64 base = qint64(difatSector) * m_sectorSize;
        for (int i = 0; i < perDifat && fatAt.size() < fatSectors; ++i)
            fatAt.push_back(u32(sectors, base + 4 * i));
        difatSector = u32(sectors, base + 4 * perDifat);
    }
    QVector<quint32> fat;
    fat.reserve(int(fatSectors) * (m_sectorSize / 4));
    for (quint32 sector : fatAt) {
        if (sector >= quint32(sectorCount))
            return fail(QStringLiteral("分配表扇区"));
        for (int i = 0; i < m_sectorSize / 4; ++i)
            fat << u32(sectors, qint64(sector) * m_sectorSize + 4 * i);
    }
    for (quint32 next : fat) {
        if (next < kLastRegular && next >= quint32(sectorCount))
            return fail(QStringLiteral("扇区链"));
    }

    // the directory: its chain ends where the table says, within the file
    QByteArray directory;
    {
        quint32 at = directoryStart;
        std::vector<bool> seen(size_t(sectorCount), false);
        while (at != kEndOfChain) {
            if (at >= quint32(sectorCount) || at >= quint32(fat.size()) || seen[at])
                return fail(QStringLiteral("目录"));
            seen[at] = true;
            directory.append(sectors.constData() + qint64(at) * m_sectorSize, m_sectorSize);
            at = fat[int(at)];
        }
    }
    const int entries = directory.size() / kEntrySize;
    if (entries == 0)
        return fail(QStringLiteral("目录"));
    int workbook = -1;
    for (int i = 0; i < entries; ++i) {
        const qint64 base = qint64(i) * kEntrySize;
        const quint8 type = quint8(directory[int(base + 66)]);
        if (type == 0)
            continue;
        const quint16 nameBytes = u16(directory, base + 64);
        if (type > 5 || nameBytes > 64 || nameBytes % 2 != 0 || (i == 0 && type != 5))
            return fail(QStringLiteral("目录项"));
        if (type != 2 || nameBytes < 2)
            continue;
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(directory.constData() + base),
                                                nameBytes / 2 - 1);
        if (name == QLatin1String("Workbook") || (workbook < 0 && name == QLatin1String("Book")))
            workbook = i;
    }
    if (workbook < 0)
        return fail(QStringLiteral("没有工作簿流"));

    const qint64 entryAt = qint64(workbook) * kEntrySize;
    const quint32 start = u32(directory, entryAt + 116);
    // version 3 files hold 32-bit sizes; the high half is not used
    const quint32 size = u32(directory, entryAt + 120);
    if (size > quint32(bytes.size()))
        return fail(QStringLiteral("工作簿流大小"));
    if (size >= kMiniStreamCutoff) {
        if (!readChain(start, fat, m_sectorSize, sectors, size, m_workbook))
            return fail(QStringLiteral("工作簿流"));
        return true;
    }
    // a small stream lives in the mini stream, which the root entry holds
    QByteArray miniStream;
    QByteArray miniFatBytes;
    const quint32 rootStart = u32(directory, 116);
    const quint32 rootSize = u32(directory, 120);
    if (rootSize > quint32(bytes.size()) || miniFatSectors == 0 ||
        !readChain(rootStart, fat, m_sectorSize, sectors, rootSize, miniStream) ||
        !readChain(miniFatStart, fat, m_sectorSize, sectors, qint64(miniFatSectors) * m_sectorSize, miniFatBytes))
        return fail(QStringLiteral("小流"));
    QVector<quint32> miniFat;
    for (int i = 0; i + 4 <= miniFatBytes.size(); i += 4)
        miniFat << u32(miniFatBytes, i);
    if (!readChain(start, miniFat, kMiniSectorSize, miniStream, size, m_workbook))
        return fail(QStringLiteral("工作簿流"));
    return true;
}

} // namespace comb
