#pragma once

#include <QPointer>
#include <QString>

class BaseTableView;

// Keeps the layout file of one of the module's tables (widths, and through the model its
// column order): read when the table is built, written when its owner goes, so that the
// layout holds across a reopen of the module and a restart. A member of the owning view,
// declared after nothing that the table needs: it is destroyed before the owner's children.
class TableLayoutKeeper
{
public:
    TableLayoutKeeper() = default;
    ~TableLayoutKeeper();
    TableLayoutKeeper(const TableLayoutKeeper&) = delete;
    TableLayoutKeeper& operator=(const TableLayoutKeeper&) = delete;

    // Gives the table its layout file "EquityDeskTable_<name>.json" beside the module's
    // settings and applies what the file holds.
    void keep(BaseTableView* view, const QString& name);
    // Writes the layout now; false when nothing is kept or the file cannot be written.
    bool save() const;

    static QString layoutPath(const QString& name);

private:
    QPointer<BaseTableView> m_view;
};
