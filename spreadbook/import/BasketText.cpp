#include "spreadbook/import/BasketText.h"

#include "platform/win32/CodePage.h"
#include <QRegularExpression>
#include <QTextCodec>

namespace comb {

namespace {

bool startsWith(const QByteArray& bytes, const char* mark, int size)
{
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
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

QString BasketText::decode(const QByteArray& bytes)
{
    QString text;
    if (startsWith(bytes, "\xFF\xFE", 2) && decodeStrict("UTF-16LE", bytes.mid(2), text))
        return text;
    if (startsWith(bytes, "\xFE\xFF", 2) && decodeStrict("UTF-16BE", bytes.mid(2), text))
        return text;
    if (startsWith(bytes, "\xEF\xBB\xBF", 3))
        return QString::fromUtf8(bytes.mid(3));
    if (decodeStrict("UTF-8", bytes, text))
        return text;
    return win32::fromGbk(bytes);
}

bool BasketText::isText(const QByteArray& bytes)
{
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
                if (ch == QLatin1Char('\n'))
                    ++number;
                field += ch;
            }
            continue;
        }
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
            line.number = ++number;
        } else {
            field += ch;
            anything = true;
        }
    }
    endRecord();
    return lines;
}

QChar BasketText::separatorOf(const QString& text)
{
    int end = text.indexOf(QLatin1Char('\n'));
    const QString first = end < 0 ? text : text.left(end);
    return first.contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(',');
}

BasketText::Quantity BasketText::wholeQuantity(const QString& cell, qint64 maximum, qint64* value)
{
    QString text = cell.trimmed();
    if (text.isEmpty())
        return Quantity::Empty;
    // thousands separators only where a sheet puts them: 1,000 and 12,345,678
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    if (grouped.match(text).hasMatch())
        text.remove(QLatin1Char(','));
    static const QRegularExpression number(QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch parts = number.match(text);
    if (!parts.hasMatch())
        return Quantity::NotNumber;
    const QString decimals = parts.captured(3);
    if (!decimals.isEmpty() && decimals.count(QLatin1Char('0')) != decimals.size())
        return Quantity::NotWhole;
    const QString digits = parts.captured(2);
    bool fits = false;
    const qint64 magnitude = digits.toLongLong(&fits);
    const bool negative = parts.captured(1) == QLatin1String("-") && magnitude != 0;
    if (negative)
        return Quantity::Negative;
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
    if (notes.size() > kNamedRows)
        text += QStringLiteral("\n……另有%1行未导入").arg(notes.size() - kNamedRows);
    return text;
}

QString BasketText::paddedCode(const QString& cell)
{
    bool number = false;
    const qlonglong value = cell.toLongLong(&number);
    if (number && value > 0 && value < 100000)
        return QStringLiteral("%1").arg(value, 6, 10, QLatin1Char('0'));
    return cell;
}

} // namespace comb
