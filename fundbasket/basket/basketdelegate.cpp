/*
 * Draws one basket cell by looking up its row record and asking the model for text, alignment and
 * colour, then handing the filled style option to CellPainting. Both the model and the proxy must
 * be set before painting, because paint maps proxy indexes to source rows and returns at once
 * while either is null. A selected cell with a coloured value takes a second path, in which its
 * text is drawn by hand over the finished background.
 */
#include "fundbasket/basket/basketdelegate.h"

#include "fundbasket/basket/basketmodel.h"
#include "viewkit/table/BaseTableProxy.h"
#include "viewkit/table/CellPainting.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

BasketDelegate::BasketDelegate(QObject* parent)
    : BaseTableDelegate(parent)
{
}

BasketDelegate::~BasketDelegate() = default;

void BasketDelegate::setBasketModel(BasketModel* basketModel)
{
    model = basketModel;
}

void BasketDelegate::setBasketProxy(BaseTableProxy* basketProxy)
{
    proxy = basketProxy;
}

void BasketDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    if (!index.isValid() || !model || !proxy)
        return;
    QStyleOptionViewItem cell(option);
    // The index may belong to the proxy or to the model itself; one from elsewhere finds no record
    // and gets no record text.
    const QModelIndex source = index.model() == proxy ? proxy->mapToSource(index) : index;
    const BasketListInfo* info = source.model() == model ? model->rowRecord(source.row()) : nullptr;
    const int column = source.column();
    if (info && column >= 0 && column < model->columnCount() - 1) {
        const QVariant font = index.data(Qt::FontRole);
        if (font.isValid()) {
            // resolve fills whatever the model's font leaves unset from the cell's own font. The
            // metrics must follow, because the elision further down measures with them.
            cell.font = qvariant_cast<QFont>(font).resolve(cell.font);
            cell.fontMetrics = QFontMetrics(cell.font);
        }
        cell.features |= QStyleOptionViewItem::HasDisplay;
        cell.palette.setColor(QPalette::All, QPalette::Text, model->getTextColor());
        cell.displayAlignment = model->columnAlignment(column);
        if (column == BasketModel::UntradeColumn) {
            cell.features |= QStyleOptionViewItem::HasCheckIndicator;
            // The mark belongs to the source row, the number below to the shown row: source row 7
            // sorted to the top is numbered 1.
            cell.checkState = model->getRowCheck(source.row()) ? Qt::Checked : Qt::Unchecked;
        } else if (column == BasketModel::OrderColumn) {
            cell.text = QString::number(index.row() + 1);   // the place in the shown order
        } else {
            cell.text = model->cellText(*info, column);
            cell.palette.setColor(QPalette::All, QPalette::Text, model->cellColor(*info, column));
        }
    }
    cell.state &= ~QStyle::State_HasFocus;
    CellPainting::keepTextColourWhenSelected(cell);
    const QColor shownColour = cell.palette.color(QPalette::Text);
    if (!(cell.state & QStyle::State_Selected) || cell.text.isEmpty() || shownColour == model->getTextColor()) {
        CellPainting::draw(painter, cell);
        return;
    }
    // a style sheet's colour for selected items would turn a rise or a fall black: the style
    // draws the cell without its text, and the text follows in its own colour
    const QString text = cell.text;
    cell.text.clear();
    CellPainting::draw(painter, cell);
    // The text goes back before the rectangle is requested, since the style lays the cell out from
    // it.
    cell.text = text;
    const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
    const QRect textRect =
        style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget).adjusted(margin, 0, -margin, 0);
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(shownColour);
    painter->drawText(textRect, int(cell.displayAlignment),
                      cell.fontMetrics.elidedText(text, cell.textElideMode, textRect.width()));
    painter->restore();
}
