#pragma once

#include <QHeaderView>
#include <QList>

class QMenu;

// The table header that sorts by its own clicks: a press and release on one sortable section
// cycles it through no sort, descending and ascending and announces the new order.
class BaseHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    enum SortOrder { NoSort = 0, Descending = 1, Ascending = 2 };
    Q_ENUM(SortOrder)

    explicit BaseHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    void appendUnsortIndex(int section);
    void setUnsortIndexs(const QList<int>& sections);
    QList<int> getUnsortIndexs() const;
    // Shown on a right click; the header takes the menu over.
    void setHeaderMenu(QMenu* menu);
    QMenu* getHeaderMenu() const;

signals:
    void sortOrderChanged(int index, BaseHeaderView::SortOrder order);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

    SortOrder getNextOrder(SortOrder order) const;
    // Takes the sort state from the sort indicator, as the view left it.
    void takeSortStateFromIndicator();

private:
    int positionOf(const QMouseEvent* event) const;

    QMenu* m_headerMenu = nullptr;
    QList<int> m_unsortIndexs;
    int m_pressedSection = -1;
    int m_pressedVisual = -1;
    int m_sortSection = -1;
    SortOrder m_sortOrder = NoSort;
};
