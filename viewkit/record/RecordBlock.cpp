/*
 * Addresses fixed-size records inside one shared byte array. Pointers and fields handed out borrow
 * its memory, so they must not outlive a change of the block.
 */
#include "viewkit/record/RecordBlock.h"

#include <cstring>
#include <limits>

const char* RecordBlock::record(int row) const
{
    if (!isValid(row))
        return nullptr;
    return m_bytes.constData() + qint64(row) * m_recordSize;
}

RecordField RecordBlock::field(int row, int offset, int size) const
{
    const char* start = record(row);
    if (!start)
        return RecordField();
    return RecordField(start, m_recordSize, offset, size);
}

QByteArray RecordBlock::copyOfRecords(const char* data, int count) const
{
    // Multiplied in 64 bits: 100000 records of 30000 bytes would overflow an int before the limit
    // test.
    const qint64 bytes = qint64(count) * m_recordSize;
    if (!data || count < 1 || bytes < 1 || bytes > std::numeric_limits<int>::max())
        return QByteArray();
    return QByteArray(data, int(bytes));
}

bool RecordBlock::replaceRecord(int row, const QByteArray& record)
{
    if (!isValid(row) || record.size() != m_recordSize)
        return false;
    // data() detaches first, so arrays copied from bytes() keep the old record.
    std::memcpy(m_bytes.data() + qint64(row) * m_recordSize, record.constData(), size_t(m_recordSize));
    return true;
}
