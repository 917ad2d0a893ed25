#pragma once

#include "viewkit/record/RecordTableModel.h"
#include "viewkit/table/BaseTableModel.h"

#include <QByteArray>
#include <QColor>
#include <QList>

// The generic record table's model: a block of fixed-size records shown through columns that
// each name a field's storage (data type) and its presentation (show type). Subclasses that
// translate their own codes override the row-and-column forms and fall back to these.
class TZTableModel : public RecordTableModel<BaseTableModel>
{
    Q_OBJECT

public:
    explicit TZTableModel(QObject* parent = nullptr);

    void setTcRowByteSize(int bytes);
    int getTcRowByteSize() const;
    void setTcColumnSet(const QList<int>& offsets, const QList<int>& sizes,
                        const QList<int>& dataTypes, const QList<int>& showTypes);
    // setByteData in both forms, clearModelData and rowCount come with RecordTableModel.
    QByteArray getByteData() const;
    bool tcRowIsValid(int row) const;
    QByteArray getByteRow(int row) const;
    // Replaces one record; anything but exactly one record changes nothing.
    bool setByteRow(const QByteArray& data, int row);
    bool setByteRow(const char* data, int row);

    virtual QVariant getTcModelRawData(int row, int column) const;
    QVariant getTcModelRawData(const QModelIndex& index) const override;
    virtual QVariant getTcModelDisplayData(int row, int column) const;
    QVariant getTcModelDisplayData(const QModelIndex& index) const override;
    virtual QVariant getTcModelColorData(int row, int column) const;
    QVariant getTcModelColorData(const QModelIndex& index) const override;
    virtual QVariant getTcModelBackgroundData(int row, int column) const;
    QVariant getTcModelBackgroundData(const QModelIndex& index) const override;

    // The show type of a declared column, 0 for any other column.
    int showTypeOf(int column) const;

protected:
    QList<int> m_dataTypes;
};
