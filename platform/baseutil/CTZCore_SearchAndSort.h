#pragma once

#include <cstdint>
#include <vector>

// Sorts arrays of fixed-size packed records in place by one key field. The sort is stable:
// records with equal keys keep their order, so a list sorted by position id shows positions
// with the same id (never expected, but harmless) as the store handed them out.
//
// TZ_qSort(buffer, count, recordSize, keyKind, keyOffset, order):
//   buffer      the first record; records follow each other at recordSize bytes
//   count       number of records; 0 and 1 leave the buffer as it is
//   recordSize  bytes per record (the stride), above 0
//   keyKind     how the key at keyOffset is read and compared (KeyKind below)
//   keyOffset   byte offset of the key inside each record; the key must lie inside the record
//   order       0 ascending, 1 descending
// Returns false, touching nothing, for a null buffer, a negative count, a record size of 0 or
// less, a key that does not fit in the record, an unknown key kind or order.
//
// The cancellable orders view sorts its 588-byte order records with (588, 10, 396, 0): the
// int32 order time at offset 396, ascending, so orders of the same second keep the trading
// core's order.
//
// The combination module sorts its 412-byte position records with (412, 14, 0, 0): the
// NUL-terminated position id at offset 0, ascending. The store numbers positions in the order
// it creates them, so the list shows them in creation order.
//
// An instance keeps its scratch space between calls; use one instance from one thread at a time.
class CTZCore_SearchAndSort
{
public:
    enum KeyKind : int
    {
        KEY_INT8 = 1,
        KEY_UINT8 = 2,
        KEY_INT16 = 3,
        KEY_UINT16 = 4,
        KEY_INT32 = 5,
        KEY_UINT32 = 6,
        KEY_INT64 = 7,
        KEY_UINT64 = 8,
        KEY_FLOAT = 9,
        KEY_TIME = 10,           // int32 time hhmmss (any int32 compares the same way)
        KEY_CHAR = 11,           // one byte compared as unsigned, like KEY_UINT8
        KEY_DOUBLE = 12,
        KEY_TEXT_NOCASE = 13,    // NUL-terminated text, ASCII letters compared without case
        KEY_TEXT = 14,           // NUL-terminated text (GBK bytes), compared byte by byte unsigned
        KEY_TEXT_NUMBER = 15,    // NUL-terminated decimal text compared by its value ("9" < "10")
    };
    enum Order : int
    {
        ORDER_ASCENDING = 0,
        ORDER_DESCENDING = 1,
    };

    bool TZ_qSort(void* buffer, int count, int recordSize, int keyKind, int keyOffset, int order);

private:
    std::vector<int> m_order;           // record indexes in sorted order
    std::vector<char> m_scratch;        // the records rearranged before they are copied back
};
