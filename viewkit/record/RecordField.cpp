/*
 * Reads one typed field out of a raw record that it does not own, so the record must outlive it.
 * value() picks the reader by storage type: numbers go through read(), text through text(). A
 * field that does not fit the record gives an invalid QVariant, or the fallback in int32().
 */
#include "viewkit/record/RecordField.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cstring>

RecordField::RecordField(const char* record, int recordSize, int offset, int size)
    : m_record(record), m_recordSize(recordSize), m_offset(offset), m_size(size)
{
}

// Checks the size of T, not m_size: a 4-byte read at offset 6 of an 8-byte record fails, as 10
// exceeds 8. The memcpy allows fields at unaligned offsets.
template <class T>
bool RecordField::read(T& out) const
{
    if (!m_record || m_offset < 0 || qint64(m_offset) + qint64(sizeof(T)) > m_recordSize)
        return false;
    std::memcpy(&out, m_record + m_offset, sizeof(T));
    return true;
}

QVariant RecordField::text() const
{
    if (!m_record || m_offset < 0 || m_size < 1 || qint64(m_offset) + m_size > m_recordSize)
        return {};
    const char* field = m_record + m_offset;
    const char* end = static_cast<const char*>(std::memchr(field, 0, size_t(m_size)));
    // Text without a terminator inside its field counts as no value, while a terminator in the
    // first byte gives a valid empty string.
    if (!end)
        return {};
    // codes and numbers are plain ASCII, which GBK leaves as it is: no codec needed
    const bool ascii = std::all_of(field, end, [](char c) { return (c & 0x80) == 0; });
    if (ascii)
        return QString::fromLatin1(field, int(end - field));
    return win32::fromGbk(field, int(end - field));
}

qint32 RecordField::int32(qint32 fallback) const
{
    qint32 value = fallback;
    return read(value) ? value : fallback;
}

namespace {

// stored is a reference on purpose: callers pass read(v) and v in one call, whose arguments have
// no fixed order, and the reference sees what read() wrote either way.
template <class Stored, class Shown = Stored>
QVariant readAs(bool ok, const Stored& stored)
{
    return ok ? QVariant::fromValue(Shown(stored)) : QVariant();
}

} // namespace

QVariant RecordField::value(Storage storage) const
{
    switch (storage) {
    case Text:
        return text();
    case Bool: {
        // Read as a byte, so that any nonzero value becomes true.
        quint8 v = 0;
        return readAs<quint8, bool>(read(v), v);
    }
    case Int8: {
        // Shown as int, so that the variant holds a number and not a character type.
        qint8 v = 0;
        return readAs<qint8, int>(read(v), v);
    }
    case UInt8: {
        quint8 v = 0;
        return readAs<quint8, int>(read(v), v);
    }
    case Int16: {
        qint16 v = 0;
        return readAs<qint16, int>(read(v), v);
    }
    case UInt16: {
        quint16 v = 0;
        return readAs<quint16, int>(read(v), v);
    }
    case Int32: {
        qint32 v = 0;
        return readAs<qint32, int>(read(v), v);
    }
    case UInt32: {
        quint32 v = 0;
        // Stays unsigned, since values above 2147483647 do not fit an int.
        return readAs<quint32, uint>(read(v), v);
    }
    case Int64: {
        qint64 v = 0;
        return readAs<qint64, qlonglong>(read(v), v);
    }
    case Float: {
        float v = 0;
        return readAs<float>(read(v), v);
    }
    case Double: {
        double v = 0;
        return readAs<double>(read(v), v);
    }
    case None:
        break;
    }
    return {};
}
