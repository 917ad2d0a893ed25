/*
 * Converts baskets to and from the tab-separated basket file, refusing a whole file for one bad
 * line. Read checks the size and passes the bytes to Parse, which collects into a list of its own
 * and hands it over only once the END line's counts agree. Write sends the text made by Format
 * through a QSaveFile, so the old file stays in place until the commit. Format cuts names to the
 * same byte limits that Parse enforces, so the two must change together.
 */
#include "platform/listkeeper/CBasketFile.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/WholeFile.h"
#include <QFile>
#include <QSaveFile>
#include <set>

namespace {

constexpr int MAX_NAME_BYTES = 63;   // the entry's name field keeps its terminator
// One less than the 24-byte code field of BasketDetailRecord, which leaves room for the
// terminator.
constexpr int MAX_CODE_BYTES = 23;
// Longer than the 36-byte name field of BasketDetailRecord: the file may hold more of a name than
// that record can carry.
constexpr int MAX_ITEM_NAME_BYTES = 127;

// out is overwritten even on failure, with the 0 that Qt returns for bad or overflowing text, so
// the result has to be checked before the value is used.
bool toInt32(const QByteArray& text, std::int32_t& out)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    out = value;
    return ok;
}

bool toInt64(const QByteArray& text, std::int64_t& out)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    out = value;
    return ok;
}

bool hasControlCharacter(const QByteArray& text)
{
    for (char c : text) {
        // GBK bytes from 0x80 up are negative where char is signed; without the cast every Chinese
        // name would count as holding control characters.
        if (static_cast<unsigned char>(c) < 0x20)
            return true;
    }
    return false;
}

bool validCode(const QByteArray& code)
{
    if (code.isEmpty() || code.size() > MAX_CODE_BYTES)
        return false;
    for (char c : code) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

// A text field of the file: one line without tabs, cut on a character boundary to what the
// reader accepts, so that every file written reads back.
QByteArray cleanText(const QString& text, int maxBytes)
{
    // Control characters turn into spaces before the trim, so a tab or line break at either end
    // disappears: "\tAB\n" gives "AB". The result can be empty.
    QString clean = text;
    for (QChar& c : clean) {
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    }
    std::vector<char> field(static_cast<std::size_t>(maxBytes) + 1, 0);
    win32::copyGbk(field.data(), maxBytes + 1, clean.trimmed());
    return QByteArray(field.data());
}

} // namespace

// A failure before Parse leaves baskets as it was; a failure inside Parse leaves it empty.
bool CBasketFile::Read(const QString& path, std::vector<Basket>& baskets, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    // Checked before readAll so that an oversized file is never loaded; a file of exactly
    // MAX_FILE_SIZE still passes.
    if (file.size() > MAX_FILE_SIZE) {
        error = QStringLiteral("%1 holds %2 bytes, more than a basket file can").arg(path).arg(file.size());
        return false;
    }
    const QByteArray content = file.readAll();
    // readAll reports no failure itself; without this check a read error would pass for a short or
    // empty file.
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    return Parse(content, baskets, error);
}

