/*
 * Turns one BoardRowData into the texts and colours of four labels, and translates between price
 * types and the words shown for them. The board uses the word in both directions: it writes it
 * when filling a row and reads it back when the row is clicked, so both tables and the switch must
 * stay free of duplicate words.
 */
#include "deskwidgets/market/ListRow.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Sell words run from level ten down to level one, matching the rising type numbers: type 1 is the
// tenth level and type 10 the first.
const char* const kAskWords[] = {"卖十", "卖九", "卖八", "卖七", "卖六", "卖五", "卖四", "卖三", "卖二", "卖一"};
const char* const kBidWords[] = {"买一", "买二", "买三", "买四", "买五", "买六", "买七", "买八", "买九", "买十"};

// An unset colour leaves the label to the list's style sheet.
QString colourSheet(const QColor& colour)
{
    if (!colour.isValid())
        return QString();
    return QStringLiteral("color:rgb(%1,%2,%3);").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

} // namespace

ListRow::ListRow(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    typeLabel = new QLabel(text, this);
    priceLabel = new QLabel(text, this);
    volumeLabel = new QLabel(text, this);
    changeLabel = new QLabel(text, this);
    typeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    priceLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    volumeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    changeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* label : {typeLabel, priceLabel, volumeLabel, changeLabel})
        layout->addWidget(label);
}

// Types 1 to 10 index the sell words and 12 to 21 the buy words, so 12 gives the first buy level.
// Type 22 has no word and returns an empty string.
QString ListRow::labelWord(int priceType)
{
    if (priceType >= 1 && priceType <= 10)
        return QString::fromUtf8(kAskWords[priceType - 1]);
    if (priceType >= 12 && priceType <= 21)
        return QString::fromUtf8(kBidWords[priceType - 12]);
    switch (priceType) {
    case 0: return QStringLiteral("涨停价");
    case 11: return QStringLiteral("最新价");
    case 23: return QStringLiteral("自动盘口");
    case 24: return QStringLiteral("跌停价");
    case 25: return QStringLiteral("对手价");
    case 26: return QStringLiteral("按盘价");
    default: return QString();
    }
}

int ListRow::priceTypeOf(const QString& word)
{
    // The empty check matters because type 22 has an empty word, which empty text would otherwise
    // match.
    for (int type = 0; type <= 26; ++type)
        if (!word.isEmpty() && labelWord(type) == word)
            return type;
    return -1;
}

void ListRow::setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void ListRow::setText(QAbstractButton* button, const QString& text)
{
    if (button->text() != text)
        button->setText(text);
}

void ListRow::setSheet(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

void ListRow::setRowData(BoardRowData d)
{
    // The leading space is part of the label's text, so whoever reads the word back has to trim it
    // before calling priceTypeOf.
    setText(typeLabel, QLatin1Char(' ') + labelWord(d.priceType));
    // Prices of zero, and those too small to count, leave the label blank. The same holds for
    // volumes of zero or less and for a change of zero.
    setText(priceLabel, d.price > 0.0000001 ? QString::number(d.price, 'f', d.decimals) : QString());
    setSheet(priceLabel, colourSheet(d.priceColor));
    setText(volumeLabel, d.volume <= 0 ? QString() : QString::number(d.volume));
    setSheet(volumeLabel, colourSheet(d.volumeColor));
    // Only a gain needs its sign added, since a negative number already carries one: 3 shows as
    // "+3" and -3 as "-3".
    setText(changeLabel, d.change > 0 ? QStringLiteral("+%1").arg(d.change)
                         : d.change < 0 ? QString::number(d.change) : QString());
    setSheet(changeLabel, colourSheet(d.changeColor));
    decimals = d.decimals;
}
