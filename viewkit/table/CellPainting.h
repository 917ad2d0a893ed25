#pragma once

#include <QStyleOptionViewItem>

class QAbstractItemModel;
class QAbstractProxyModel;
class QPainter;

// The painting steps the table delegates share.
class CellPainting
{
public:
    // What a record-table cell shows.
    enum Content { DisplayText, CheckIndicator, RowNumber };
    // Painting flags in the top byte of a record column's code.
    enum Flag { ProgressBar = 0x1000000, Background = 0x2000000 };

    // In a selected row the text keeps its own colour; black text shows white on the highlight.
    static void keepTextColourWhenSelected(QStyleOptionViewItem& cell);
    // Lets the style draw the prepared cell.
    static void draw(QPainter* painter, const QStyleOptionViewItem& cell);

    // The model cell a record delegate paints for a view index: mapped through the proxy, and
    // invalid unless it is a row of the model and a column before the filler.
    static QModelIndex recordCellOf(const QModelIndex& viewIndex, const QAbstractProxyModel* proxy,
                                    const QAbstractItemModel* model);
    // Paints a record-table cell whose column code is type (kind 1 check box, 2 row number,
    // the flags in the top byte); a view index with no record cell is drawn unchanged.
    static void paintRecordCell(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& viewIndex, const QModelIndex& modelIndex,
                                int type, bool checked);
    // The content a record column of that code shows.
    static Content recordContent(int type);

    // Prepares a record-table cell of the model index shown at viewIndex: model font, no focus
    // frame, the column's alignment, the content, then the progress bar (raw value in percent)
    // or the background fill of the flags, painted before the text.
    static void prepareRecordCell(QPainter* painter, QStyleOptionViewItem& cell,
                                  const QModelIndex& viewIndex, const QModelIndex& modelIndex,
                                  Content content, bool checked, int flags);

    // Fills the cell with the bar: 0, 167, 179 up to ratio, 0, 223, 179 after it; a ratio outside
    // 0 to 1 fills the whole bar in the first colour.
    static void fillProgressBar(QPainter* painter, QStyleOptionViewItem& cell, double ratio);
    static void fillBackground(QPainter* painter, QStyleOptionViewItem& cell, const QBrush& brush);

private:
    static void clearBackgroundBrushes(QStyleOptionViewItem& cell);
};