bool CBasketFile::Parse(const QByteArray& content, std::vector<Basket>& baskets, QString& error)
{
    // The caller's list is emptied first and filled only at the very end, so no failing path can
    // hand out part of a file.
    baskets.clear();
    std::vector<Basket> read;
    std::set<std::int32_t> ids;
    int itemCount = 0;
    bool ended = false;
    const QList<QByteArray> lines = content.split('\n');
    // Returns false in every case, so a check can set the error and leave in one statement.
    auto fail = [&](int lineNumber, const QString& what) {
        error = QStringLiteral("line %1: %2").arg(lineNumber).arg(what);
        return false;
    };
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // Accepts files saved with CRLF line ends; a leftover '\r' would otherwise spoil the last
        // field, such as the END line's item count.
        if (line.endsWith('\r'))
            line.chop(1);
        const int lineNumber = i + 1;
        if (i == 0) {
            if (line != "TZBASKET\t1")
                return fail(lineNumber, QStringLiteral("not a basket file of version 1"));
            continue;
        }
        // The newline that ends the file makes split yield one more empty line; skipping it here,
        // ahead of the ended check, keeps it from counting as text after END.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (ended)
            return fail(lineNumber, QStringLiteral("text after the END line"));
        const QList<QByteArray> fields = line.split('\t');
        const QByteArray& kind = fields[0];
        if (kind == "BASKET") {
            Basket basket;
            std::int32_t flags = 0;
            if (fields.size() != 4 || !toInt32(fields[1], basket.id) || !toInt32(fields[2], flags))
                return fail(lineNumber, QStringLiteral("a BASKET line needs id, flags and name"));
            // insert reports false for an id already present, which catches duplicates in the same
            // step that records the id.
            if (basket.id <= 0 || !ids.insert(basket.id).second)
                return fail(lineNumber, QStringLiteral("basket id %1 is not positive or used twice").arg(basket.id));
            if (fields[3].isEmpty() || fields[3].size() > MAX_NAME_BYTES || hasControlCharacter(fields[3]))
                return fail(lineNumber, QStringLiteral("the basket name is empty, too long or not one line"));
            // Only bit 0 is kept: flags 3 reads as own directions, and Format writes it back as 1.
            basket.ownDirections = (flags & 0x1) != 0;
            basket.name = win32::fromGbk(fields[3]);
            // Stored before its items are known; the ITEM lines that follow attach to read.back().
            read.push_back(basket);
        } else if (kind == "ITEM") {
            if (read.empty())
                return fail(lineNumber, QStringLiteral("an ITEM line before the first BASKET line"));
            BasketItem item;
            // The field count is tested first, so the || chain never indexes past the end of a
            // short line.
            if (fields.size() != 7 || !toInt32(fields[2], item.market) || !toInt32(fields[3], item.marketType)
                || !toInt64(fields[4], item.quantity) || !toInt32(fields[5], item.direction))
                return fail(lineNumber, QStringLiteral("an ITEM line needs code, market, type, quantity, direction, name"));
            if (!validCode(fields[1]))
                return fail(lineNumber, QStringLiteral("the code is empty, too long or not letters and digits"));
            // -1 is the default of BasketItem::market and is accepted, so an item without a known
            // market survives a save and a reload.
            if (item.market < -1 || item.market > 8)
                return fail(lineNumber, QStringLiteral("market %1 is unknown").arg(item.market));
            if (item.quantity < 0)
                return fail(lineNumber, QStringLiteral("a negative quantity"));
            // Unlike a basket's name, an item's name may be empty.
            if (fields[6].size() > MAX_ITEM_NAME_BYTES || hasControlCharacter(fields[6]))
                return fail(lineNumber, QStringLiteral("the item name is too long or not one line"));
            item.code = QString::fromLatin1(fields[1]);
            item.name = win32::fromGbk(fields[6]);
            read.back().items.push_back(item);
            ++itemCount;
        } else if (kind == "END") {
            std::int32_t basketTotal = 0;
            std::int32_t itemTotal = 0;
            if (fields.size() != 3 || !toInt32(fields[1], basketTotal) || !toInt32(fields[2], itemTotal))
                return fail(lineNumber, QStringLiteral("an END line needs the basket and item counts"));
            // One basket with two items must end in counts 1 and 2. A lost or added line changes a
            // count and fails the file, even where each remaining line is well formed.
            if (basketTotal != static_cast<std::int32_t>(read.size()) || itemTotal != itemCount)
                return fail(lineNumber, QStringLiteral("the file holds %1 baskets and %2 items, END says %3 and %4")
                                            .arg(read.size()).arg(itemCount).arg(basketTotal).arg(itemTotal));
            ended = true;
        } else {
            return fail(lineNumber, QStringLiteral("unknown line"));
        }
    }
    if (lines.isEmpty() || lines[0].isEmpty())
        return fail(1, QStringLiteral("the file is empty"));
    if (!ended)
        return fail(lines.size(), QStringLiteral("the END line is missing; the file was cut short"));
    baskets = std::move(read);
    return true;
}

QByteArray CBasketFile::Format(const std::vector<Basket>& baskets)
{
    QByteArray out = "TZBASKET\t1\n";
    int itemCount = 0;
    for (const Basket& basket : baskets) {
        QByteArray basketName = cleanText(basket.name, MAX_NAME_BYTES);
        // Parse refuses a basket without a name, so one that cleans down to nothing is named after
        // its id; id 7 becomes 篮子7.
        if (basketName.isEmpty())
            basketName = win32::toGbk(QStringLiteral("篮子%1").arg(basket.id));
        out += "BASKET\t" + QByteArray::number(basket.id) + '\t' + QByteArray::number(basket.ownDirections ? 1 : 0)
               + '\t' + basketName + '\n';
        for (const BasketItem& item : basket.items) {
            // Only the name is cleaned here. Code, market and quantity go out as they stand and
            // must already meet Parse's limits for the file to read back.
            out += "ITEM\t" + item.code.toLatin1() + '\t' + QByteArray::number(item.market) + '\t'
                   + QByteArray::number(item.marketType) + '\t' + QByteArray::number(qlonglong(item.quantity)) + '\t'
                   + QByteArray::number(item.direction) + '\t' + cleanText(item.name, MAX_ITEM_NAME_BYTES) + '\n';
            ++itemCount;
        }
    }
    out += "END\t" + QByteArray::number(int(baskets.size())) + '\t' + QByteArray::number(itemCount) + '\n';
    return out;
}

bool CBasketFile::Write(const QString& path, const std::vector<Basket>& baskets, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot create %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray content = Format(baskets);
    // A short write, on a full disk for example, counts as failure; cancelling drops the temporary
    // file and leaves the old basket file as it was.
    if (file.write(content) != content.size()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    QString reason;
    if (!win32::commitWhole(file, &reason)) {
        error = QStringLiteral("cannot replace %1: %2").arg(path, reason);
        return false;
    }
    return true;
}
