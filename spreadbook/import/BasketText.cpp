/*
 * Takes basket documents from raw bytes to checked cell values. For delimited text, decode gives
 * the string that split cuts into records at the separator found by separatorOf; findHeader
 * locates columns in rows of cells, and marketCode, resolvedCode and wholeQuantity judge single
 * cells. A code should pass marketCode before resolvedCode, which pads bare digits only and would
 * leave a suffix on. Calls share no changing state, and problems come back as return values or a
 * reason text, leaving the fate of a row to the caller.
 */
#include "spreadbook/import/BasketText.h"

#include "platform/win32/CodePage.h"
#include <QRegularExpression>
#include <QTextCodec>

namespace comb {

namespace {

bool startsWith(const QByteArray& bytes, const char* mark, int size)
{
    // The length is tested first so that the comparison cannot run past a short input.
    return bytes.size() >= size && std::equal(mark, mark + size, bytes.constData());
}

// Decodes with the codec; false when the bytes are not valid in it.
bool decodeStrict(const char* codecName, const QByteArray& bytes, QString& text)
{
    QTextCodec* codec = QTextCodec::codecForName(codecName);
    if (!codec)
        return false;
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    // remainingChars catches a character cut off at the end of the bytes, which is incomplete
    // rather than invalid.
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

// The order matters: marks, then strict UTF-8, then GBK as the last resort. UTF-8 bytes often pass
// as GBK, while Chinese text in GBK is rarely valid UTF-8, so trying GBK first would garble UTF-8
// documents. Marked UTF-16 that fails to decode goes on to the later attempts.
QString BasketText::decode(const QByteArray& bytes)
{
    QString text;
    if (startsWith(bytes, "\xFF\xFE", 2) && decodeStrict("UTF-16LE", bytes.mid(2), text))
        return text;
    if (startsWith(bytes, "\xFE\xFF", 2) && decodeStrict("UTF-16BE", bytes.mid(2), text))
        return text;
    // The mark settles the encoding, so this branch is not strict: bad bytes become replacement
    // characters instead of sending the whole text to GBK.
    if (startsWith(bytes, "\xEF\xBB\xBF", 3))
        return QString::fromUtf8(bytes.mid(3));
    if (decodeStrict("UTF-8", bytes, text))
        return text;
    return win32::fromGbk(bytes);
}

bool BasketText::isText(const QByteArray& bytes)
{
    // UTF-16 units take two bytes, so an odd length cannot be whole. This comes before the NUL
    // test because each ASCII character in UTF-16 contains a NUL byte.
    if (startsWith(bytes, "\xFF\xFE", 2) || startsWith(bytes, "\xFE\xFF", 2))
        return bytes.size() % 2 == 0;
    if (bytes.contains('\0'))
        return false;
    QString text;
    if (decodeStrict("UTF-8", bytes, text))
        return true;
    return decodeStrict("GBK", bytes, text);
}

QList<BasketText::Line> BasketText::split(const QString& text, QChar separator)
{
    QList<Line> lines;
    Line line;
    line.number = 1;
    QString field;
    bool quoted = false;       // inside a quoted field
    bool anything = false;     // the record has a field or a separator
    int number = 1;
    auto endField = [&] {
        line.fields << field;
        field.clear();
    };
    auto endRecord = [&] {
        // A separator right before the line end leaves an empty last field, so "a," gives two
        // fields, whereas a blank line gives none and hence no record.
        if (anything || !field.isEmpty())
            endField();
        if (!line.fields.isEmpty())
            lines << line;
        line = Line();
        anything = false;
    };
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < size && text[i + 1] == QLatin1Char('"')) {
                    field += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Only LF is counted, so a CR LF inside quotes advances the line number once.
                if (ch == QLatin1Char('\n'))
                    ++number;
                field += ch;
            }
            continue;
        }
        // White space before an opening quote is dropped. A quote after other text does not open
        // anything and is kept as an ordinary character.
        if (ch == QLatin1Char('"') && field.trimmed().isEmpty()) {
            field.clear();   // a quote opens a field only at its start
            quoted = true;
            anything = true;
        } else if (ch == separator) {
            endField();
            anything = true;
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            if (ch == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRecord();
            // Blank lines produce no record but still advance the number, so it stays the line's
            // place in the document.
            line.number = ++number;
        } else {
            field += ch;
            anything = true;
        }
    }
    // Stores a last record that has no line end; after a final line end it adds nothing. If a
    // quote was never closed, the rest of the text is in that one field and is stored here.
    endRecord();
    return lines;
}

QChar BasketText::separatorOf(const QString& text)
{
    int end = text.indexOf(QLatin1Char('\n'));
    const QString first = end < 0 ? text : text.left(end);
    return first.contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(',');
}

// The form is judged before sign and size, and the first failure decides: -0.5 is NotWhole, not
// Negative. Zero is Whole, also when written -0, so a caller that wants a positive quantity must
// test for it.
BasketText::Quantity BasketText::wholeQuantity(const QString& cell, qint64 maximum, qint64* value)
{
    QString text = cell.trimmed();
    if (text.isEmpty())
        return Quantity::Empty;
    // thousands separators only where a sheet puts them: 1,000 and 12,345,678
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    // Commas placed otherwise stay in the text and make the number pattern fail: 1,00 is NotNumber
    // and not 100.
    if (grouped.match(text).hasMatch())
        text.remove(QLatin1Char(','));
    static const QRegularExpression number(QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch parts = number.match(text);
    if (!parts.hasMatch())
        return Quantity::NotNumber;
    const QString decimals = parts.captured(3);
    // Every decimal must be 0. A bare point as in "100." has no decimals and passes too.
    if (!decimals.isEmpty() && decimals.count(QLatin1Char('0')) != decimals.size())
        return Quantity::NotWhole;
    const QString digits = parts.captured(2);
    bool fits = false;
    const qint64 magnitude = digits.toLongLong(&fits);
    const bool negative = parts.captured(1) == QLatin1String("-") && magnitude != 0;
    if (negative)
        return Quantity::Negative;
    // Digits beyond 64 bits make toLongLong return 0 with fits false; without the test of fits
    // that 0 would pass as a valid quantity.
    if (!fits || magnitude > maximum)
        return Quantity::TooLarge;
    *value = magnitude;
    return Quantity::Whole;
}

QString BasketText::quantityReason(Quantity kind, const QString& cell)
{
    const QString shown = cell.trimmed();
    switch (kind) {
    case Quantity::Whole:
        return QString();
    case Quantity::Empty:
        return QStringLiteral("没有数量");
    case Quantity::NotNumber:
        return QStringLiteral("数量“%1”不是数字").arg(shown);
    case Quantity::NotWhole:
        return QStringLiteral("数量“%1”不是整数").arg(shown);
    case Quantity::Negative:
        return QStringLiteral("数量“%1”为负数").arg(shown);
    case Quantity::TooLarge:
        return QStringLiteral("数量“%1”超出范围").arg(shown);
    }
    return QString();
}

QString BasketText::listed(const QStringList& notes)
{
    QString text = notes.mid(0, kNamedRows).join(QLatin1Char('\n'));
    // With 25 notes the text has 20 of them and a last line that counts the other 5.
    if (notes.size() > kNamedRows)
        text += QStringLiteral("\n……另有%1行未导入").arg(notes.size() - kNamedRows);
    return text;
}

// Searches row by row and from left to right, and the first cell that names codes wins. When none
// does, header is left untouched.
bool BasketText::findHeader(const QList<QStringList>& rows, Header* header)
{
    for (int row = 0; row < rows.size() && row < kHeaderRows; ++row) {
        const QStringList& cells = rows[row];
        for (int cell = 0; cell < cells.size(); ++cell) {
            const QString text = cells[cell].trimmed();
            if (!text.contains(QStringLiteral("代码")) && !text.contains(QLatin1String("code"), Qt::CaseInsensitive))
                continue;
            header->row = row;
            header->code = cell;
            // The default when no quantity title follows; it lies past the row's end if the code
            // title is the last cell.
            header->quantity = cell + 1;
            for (int next = cell + 1; next < cells.size(); ++next) {
                const QString name = cells[next].trimmed();
                // The first three names may be part of a longer title, such as 数量(股), but qty must
                // be the whole title.
                if (name.contains(QStringLiteral("数量")) || name.contains(QStringLiteral("股数"))
                    || name.contains(QLatin1String("quantity"), Qt::CaseInsensitive)
                    || name.compare(QLatin1String("qty"), Qt::CaseInsensitive) == 0) {
                    header->quantity = next;
                    break;
                }
            }
            return true;
        }
    }
    return false;
}

// Returns a text even for a refused cell, so the caller has to look at reason, which is set on a
// problem but never cleared and must come in empty. A null reason skips the report. 600000.SZ, for
// example, returns 600000 with a reason, because 6 is not a first digit of a Shenzhen code.
QString BasketText::marketCode(const QString& cell, QString* reason)
{
    const QString written = cell.trimmed();
    static const QRegularExpression suffixed(QStringLiteral("^(\\d{6})\\.(SH|SS|SZ)$|^(\\d{5})\\.(HK)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = suffixed.match(written);
    if (match.hasMatch()) {
        const bool hongKong = !match.captured(3).isEmpty();
        const QString digits = hongKong ? match.captured(3) : match.captured(1);
        // Empty for a Hong Kong code, whose suffix is in the fourth group. SS is not told apart
        // from SH below.
        const QString market = match.captured(2).toUpper();
        // Shanghai codes begin 5, 6 or 9, Shenzhen codes 0 to 3
        const bool fits = hongKong || (market == QLatin1String("SZ") ? QStringLiteral("0123").contains(digits[0])
                                                                     : QStringLiteral("569").contains(digits[0]));
        if (!fits && reason)
            *reason = QStringLiteral("代码与市场后缀不符");
        return digits;
    }
    // The length is that of the GBK bytes, so a Chinese character counts as two.
    if (win32::toGbk(written).size() > 23 && reason)
        *reason = QStringLiteral("代码超过23个字符");
    return written;
}

// Tries the code as written, then padded to six digits, then to five: 700 gives 000700 if that is
// known, else 00700 if that is known, else 000700. Without a lookup function only the length rule
// at the end applies.
QString BasketText::resolvedCode(const QString& code, const Known& known)
{
    if (known && known(code))
        return code;
    static const QRegularExpression number(QStringLiteral("^\\d{1,5}$"));
    bool fits = false;
    const qlonglong value = code.toLongLong(&fits);
    // Zero, texts with other characters and numbers of six or more digits are not padded.
    if (!number.match(code).hasMatch() || !fits || value <= 0)
        return code;
    const QString six = QStringLiteral("%1").arg(value, 6, 10, QLatin1Char('0'));
    const QString five = QStringLiteral("%1").arg(value, 5, 10, QLatin1Char('0'));
    if (known && known(six))
        return six;
    // For a code of five digits the padded form is the code itself, which was looked up at the
    // start.
    if (known && five != code && known(five))
        return five;
    return code.size() < 5 ? six : code;
}

} // namespace comb
