#pragma once

#include "viewkit/table/BaseHeaderView.h"

// The basket table's header in two rows: a group cell ("样本信息", "买入", "卖出", "其他")
// spanning its columns above each column's own title. Columns of a group of one are painted
// whole with their title.
class BasketHeader : public BaseHeaderView
{
    Q_OBJECT

public:
    explicit BasketHeader(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~BasketHeader() override;

    // Pixels at the left of the header that another widget covers (the frozen columns of the
    // table): group titles are centred in the part of their cell that shows.
    void setCoveredWidth(int width);
    int coveredWidth() const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int m_coveredWidth = 0;
};
