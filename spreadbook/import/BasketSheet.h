#pragma once

#include "platform/listkeeper/BasketRecords.h"
#include "spreadbook/import/BasketText.h"
#include "spreadbook/import/WorkbookReader.h"
#include <QList>
#include <QSize>
#include <QStringList>
#include <vector>

namespace comb {

// Turns the rows of a basket sheet into basket detail records: a header row (the first row
// with a code title such as "证券代码", else the first row), then in each row from the code
// column on: code, quantity per copy, an unused cell and the direction text; later cells are
// ignored. A row that cannot be taken as written gives a record that no item comes of
// (quantity 0) and a note with its reason, so that the import can say what it left out.
class BasketSheet
{
public:
    // The direction code of a sheet text ("买入" 0, "卖出" 1, ... "备兑平仓" 9); -1 for "-",
    // an empty cell and any other text.
    static int TradeKindFromText(const QString& text);

    struct Reading
    {
        std::vector<BasketDetailRecord> records;
        QStringList notes;   // "第3行 600000：数量“100.5”不是整数", one a row left out
        QString sheet;       // the sheet read, when the workbook has several
        bool empty = true;   // no sheet holds anything
    };
    // The basket of a workbook: its active sheet, or when that has no code title the first
    // sheet that has one, or else the first sheet that holds anything. known tells the codes
    // that exist, so that a code stored as a number gets back the zeros of the one it means.
    static Reading Read(const WorkbookReader& reader, const BasketText::Known& known);
    static Reading ReadSheet(const WorkbookReader::Sheet& sheet, const BasketText::Known& known);

    // One record per data row. One record is reused for all rows, zero-filled once, so a row
    // with fewer cells keeps the previous row's values in the missing fields (a used range
    // gives every row the same width, so this shows only for sheets of fewer than four columns).
    static std::vector<BasketDetailRecord> ParseBasketSheet(const QList<QStringList>& rows);

    // The import's last box: "导入成功！" only when no row was left out, else the rows left
    // out; the sheet read is named when there were several.
    static QString ResultMessage(const Reading& reading, bool imported);
    // The box of a file that could not be read: its name and the reason.
    static QString FailureMessage(const QString& path, const QString& reason);
    // A box that fits the text.
    static QSize MessageSize(const QString& text);
};

} // namespace comb
