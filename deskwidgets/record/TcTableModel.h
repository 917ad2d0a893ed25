#pragma once

#include "deskwidgets/table/BasicTableModel.h"
#include "viewkit/record/RecordTableModel.h"

#include <QByteArray>
#include <QList>

// The record table of the trading plug-ins: a block of fixed-size records as the trading core
// hands them out, shown through a column set of offsets, sizes and type codes. Plug-ins
// override the raw, display and colour forms for their own codes and fall back to these.
class TcTableModel : public RecordTableModel<BasicTableModel>
{
    Q_OBJECT

public:
    explicit TcTableModel(QObject* parent = nullptr);

    void setTcItemSize(int bytes);
    void setTcColumnSet(const QList<int>& offsets, const QList<int>& sizes, const QList<int>& types);
    // setByteData in both forms, clearModelData and rowCount come with RecordTableModel.

    // Pointers into the model's block, valid until the next setByteData or clearModelData;
    // null outside the table.
    const char* getItemData(int row) const;
    const char* getUnitData(int row, int column) const;
    // Frees a buffer in data, then hands out a copy of the whole records (only when the block
    // holds whole records) for the caller to free with releaseModelData(data, true).
    void getListData(char*& data, int& count) const;
    void getListData(QByteArray& data) const;
    static void releaseModelData(void*& data, bool isArray);
    static void releaseModelData(char*& data, bool isArray);

    QVariant getRowColumnData(int column, int row) const;
    QVariant getTcModelRawData(const QModelIndex& index) const override;
    QVariant getTcModelDisplayData(const QModelIndex& index) const override;
    QVariant getTcModelColorData(const QModelIndex& index) const override;

    // The type code of a declared column with its painting flags, 0 for any other column.
    int columnType(int column) const;

};
