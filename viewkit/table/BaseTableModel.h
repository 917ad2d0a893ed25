#pragma once

#include "viewkit/table/BaseTableData.h"

#include <QAbstractTableModel>
#include <QItemSelectionRange>
#include <QJsonValue>
#include <QList>
#include <QSharedPointer>
#include <QVariant>
#include <functional>

class QStandardItem;
class BaseTableView;

// The configurable model behind the terminal's tables: header items ending in an empty filler
// column, shared row objects that answer their own cells, an optional check column whose marks
// survive a reload by the value of a compare column, row swapping by drag and drop and a
// tab-separated copy to the clipboard.
class BaseTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit BaseTableModel(QObject* parent = nullptr);
    ~BaseTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The model owns the items it is given; items of the old list that the new one does not
    // hold are deleted once the views have moved on.
    virtual void setHorHeader(const QList<QStandardItem*>& items);
    virtual void setVerHeader(const QList<QStandardItem*>& items);
    virtual void setModelAlign(const QList<Qt::Alignment>& alignments);
    virtual void setBasicTableData(QList<QSharedPointer<BaseTableData>> rows);
    virtual QList<QSharedPointer<BaseTableData>> getBasicTableData() const;
    virtual QVariant getModelData(const QModelIndex& index, int role) const;
    virtual bool setModelData(const QModelIndex& index, const QVariant& value, int role);
    virtual Qt::ItemFlags getModelFlags(const QModelIndex& index) const;
    virtual void clearModelData();
    virtual bool swapModelData(const QModelIndex& first, const QModelIndex& second);
    // Two invalid indexes copy every column but the filler and every row; a valid from or to
    // bounds the copy with its own cell included.
    virtual void copyAllDataToClipboard(const QModelIndex& from, const QModelIndex& to);
    // What a view keeps under "model" in its layout file; null here.
    virtual QJsonValue saveConfig();
    virtual void loadConfig(const QJsonValue& config);

    void setCheckItemColumn(int column);
    int getCheckItemColumn() const;
    void setCheckCompareColumn(int column);
    int getCheckCompareColumn() const;
    void setMoveEnable(bool enable);
    bool getMoveEnable() const;

    void checkAllRow(bool checked);
    // Alternates between checking and unchecking every row, whatever single rows did between.
    void checkAllRowReverse();
    void checkRow(int row, bool checked);
    // Gives the row the state and every other row the opposite one.
    void checkRowOnly(int row, bool checked);
    void checkRowReverse(int row);
    bool getRowCheck(int row) const;
    QList<bool> getAllRowCheck() const;

signals:
    void modelCheckChanged(int row, bool ischecked);
    void modelCheckAllChanged(bool ischecked);

protected:
    // Remembers the compare-column values of the checked rows ...
    virtual void saveCheckState();
    // ... and checks the rows that show one of them again, wherever they are now.
    virtual void restoreCheckState();
    // Replaces the row data through replace, keeping the check marks: data of the same shape
    // (row count, or byte length of a record block) reports every cell changed, other data
    // resets the model.
    void reloadKeepingChecks(bool sameShape, const std::function<void()>& replace);
    // The same for data of the same shape whose changed cells the caller knows: changed gives,
    // after replace, the box of cells to report (none when invalid); marks the restore moved
    // are reported on the check column.
    void reloadChangedCells(const std::function<void()>& replace,
                            const std::function<QItemSelectionRange()>& changed);
    bool checkRowInRange(int row) const;

    QList<QStandardItem*> m_horHeaderItems;   // the last one is the empty filler column
    QList<QStandardItem*> m_verHeaderItems;
    QList<Qt::Alignment> m_alignments;        // one per column, filler excluded
    QList<QSharedPointer<BaseTableData>> m_rows;
    bool m_moveEnable = false;
    int m_checkItemColumn = -1;
    int m_checkCompareColumn = -1;
    QList<bool> m_checkStates;                // one per row while a check column is set
    bool m_allChecked = false;                // state last applied by checkAllRowReverse
    QList<QVariant> m_savedCompareValues;

private:
    friend class BaseTableView;   // hands the header items over to a replacing model

    void replaceHeaderItems(QList<QStandardItem*>& current, const QList<QStandardItem*>& items);
    // Forgets the header items and alignments without deleting them: a new model took them.
    void giveUpHeaderItems();
    void emitCheckColumnChanged();
    void emitCheckCellChanged(int row);
    bool isDataColumn(const QModelIndex& index) const;
};
