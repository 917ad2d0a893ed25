#pragma once

#include "platform/win32/StoredFile.h"
#include "viewkit/table/BaseHeaderSetItem.h"

#include <QList>
#include <QString>
#include <QTableView>

class QAbstractProxyModel;
class QMenu;
class BaseHeaderView;
class BaseTableDelegate;
class BaseTableModel;
class BaseTableProxy;

// The table widget of the terminal's lists: a sort-cycling header, a typed sort and filter
// proxy, a delegate that keeps cell colours in selected rows, a context menu, click signals
// with source indexes, a tab-separated copy and a column layout kept in a JSON file.
class BaseTableView : public QTableView
{
    Q_OBJECT

public:
    explicit BaseTableView(QWidget* parent = nullptr);
    ~BaseTableView() override;

    // Setters ignore null and the current object; the replaced one is deleted later.
    void setTableModel(BaseTableModel* model);
    BaseTableModel* getTableModel() const;
    void setTableProxy(BaseTableProxy* proxy);
    BaseTableProxy* getTableProxy() const;
    void setTableDelegate(BaseTableDelegate* delegate);
    BaseTableDelegate* getTableDelegate() const;
    void setHorHeader(BaseHeaderView* header);
    BaseHeaderView* getHorHeader() const;
    void setContextMenu(QMenu* menu);
    QMenu* getContextMenu() const;

    // Declares the columns, followed by the empty filler column the view stretches.
    void setHorHeaderLabels(const QList<BaseHeaderSetItem>& items);
    void setHorHeaderLabels(const QList<QString>& titles);

    void setConfigPath(const QString& path);
    QString getConfigPath() const;
    void setDragDropMoveEnable(bool enable);
    // The source-model index of a view index.
    QModelIndex modelDataIndex(const QModelIndex& index) const;

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // For a table whose model reports the cells that moved and whose cells look only at their
    // own values: a change of a range repaints the range's cells in sight, not the viewport.
    void setRepaintsChangedCellsOnly(bool only) { m_repaintsChangedCellsOnly = only; }
    // Copies in on-screen order, the filler column included when to is invalid.
    virtual void copyAllDataToClipboard(const QModelIndex& from, const QModelIndex& to);
    // An empty path means the layout path; false when the file cannot be written whole (the
    // file before stays as it was).
    virtual bool saveConfig(const QString& path) const;
    // False, with no width changed, for a missing, unreadable or non-object file; one with
    // bytes that are no layout is first kept aside.
    virtual bool loadConfig(const QString& path);
    // What the owner tells the user when the last loadConfig kept the file aside: which file,
    // and the copy's name; empty otherwise.
    QString keptLayoutNotice() const;

public slots:
    // order 1 descending, 2 ascending; a negative column or order 0 shows the source order.
    void tableSortByColumn(int column, int order);

signals:
    void tableClicked(QModelIndex logicIndex);
    void tableDoubleClicked(QModelIndex logicIndex);
    void tableRightClicked();

protected:
    // The parts a twin of this view builds on instead of the default ones.
    struct DefaultParts
    {
        QAbstractProxyModel* proxy;
        BaseTableModel* model;
        BaseTableDelegate* delegate;
        BaseHeaderView* header;
    };
    BaseTableView(QWidget* parent, const DefaultParts& parts);

    void initDefaultModel(QAbstractProxyModel* proxy, BaseTableModel* model);
    void initDefualtDelegate(BaseTableDelegate* delegate);
    void initDefaultHeader(BaseHeaderView* header);
    void initDefaultSet();

    void contextMenuEvent(QContextMenuEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QVector<int>& roles = QVector<int>()) override;

    void installProxy(QAbstractProxyModel* proxy);
    QAbstractProxyModel* proxyModel() const;

    // The header signal that toggles every row's check mark on a record table's check column.
    enum class CheckToggle { OnPress, OnClick };
    // Declares the columns of a record table: the check column (-1 none) is unsortable and its
    // header toggles every row, the order column (-1 none) shows the proxy's row numbers.
    void declareRecordColumns(const QList<BaseHeaderSetItem>& columns, int checkColumn,
                              int orderColumn, BaseTableProxy* proxy, CheckToggle toggle);

private:
    void rememberSelectedRow();
    void selectRememberedRow();

    QMenu* m_contextMenu = nullptr;
    BaseHeaderView* m_header = nullptr;
    BaseTableModel* m_model = nullptr;
    BaseTableDelegate* m_delegate = nullptr;
    QAbstractProxyModel* m_proxy = nullptr;
    int m_rememberedRow = -1;   // view row selected when the model last began a reset
    QString m_configPath;
    // the layout file last read: one that could not be read is kept aside before a save
    mutable win32::StoredFile m_layoutFile;
    QMetaObject::Connection m_checkToggle;
    bool m_repaintsChangedCellsOnly = false;
};
