#pragma once

#include "viewkit/table/BaseTableView.h"

class QTableView;

// The basket table: its first columns (the row number and the whole "样本信息" group) stay in
// place in an overlay table while the rest scrolls; the overlay shares the model, selection,
// delegate, sorting and marks with the table under it.
class BasketView : public BaseTableView
{
    Q_OBJECT

public:
    explicit BasketView(QWidget* parent = nullptr);
    ~BasketView() override;

    // Columns 0 to count - 1 stay in place; a count below 1 or above the column count is refused.
    void setFrozenColumnCount(int count);
    int getFrozenColumnCount() const;
    QTableView* getFrozenView() const;

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void initFrozenView();
    void connectFrozenView();
    // Shows the frozen columns in the overlay with the table's widths and hides the others.
    void applyFrozenColumns();
    void updateFrozenGeometry();
    int frozenWidth() const;

    QTableView* frozenView = nullptr;
    int frozenColumnCount = 0;
};
