#pragma once

#include <QString>

class QAbstractItemDelegate;

// One declared column of a table view: title, width in pixels, Qt alignment flags and an
// optional delegate of that column (the view does not take it over).
struct BaseHeaderSetItem
{
    QString text;
    int width = 0;
    int alignment = 0;
    QAbstractItemDelegate* delegate = nullptr;
};
