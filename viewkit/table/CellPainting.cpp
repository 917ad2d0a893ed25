/*
 * Draws table cells by editing a style option and leaving text, check box and highlight to the
 * style. A record cell first goes through recordCellOf, which yields the model index to read from.
 * paintRecordCell then works on a copy of the option: prepareRecordCell fills it in and paints any
 * bar or background directly, and draw lays the style's content on top. Nothing is kept between
 * calls, so the result depends on that order and on the arguments.
 */
#include "viewkit/table/CellPainting.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

void CellPainting::keepTextColourWhenSelected(QStyleOptionViewItem& cell)
{
    if (!(cell.state & QStyle::State_Selected))
        return;
    QBrush text = cell.palette.brush(QPalette::Text);
    // Only exact black is swapped; a colour such as 1, 1, 1 stays as it is.
    if (text.color() == QColor(Qt::black))
        text.setColor(Qt::white);
    cell.palette.setBrush(QPalette::HighlightedText, text);
}

void CellPainting::draw(QPainter* painter, const QStyleOptionViewItem& cell)
{
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}

QModelIndex CellPainting::recordCellOf(const QModelIndex& viewIndex, const QAbstractProxyModel* proxy,
                                       const QAbstractItemModel* model)
{
    if (!viewIndex.isValid() || !model)
        return QModelIndex();
    const QModelIndex source =
        proxy && viewIndex.model() == proxy ? proxy->mapToSource(viewIndex) : viewIndex;
    // An index that fails to map has a null model and is rejected here too. With five columns, 0
    // to 3 pass and 4, the filler, does not.
    if (source.model() != model || source.row() >= model->rowCount()
        || source.column() >= model->columnCount() - 1)
        return QModelIndex();
    return source;
}

CellPainting::Content CellPainting::recordContent(int type)
{
    // The mask drops the flags, so 0x1000001 is still kind 1.
    switch (type & 0xFFFF) {
    case 1:
        return CheckIndicator;
    case 2:
        return RowNumber;
    default:
        return DisplayText;
    }
}

void CellPainting::paintRecordCell(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& viewIndex, const QModelIndex& modelIndex,
                                   int type, bool checked)
{
    if (!modelIndex.isValid()) {
        draw(painter, option);
        return;
    }
    QStyleOptionViewItem cell(option);
    prepareRecordCell(painter, cell, viewIndex, modelIndex, recordContent(type), checked, type);
    draw(painter, cell);
}

void CellPainting::prepareRecordCell(QPainter* painter, QStyleOptionViewItem& cell,
                                     const QModelIndex& viewIndex, const QModelIndex& modelIndex,
                                     Content content, bool checked, int flags)
{
    const QVariant font = modelIndex.data(Qt::FontRole);
    if (font.isValid()) {
        // Attributes the model font leaves unset come from the option's font; the metrics must
        // then be rebuilt to match.
        cell.font = qvariant_cast<QFont>(font).resolve(cell.font);
        cell.fontMetrics = QFontMetrics(cell.font);
    }
    cell.state &= ~QStyle::State_HasFocus;
    cell.features |= QStyleOptionViewItem::HasDisplay;
    // Black is the default that keepTextColourWhenSelected later turns white, unless a foreground
    // colour replaces it below.
    cell.palette.setBrush(QPalette::Text, QColor(Qt::black));
    cell.displayAlignment = Qt::Alignment(modelIndex.data(Qt::TextAlignmentRole).toInt());

    switch (content) {
    case CheckIndicator:
        cell.features |= QStyleOptionViewItem::HasCheckIndicator;
        cell.checkState = checked ? Qt::Checked : Qt::Unchecked;
        break;
    case RowNumber:
        // The view row is used, so numbers run from 1 down the screen whatever the sort.
        cell.text = QString::number(viewIndex.row() + 1);
        break;
    case DisplayText: {
        cell.text = modelIndex.data(Qt::DisplayRole).toString();
        const QVariant colour = modelIndex.data(Qt::ForegroundRole);
        if (colour.canConvert<QBrush>())
            cell.palette.setBrush(QPalette::Text, qvariant_cast<QBrush>(colour));
        break;
    }
    }

    // The bar wins when both flags are set; a raw value of 45 gives ratio 0.45.
    if (flags & ProgressBar)
        fillProgressBar(painter, cell, modelIndex.data(Qt::InitialSortOrderRole).toDouble() / 100.0);
    else if (flags & Background)
        fillBackground(painter, cell, qvariant_cast<QBrush>(modelIndex.data(Qt::BackgroundRole)));
    keepTextColourWhenSelected(cell);
}

void CellPainting::fillProgressBar(QPainter* painter, QStyleOptionViewItem& cell, double ratio)
{
    const QColor done(0, 167, 179);
    const QColor rest(0, 223, 179);
    QLinearGradient bar(cell.rect.topLeft(), cell.rect.topRight());
    bar.setColorAt(0, done);
    if (ratio >= 0 && ratio <= 1) {
        bar.setColorAt(ratio, done);
        // Two stops 0.00001 apart make a sharp edge: at 0.45 the second colour starts at 0.45001.
        // Near 1 that stop would pass the gradient's end, so it is left out.
        if (ratio < 0.99999) {
            bar.setColorAt(ratio + 0.00001, rest);
            bar.setColorAt(1, rest);
        }
    }
    clearBackgroundBrushes(cell);
    painter->fillRect(cell.rect, bar);
}

void CellPainting::fillBackground(QPainter* painter, QStyleOptionViewItem& cell, const QBrush& brush)
{
    painter->fillRect(cell.rect, brush);
    clearBackgroundBrushes(cell);
}

void CellPainting::clearBackgroundBrushes(QStyleOptionViewItem& cell)
{
    cell.backgroundBrush = Qt::NoBrush;
    // In a selected row the style would otherwise paint its highlight over the fill.
    if (cell.state & QStyle::State_Selected)
        cell.palette.setBrush(QPalette::Highlight, Qt::NoBrush);
}
