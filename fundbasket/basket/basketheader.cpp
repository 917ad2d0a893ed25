/*
 * Paints a two-row header over the group lists that BasketModel builds from its column titles.
 * Each section of a larger group draws its own title in the lower half through the base class,
 * then the whole group cell in the upper half, so repainting one member gives the same group cell
 * as repainting another. The covered width set by the table limits where that group title may be
 * centred.
 */
#include "fundbasket/basket/basketheader.h"

#include "fundbasket/basket/basketmodel.h"
#include "viewkit/table/BaseTableProxy.h"

#include <QPainter>
#include <QStyleOptionHeader>
#include <algorithm>

BasketHeader::BasketHeader(Qt::Orientation orientation, QWidget* parent)
    : BaseHeaderView(orientation, parent)
{
    // Group widths are summed over neighbouring logical columns, which is right only while
    // sections cannot be dragged elsewhere.
    setSectionsMovable(false);
    // a group cell spans its neighbours: a resized member repaints the whole header
    connect(this, &QHeaderView::sectionResized, this, [this]() { viewport()->update(); });
    // the table's two headers show one sort indicator; the click cycle starts from it
    connect(this, &QHeaderView::sortIndicatorChanged, this, [this]() { takeSortStateFromIndicator(); });
}

BasketHeader::~BasketHeader() = default;

void BasketHeader::setCoveredWidth(int width)
{
    if (width == m_coveredWidth)
        return;
    m_coveredWidth = width;
    viewport()->update();
}

int BasketHeader::coveredWidth() const
{
    return m_coveredWidth;
}

void BasketHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (rect.isEmpty())
        return;
    // The group lists live in the source model, so the view's model has to be a BaseTableProxy
    // directly over a BasketModel; otherwise the base paints the section at full height.
    const auto* proxy = qobject_cast<const BaseTableProxy*>(model());
    const auto* basket = proxy ? qobject_cast<const BasketModel*>(proxy->sourceModel()) : nullptr;
    if (!basket || logicalIndex < 0 || logicalIndex >= basket->getGroupSpans().size()
        || basket->getGroupSpans().at(logicalIndex) <= 1) {
        BaseHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }

    const int upperHeight = rect.height() / 2;
    // An odd height gives its spare pixel to the lower row: 41 splits into 20 and 21.
    const QRect lower(rect.x(), rect.y() + upperHeight, rect.width(), rect.height() - upperHeight);
    BaseHeaderView::paintSection(painter, lower, logicalIndex);

    // Finds the group's left edge from this section's. With member widths 80, 80, 80, 60 and 100,
    // the third member at x 500 has 160 pixels before it, so the group cell starts at 340 and is
    // 400 wide.
    const int groupStart = basket->getGroupStarts().at(logicalIndex);
    const int groupSpan = basket->getGroupSpans().at(logicalIndex);
    int groupWidth = 0;
    int leftOfSection = 0;
    for (int column = groupStart; column < groupStart + groupSpan; ++column) {
        groupWidth += sectionSize(column);
        if (column < logicalIndex)
            leftOfSection += sectionSize(column);
    }
    // the cell's part that shows: a group scrolled partly under the frozen columns or out of
    // the header keeps its title in the middle of what is in sight
    const QRect groupCell(rect.x() - leftOfSection, rect.y(), groupWidth, upperHeight);
    const int shownLeft = std::max(groupCell.left(), m_coveredWidth);
    const int shownRight = std::min(groupCell.right(), viewport()->width() - 1);
    if (shownRight < shownLeft)
        return;
    QStyleOptionHeader cell;
    initStyleOption(&cell);
    // QRect::right is the last pixel inside the rectangle, hence the + 1 when turning two edges
    // into a width.
    cell.rect = QRect(shownLeft, groupCell.top(), shownRight - shownLeft + 1, groupCell.height());
    cell.section = -1;
    cell.textAlignment = Qt::AlignCenter;
    cell.orientation = Qt::Horizontal;
    const int labelWidth = style()->subElementRect(QStyle::SE_HeaderLabel, &cell, this).width()
                           - 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, &cell, this);
    cell.text = cell.fontMetrics.elidedText(basket->getGroupTitles().at(logicalIndex), Qt::ElideRight,
                                            labelWidth);

    // The painter goes on to other sections, so the origin moved for a textured background is put
    // back at the end.
    const QPointF brushOrigin = painter->brushOrigin();
    const QVariant foreground = model()->headerData(logicalIndex, Qt::Horizontal, Qt::ForegroundRole);
    if (foreground.canConvert<QBrush>())
        cell.palette.setBrush(QPalette::ButtonText, qvariant_cast<QBrush>(foreground));
    const QVariant background = model()->headerData(logicalIndex, Qt::Horizontal, Qt::BackgroundRole);
    if (background.canConvert<QBrush>()) {
        cell.palette.setBrush(QPalette::Button, qvariant_cast<QBrush>(background));
        cell.palette.setBrush(QPalette::Window, qvariant_cast<QBrush>(background));
        painter->setBrushOrigin(cell.rect.topLeft());
    }
    style()->drawControl(QStyle::CE_Header, &cell, painter, this);
    painter->setBrushOrigin(brushOrigin);
}
