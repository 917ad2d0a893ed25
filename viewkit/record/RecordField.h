#pragma once

#include <QVariant>

// One field of a fixed-size record: where it lies and how many bytes the column gives it. Every
// read stays inside the field and the record; a field that does not fit gives no value.
class RecordField
{
public:
    // How a field is stored; integers are little-endian.
    enum Storage { None, Text, Bool, Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, Float, Double };

    RecordField() = default;   // no field: every read gives no value
    RecordField(const char* record, int recordSize, int offset, int size);

    QVariant value(Storage storage) const;
    // The GBK text up to its NUL; no value when no NUL lies within the field's size.
    QVariant text() const;
    // The int32 at the field, or fallback when it does not fit.
    qint32 int32(qint32 fallback = 0) const;

private:
    template <class T>
    bool read(T& out) const;

    const char* m_record = nullptr;
    int m_recordSize = 0;
    int m_offset = 0;
    int m_size = 0;
};
