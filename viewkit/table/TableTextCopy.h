#pragma once

#include <QString>
#include <functional>

// The text the tables put on the clipboard: the header line, then one line per row; every
// cell is followed by a tab and every line by "\r\n", as spreadsheets paste it.
class TableTextCopy
{
public:
    // Columns and rows from first to last, both included; the callbacks get those positions.
    static QString text(int firstColumn, int lastColumn, int firstRow, int lastRow,
                        const std::function<QString(int column)>& headerText,
                        const std::function<QString(int row, int column)>& cellText);
    // Replaces the system clipboard (not the selection).
    static void toClipboard(const QString& text);
};
