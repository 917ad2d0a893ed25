/*
 * Turns a left press and release on the same header place into one step of the sort cycle and
 * announces it with sortOrderChanged; the sorting is left to whoever listens. The press records
 * the section and its visual place, the release checks that place and clears the record. The last
 * state is kept in m_sortSection and m_sortOrder, and each show reloads both from the sort
 * indicator.
 */
#include "viewkit/table/BaseHeaderView.h"
#include "viewkit/table/ReplacePart.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

BaseHeaderView::BaseHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
    // Qt's own click sorting would fight the three-step cycle
    setSectionsClickable(false);
    qRegisterMetaType<BaseHeaderView::SortOrder>();
}

void BaseHeaderView::appendUnsortIndex(int section)
{
    m_unsortIndexs.append(section);
}

void BaseHeaderView::setUnsortIndexs(const QList<int>& sections)
{
    m_unsortIndexs = sections;
}

QList<int> BaseHeaderView::getUnsortIndexs() const
{
    return m_unsortIndexs;
}

void BaseHeaderView::setHeaderMenu(QMenu* menu)
{
    if (replacePart(m_headerMenu, menu))
        menu->setParent(this, menu->windowFlags());   // keeps it a pop-up
}

QMenu* BaseHeaderView::getHeaderMenu() const
{
    return m_headerMenu;
}

int BaseHeaderView::positionOf(const QMouseEvent* event) const
{
    return orientation() == Qt::Horizontal ? event->pos().x() : event->pos().y();
}

void BaseHeaderView::mousePressEvent(QMouseEvent* event)
{
    QHeaderView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const int section = logicalIndexAt(positionOf(event));
    m_pressedSection = -1;
    m_pressedVisual = -1;
    if (section < 0)
        return;
    // the header shows a splitter cursor over a resize handle: that press resizes
    const Qt::CursorShape shape = cursor().shape();
    if (shape == Qt::SplitHCursor || shape == Qt::SplitVCursor)
        return;
    if (!m_unsortIndexs.contains(section)) {
        m_pressedSection = section;
        m_pressedVisual = visualIndex(section);
    }
    // QHeaderView sends these itself only while sections are clickable, so both are sent by hand
    // here, at the press. Unsortable sections send them too, so a listener can react there without
    // a sort.
    emit sectionPressed(section);
    emit sectionClicked(section);
}

void BaseHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    QHeaderView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || m_pressedSection < 0)
        return;
    const int section = m_pressedSection;
    m_pressedSection = -1;
    // The base class has already moved a dragged section by now, so the same logical section would
    // lie under the pointer. Comparing visual places, say 2 at the press and 4 at the release,
    // tells a drag from a click.
    if (visualIndexAt(positionOf(event)) != m_pressedVisual)
        return;
    // Another section starts its cycle afresh: with section 3 descending, a click on section 1
    // gives descending, the next ascending, the third no sort.
    const SortOrder current = section == m_sortSection ? m_sortOrder : NoSort;
    m_sortOrder = getNextOrder(current);
    m_sortSection = section;
    emit sortOrderChanged(section, m_sortOrder);
}

void BaseHeaderView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (m_headerMenu)
        m_headerMenu->popup(event->globalPos());
}

void BaseHeaderView::showEvent(QShowEvent* event)
{
    QHeaderView::showEvent(event);
    takeSortStateFromIndicator();
}

void BaseHeaderView::takeSortStateFromIndicator()
{
    m_sortSection = sortIndicatorSection();
    if (m_sortSection < 0)
        m_sortOrder = NoSort;
    else
        m_sortOrder = sortIndicatorOrder() == Qt::AscendingOrder ? Ascending : Descending;
}

BaseHeaderView::SortOrder BaseHeaderView::getNextOrder(SortOrder order) const
{
    switch (order) {
    case NoSort:
        return Descending;
    case Descending:
        return Ascending;
    default:
        return NoSort;
    }
}
