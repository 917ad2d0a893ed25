#pragma once

#include "viewkit/record/RecordField.h"

#include <QByteArray>

// The records of a record table in one byte array: record n starts at n times the record size;
// a trailing partial record is no row.
class RecordBlock
{
public:
    void setRecordSize(int bytes) { m_recordSize = bytes; }
    int recordSize() const { return m_recordSize; }
    int count() const { return m_recordSize < 1 ? 0 : m_bytes.size() / m_recordSize; }
    bool isValid(int row) const { return row >= 0 && row < count(); }

    const QByteArray& bytes() const { return m_bytes; }
    void setBytes(const QByteArray& bytes) { m_bytes = bytes; }
    void clear() { m_bytes.clear(); }

    // The first byte of the record, null for a row outside the block.
    const char* record(int row) const;
    // The field at offset of that record; no field for a row outside the block.
    RecordField field(int row, int offset, int size) const;
    // A copy of count records of this block's record size from data; empty for missing data, a
    // count below 1 or a block too large for one array.
    QByteArray copyOfRecords(const char* data, int count) const;
    // Overwrites one whole record; false for a row outside the block or another length.
    bool replaceRecord(int row, const QByteArray& record);

private:
    QByteArray m_bytes;
    int m_recordSize = 1;
};
