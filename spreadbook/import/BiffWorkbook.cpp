#include "spreadbook/import/BiffWorkbook.h"

#include "spreadbook/import/LittleEndianBytes.h"
#include "spreadbook/import/WorkbookReader.h"
#include <algorithm>
#include <cstring>

namespace comb {

namespace {

constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kContinue = 0x003C;
constexpr int kMaxRecord = 8224;

struct Record
{
    quint16 type = 0;
    QByteArray data;
};

// The record at pos; false when its header or body runs past the stream.
bool recordAt(const QByteArray& stream, qint64& pos, Record& record)
{
    if (pos + 4 > stream.size())
        return false;
    record.type = u16(stream, pos);
    const quint16 size = u16(stream, pos + 2);
    if (size > kMaxRecord || pos + 4 + size > stream.size())
        return false;
    record.data = stream.mid(int(pos + 4), size);
    pos += 4 + size;
    return true;
}

// A string of a record: its character count in countBytes bytes, in BIFF8 an option byte (with
// rich-text runs and extra bytes after the characters), then the characters. False when it
// does not fit the record.
bool stringFits(const QByteArray& data, int at, int countBytes, bool biff8, QString* text = nullptr)
{
    if (at + countBytes > data.size())
        return false;
    const int count = countBytes == 1 ? quint8(data[at]) : u16(data, at);
    at += countBytes;
    int width = 1;
    qint64 trailing = 0;
    if (biff8) {
        if (at + 1 > data.size())
            return false;
        const quint8 flags = quint8(data[at++]);
        width = (flags & 0x01) ? 2 : 1;
        if (flags & 0x08) {
            if (at + 2 > data.size())
                return false;
            trailing += 4 * qint64(u16(data, at));
            at += 2;
        }
        if (flags & 0x04) {
            if (at + 4 > data.size())
                return false;
            trailing += u32(data, at);
            at += 4;
        }
    }
    if (qint64(at) + qint64(count) * width + trailing > data.size())
        return false;
    if (text) {
        if (width == 2) {
            // the characters may lie at an odd offset: read them byte-wise
            text->resize(count);
            for (int i = 0; i < count; ++i)
                (*text)[i] = QChar(u16(data, at + 2 * i));
        } else
            *text = QString::fromLatin1(data.constData() + at, count);
    }
    return true;
}

bool isCell(quint16 type)
{
    switch (type) {
    case 0x0006:   // FORMULA
    case 0x00BD:   // MULRK
    case 0x00BE:   // MULBLANK
    case 0x00D6:   // RSTRING
    case 0x00FD:   // LABELSST
    case 0x0201:   // BLANK
    case 0x0203:   // NUMBER
    case 0x0204:   // LABEL
    case 0x0205:   // BOOLERR
    case 0x027E:   // RK
        return true;
    default:
        return false;
    }
}

} // namespace

bool BiffWorkbook::fail(const QString& reason)
{
    m_formulas.clear();
    m_cells.clear();
    m_declared.clear();
    m_error = QStringLiteral("文件结构损坏（%1）").arg(reason);
    return false;
}

bool BiffWorkbook::scan(const QByteArray& stream)
{
    m_formulas.clear();
    m_cells.clear();
    m_declared.clear();
    m_worksheets.clear();
    m_error.clear();
    m_activeSheet = 0;
    m_sharedCount = 0;
    QList<quint32> sheetOffsets;
    if (!scanGlobals(stream, sheetOffsets))
        return false;
    for (quint32 offset : sheetOffsets) {
        QHash<qint64, Formula> formulas;
        QVector<qint64> cells;
        qint64 declared = 0;
        if (!scanSheet(stream, offset, formulas, cells, declared))
            return false;
        m_declared << declared;
        std::sort(cells.begin(), cells.end());
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        m_formulas << formulas;
        m_cells << cells;
    }
    if (m_activeSheet >= m_formulas.size())
        m_activeSheet = 0;
    return true;
}

bool BiffWorkbook::scanGlobals(const QByteArray& stream, QList<quint32>& sheetOffsets)
{
    qint64 pos = 0;
    Record record;
    if (!recordAt(stream, pos, record) || record.type != kBof || record.data.size() < 4)
        return fail(QStringLiteral("没有工作簿开头"));
    const quint16 version = u16(record.data, 0);
    if (version != 0x0600 && version != 0x0500)
        return fail(QStringLiteral("不支持的版本"));
    m_biff8 = version == 0x0600;
    if (u16(record.data, 2) != 0x0005)
        return fail(QStringLiteral("没有工作簿开头"));
    while (true) {
        if (!recordAt(stream, pos, record))
            return fail(QStringLiteral("记录超出文件"));
        const QByteArray& data = record.data;
        switch (record.type) {
        case kEof:
            return true;
        case 0x002F:   // FILEPASS
            m_error = QStringLiteral("文件已加密");
            return false;
        case 0x0085:   // BOUNDSHEET
            if (data.size() < 6 || !stringFits(data, 6, 1, m_biff8) || u32(data, 0) >= quint32(stream.size()))
                return fail(QStringLiteral("工作表名"));
            if (sheetOffsets.size() >= WorkbookReader::kMaxSheets)
                return fail(QStringLiteral("工作表过多"));
            if (quint8(data[5]) == 0)
                m_worksheets << sheetOffsets.size();
            sheetOffsets << u32(data, 0);
            break;
        case 0x041E:   // FORMAT
            if (!stringFits(data, 2, m_biff8 ? 2 : 1, m_biff8))
                return fail(QStringLiteral("数字格式"));
            break;
        case 0x0031:   // FONT
            if (!stringFits(data, 14, 1, m_biff8))
                return fail(QStringLiteral("字体"));
            break;
        case 0x00E0:   // XF
            if (data.size() < (m_biff8 ? 20 : 16))
                return fail(QStringLiteral("单元格格式"));
            break;
        case 0x0042:   // CODEPAGE
        case 0x0022:   // DATEMODE
            if (data.size() < 2)
                return fail(QStringLiteral("文件设置"));
            break;
        case 0x003D:   // WINDOW1
            if (data.size() < 18)
                return fail(QStringLiteral("窗口"));
            m_activeSheet = u16(data, 10);
            break;
        case 0x00FC: {   // SST and its continuations
            QByteArray strings = data;
            QList<int> boundaries;
            qint64 next = pos;
            Record more;
            while (next + 4 <= stream.size() && u16(stream, next) == kContinue) {
                if (!recordAt(stream, next, more))
                    return fail(QStringLiteral("共享字符串"));
                boundaries << strings.size();
                strings += more.data;
            }
            pos = next;
            if (!scanSharedStrings(strings, boundaries))
                return false;
            break;
        }
        default:
            break;
        }
    }
}

bool BiffWorkbook::scanSharedStrings(const QByteArray& data, const QList<int>& boundaries)
{
    if (!m_biff8 || data.size() < 8)
        return fail(QStringLiteral("共享字符串"));
    const quint32 unique = u32(data, 4);
    // every string takes three bytes at least
    if (unique > quint32(data.size() / 3 + 1))
        return fail(QStringLiteral("共享字符串个数"));
    qint64 at = 8;
    for (quint32 i = 0; i < unique; ++i) {
        if (at + 3 > data.size())
            return fail(QStringLiteral("共享字符串"));
        qint64 remaining = u16(data, at);
        const quint8 flags = quint8(data[int(at + 2)]);
        at += 3;
        qint64 trailing = 0;
        if (flags & 0x08) {
            if (at + 2 > data.size())
                return fail(QStringLiteral("共享字符串"));
            trailing += 4 * qint64(u16(data, at));
            at += 2;
        }
        if (flags & 0x04) {
            if (at + 4 > data.size())
                return fail(QStringLiteral("共享字符串"));
            trailing += u32(data, at);
            at += 4;
        }
        int width = (flags & 0x01) ? 2 : 1;
        while (remaining > 0) {
            const auto boundary = std::upper_bound(boundaries.begin(), boundaries.end(), int(at));
            const qint64 end = boundary == boundaries.end() ? data.size() : *boundary;
            const qint64 take = std::min(remaining, (end - at) / width);
            at += take * width;
            remaining -= take;
            if (remaining == 0)
                break;
            // characters go on in the next continuation, after an option byte of their own
            if (at != end || at + 1 > data.size())
                return fail(QStringLiteral("共享字符串"));
            width = (quint8(data[int(at)]) & 0x01) ? 2 : 1;
            ++at;
        }
        at += trailing;
        if (at > data.size())
            return fail(QStringLiteral("共享字符串"));
    }
    m_sharedCount = unique;
    return true;
}

bool BiffWorkbook::scanSheet(const QByteArray& stream, quint32 offset, QHash<qint64, Formula>& formulas,
                             QVector<qint64>& cells, qint64& declared)
{
    qint64 pos = offset;
    Record record;
    if (!recordAt(stream, pos, record) || record.type != kBof)
        return fail(QStringLiteral("工作表开头"));
    int depth = 1;   // charts inside a sheet bring substreams of their own
    bool dimensioned = false;
    quint32 firstRow = 0, endRow = 0, firstColumn = 0, endColumn = 0;
    qint64 pendingString = -1;   // the formula whose string result the next STRING record holds
    while (depth > 0) {
        if (!recordAt(stream, pos, record))
            return fail(QStringLiteral("记录超出文件"));
        const QByteArray& data = record.data;
        if (record.type == kBof) {
            ++depth;
            continue;
        }
        if (record.type == kEof) {
            --depth;
            continue;
        }
        if (depth > 1)
            continue;
        if (record.type == 0x0200) {   // DIMENSIONS
            if (data.size() < (m_biff8 ? 12 : 8))
                return fail(QStringLiteral("工作表范围"));
            firstRow = m_biff8 ? u32(data, 0) : u16(data, 0);
            endRow = m_biff8 ? u32(data, 4) : u16(data, 2);
            firstColumn = u16(data, m_biff8 ? 8 : 4);
            endColumn = u16(data, m_biff8 ? 10 : 6);
            if (firstRow > endRow || endRow > 65536 || firstColumn > endColumn || endColumn > 256)
                return fail(QStringLiteral("工作表范围"));
            dimensioned = true;
            declared = qint64(endRow - firstRow) * qint64(endColumn - firstColumn);
            continue;
        }
        if (record.type == 0x0207) {   // STRING: the result of the formula before it
            QString text;
            if (!stringFits(data, 0, 2, m_biff8, &text))
                return fail(QStringLiteral("公式结果"));
            if (pendingString >= 0)
                formulas[pendingString].text = text;
            pendingString = -1;
            continue;
        }
        if (!isCell(record.type))
            continue;
        static const struct
        {
            quint16 type;
            int size;
        } kSizes[] = {{0x0006, 20}, {0x00BD, 6}, {0x00BE, 6}, {0x00D6, 8}, {0x00FD, 10},
                      {0x0201, 6},  {0x0203, 14}, {0x0204, 8}, {0x0205, 8}, {0x027E, 10}};
        for (const auto& size : kSizes) {
            if (size.type == record.type && data.size() < size.size)
                return fail(QStringLiteral("单元格"));
        }
        const quint32 row = u16(data, 0);
        const quint32 column = u16(data, 2);
        quint32 lastColumn = column;
        if (record.type == 0x00BD || record.type == 0x00BE) {
            const int each = record.type == 0x00BD ? 6 : 2;
            if ((data.size() - 6) % each != 0)
                return fail(QStringLiteral("单元格"));
            lastColumn = u16(data, data.size() - 2);
            if (lastColumn < column || int(lastColumn - column + 1) != (data.size() - 6) / each)
                return fail(QStringLiteral("单元格"));
        }
        if (!dimensioned || row < firstRow || row >= endRow || column < firstColumn || lastColumn >= endColumn)
            return fail(QStringLiteral("单元格在工作表范围外"));
        // blank cells hold nothing to read
        if (record.type != 0x0201 && record.type != 0x00BE) {
            for (quint32 each = column; each <= lastColumn; ++each)
                cells << key(int(row), int(each));
        }
        if ((record.type == 0x0204 || record.type == 0x00D6) && !stringFits(data, 6, 2, m_biff8))
            return fail(QStringLiteral("单元格文字"));
        if (record.type == 0x00FD && u32(data, 6) >= m_sharedCount)
            return fail(QStringLiteral("共享字符串序号"));
        if (record.type != 0x0006)
            continue;
        // FORMULA: an IEEE number, or a kind in the first byte when the last two are 0xFFFF
        Formula formula;
        const qint64 at = key(int(row), int(column));
        if (u16(data, 12) != 0xFFFF) {
            double value = 0;
            std::memcpy(&value, data.constData() + 6, sizeof value);
            formula.text = WorkbookReader::numberText(qFromLittleEndian<double>(&value));
        } else {
            switch (quint8(data[6])) {
            case 0:   // a text, in the STRING record that follows
                pendingString = at;
                break;
            case 1:
                formula.text = data[8] ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                break;
            case 2:
                formula.text = QStringLiteral("#ERROR");
                break;
            default:   // an empty result: what writers store when they did not compute the formula
                formula.computed = false;
                break;
            }
        }
        formulas.insert(at, formula);
    }
    return true;
}

} // namespace comb
