/*
 * Builds the copy text by asking the callbacks for one cell at a time, header line first, and
 * passes a finished text to the system clipboard in a separate call.
 */
#include "viewkit/table/TableTextCopy.h"

#include <QClipboard>
#include <QGuiApplication>

QString TableTextCopy::text(int firstColumn, int lastColumn, int firstRow, int lastRow,
                            const std::function<QString(int column)>& headerText,
                            const std::function<QString(int row, int column)>& cellText)
{
    const QChar tab('\t');
    const QString lineEnd = QStringLiteral("\r\n");
    QString text;
    for (int column = firstColumn; column <= lastColumn; ++column)
        text += headerText(column) + tab;
    // When lastColumn is below firstColumn, the lines stay but hold just their line end.
    text += lineEnd;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column)
            text += cellText(row, column) + tab;
        text += lineEnd;
    }
    return text;
}

void TableTextCopy::toClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}
