#pragma once

#include <QByteArray>
#include <QtEndian>

namespace comb {

// Little-endian fields of the compound-file and workbook records; the caller has checked that
// the bytes at `at` lie inside `bytes`.
inline quint16 u16(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}

inline quint32 u32(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}

} // namespace comb
