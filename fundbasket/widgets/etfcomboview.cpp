/*
 * Keeps the current row of the picker's list and turns moves of it into texts. select, nextText
 * and previousText move it through setCurrentRow, which emits currentRowChanged before they
 * return. currentText does the same when no row is current, so merely reading it can change the
 * row.
 */
#include "fundbasket/widgets/etfcomboview.h"

#include "fundbasket/widgets/etfcombomodel.h"

EtfComboView::EtfComboView(QWidget* parent)
    : QListView(parent)
    , m_model(new EtfComboModel(this))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setModel(m_model);
    // Connected after setModel, so the view's own reset has already cleared the current row when
    // modelReseted goes out.
    connect(m_model, &QAbstractItemModel::modelReset, this, &EtfComboView::modelReseted);
}

EtfComboModel* EtfComboView::comboModel() const
{
    return m_model;
}

int EtfComboView::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void EtfComboView::setCurrentRow(int row)
{
    // A group switch clears the current row first, so the same row number in the other list still
    // counts as a change.
    if (row < 0 || row == currentRow() || row >= m_model->rowCount())
        return;
    setCurrentIndex(m_model->index(row));
    emit currentRowChanged(row);
}

int EtfComboView::select(const QString& text)
{
    const int row = m_model->findCode(text);
    if (row >= 0)
        setCurrentRow(row);
    return row;
}

QString EtfComboView::textOf(int row) const
{
    return m_model->data(m_model->index(row), Qt::DisplayRole).toString();
}

QString EtfComboView::currentText()
{
    if (currentRow() < 0 && m_model->rowCount() > 0)
        setCurrentRow(0);
    return textOf(currentRow());
}

QString EtfComboView::nextText()
{
    const int row = currentRow();
    if (row >= 0 && row < m_model->rowCount() - 1) {
        setCurrentRow(row + 1);
        return textOf(row + 1);
    }
    return currentText();
}

QString EtfComboView::previousText()
{
    const int row = currentRow();
    if (row > 0) {
        setCurrentRow(row - 1);
        return textOf(row - 1);
    }
    return currentText();
}
