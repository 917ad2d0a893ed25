#pragma once

#include "platform/listkeeper/BasketData.h"
#include <QByteArray>
#include <QString>
#include <vector>

// The basket file: GBK text, one record per line, fields separated by tabs.
//   TZBASKET <tab> 1                                   first line: format and its version
//   # ...                                              comment lines, anywhere after the first
//   BASKET <tab> id <tab> flags <tab> name             flags: 1 = the basket's own directions
//   ITEM <tab> code <tab> market <tab> market type <tab> quantity <tab> direction <tab> name
//   END <tab> basket count <tab> item count            last line; a file cut short has none
// ITEM lines belong to the BASKET line above them. Anything else makes the whole file broken:
// a half-read basket file would trade the wrong quantities.
class CBasketFile
{
public:
    static constexpr qint64 MAX_FILE_SIZE = 16 * 1024 * 1024;

    // False with a reason (line number and what is wrong) for an unreadable or broken file.
    static bool Read(const QString& path, std::vector<Basket>& baskets, QString& error);
    static bool Parse(const QByteArray& content, std::vector<Basket>& baskets, QString& error);
    static QByteArray Format(const std::vector<Basket>& baskets);
    // Writes a new file beside the old one and renames it over it, so a crash leaves either.
    static bool Write(const QString& path, const std::vector<Basket>& baskets, QString& error);
};
