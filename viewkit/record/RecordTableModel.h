#pragma once

#include "viewkit/record/RecordBlock.h"
#include "viewkit/record/RecordValueFormat.h"
#include "viewkit/table/TableRoles.h"

#include <QByteArray>
#include <QList>
#include <QItemSelectionRange>
#include <QModelIndex>
#include <algorithm>
#include <cstring>

// What both record tables do with their block: replace it keeping the check marks, empty it,
// count its rows and find a column's field in a record. Base is the table model the record
// table derives from (the generic or the plug-ins' one).
template <class Base>
class RecordTableModel : public Base
{
public:
    using Base::Base;

    void clearModelData() override
    {
        // an empty table is not reset again: its view would lay out and redraw for nothing
        if (m_records.bytes().isEmpty() && this->m_checkStates.isEmpty())
            return;
        this->beginResetModel();
        m_records.clear();
        this->m_checkStates.clear();
        this->endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_records.count();
    }

    // Display text, background, text colour and raw (sort) value of a cell.
    QVariant getModelData(const QModelIndex& index, int role) const override
    {
        switch (role) {
        case Qt::DisplayRole:
            return getTcModelDisplayData(index);
        case Qt::BackgroundRole:
            return getTcModelBackgroundData(index);
        case Qt::ForegroundRole:
            return getTcModelColorData(index);
        case TableRole::RawValue:
            return getTcModelRawData(index);
        default:
            return {};
        }
    }

    virtual QVariant getTcModelRawData(const QModelIndex& index) const = 0;
    virtual QVariant getTcModelDisplayData(const QModelIndex& index) const = 0;
    virtual QVariant getTcModelColorData(const QModelIndex& index) const = 0;
    // The fill of Background cells: 240, 153, 153.
    virtual QVariant getTcModelBackgroundData(const QModelIndex&) const
    {
        return RecordValueFormat::backgroundColour();
    }

    // The same byte length reports every cell changed (only the changed ones where the table
    // reports changed cells), another one resets; checks are kept.
    void setByteData(const QByteArray& data)
    {
        if (m_reportsChangedCells && data.size() == m_records.bytes().size()) {
            const QByteArray before = m_records.bytes();
            this->reloadChangedCells([&]() { m_records.setBytes(data); },
                                     [&]() { return changedCells(before); });
            return;
        }
        this->reloadKeepingChecks(data.size() == m_records.bytes().size(),
                                  [&]() { m_records.setBytes(data); });
    }

    // For a table whose cells each show their own field: a reload of the same length reports
    // the box of the cells whose field bytes changed, not every cell, so that its views and
    // column fit read again only what moved.
    void setReportsChangedCells(bool reports) { m_reportsChangedCells = reports; }

    // Copies count records; missing data or a count below 1 empties the table. False when an
    // empty table is left empty: it is not reset, so that a list polled every second while
    // it holds nothing neither lays out nor redraws its view.
    bool setByteData(const char* data, int count)
    {
        const QByteArray records = m_records.copyOfRecords(data, count);
        if (!records.isEmpty())
            setByteData(records);
        else if (!m_records.bytes().isEmpty())
            clearModelData();
        else
            return false;
        return true;
    }

protected:
    bool isDeclaredCell(int row, int column) const
    {
        return m_records.isValid(row) && column >= 0 && column < m_offsets.size();
    }

    RecordField fieldOf(int row, int column) const
    {
        if (!isDeclaredCell(row, column))
            return RecordField();
        return m_records.field(row, m_offsets.at(column), m_sizes.value(column, 0));
    }

    // The rows and declared columns whose field bytes differ between before and the block now
    // (of the same length); a single column is widened to its rows, so that a colour read from
    // a neighbouring field of the record (a price coloured by its change) follows it.
    QItemSelectionRange changedCells(const QByteArray& before) const
    {
        const int size = m_records.recordSize();
        const int rows = m_records.count();
        if (before.size() != m_records.bytes().size() || size < 1)
            return {};
        int firstRow = -1, lastRow = -1, firstColumn = -1, lastColumn = -1;
        for (int row = 0; row < rows; ++row) {
            const char* was = before.constData() + qsizetype(row) * size;
            const char* now = m_records.record(row);
            if (std::memcmp(was, now, std::size_t(size)) == 0)
                continue;
            for (int column = 0; column < m_offsets.size(); ++column) {
                const int offset = m_offsets.at(column);
                const int length = std::min(m_sizes.value(column, 0), size - offset);
                if (offset < 0 || length < 1 || std::memcmp(was + offset, now + offset, std::size_t(length)) == 0)
                    continue;
                firstRow = firstRow < 0 ? row : firstRow;
                lastRow = row;
                firstColumn = firstColumn < 0 ? column : std::min(firstColumn, column);
                lastColumn = std::max(lastColumn, column);
            }
        }
        if (firstRow < 0)
            return {};
        if (firstColumn == lastColumn) {
            firstColumn = 0;
            lastColumn = int(m_offsets.size()) - 1;
        }
        lastColumn = std::min(lastColumn, this->columnCount() - 1);
        return QItemSelectionRange(this->index(firstRow, firstColumn), this->index(lastRow, lastColumn));
    }

    // The presentation code of a declared column, 0 for any other column.
    int columnCode(int column) const { return m_columnCodes.value(column, 0); }

    RecordBlock m_records;
    QList<int> m_offsets;   // one per declared column, the filler has none
    QList<int> m_sizes;
    QList<int> m_columnCodes;   // the type code or the show type of each declared column
    bool m_reportsChangedCells = false;
};
