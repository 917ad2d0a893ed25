#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

class QAbstractItemModel;
class QTableView;

// Keeps a table's figures whole: a column widens to the widest number it shows, in the
// cell's own font, whenever rows come or change; a text cut off by its column (a name)
// shows whole in its tooltip.
class NumberColumnFit : public QObject
{
    Q_OBJECT

public:
    // Watches view, and whichever model it is given later, for as long as the view lives.
    static NumberColumnFit* attach(QTableView* view);

    // Widens now every column that a figure of the rows changed since the last fit overflows;
    // by itself when the event loop comes round after a change, or when a hidden table shows.
    void fitNow();

    // A number as tables show it: sign, thousands commas, decimals, a % or 万/亿 unit.
    static bool isFigure(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit NumberColumnFit(QTableView* view);

    void watchModel();
    void markRows(int first, int last, int firstColumn = 0, int lastColumn = -1);
    void markAll();
    bool showCutText(const QPoint& pos, const QPoint& globalPos);

    QTableView* m_view;
    QPointer<QAbstractItemModel> m_model;
    // per column, the longest figure (in characters) measured so far: a figure no longer than
    // that needs no new measure, so a table whose figures change every second costs little
    std::vector<int> m_longestMeasured;
    int m_firstRow = -1;   // rows to measure at the next fit; -1: none
    int m_lastRow = -1;
    std::vector<bool> m_markedColumns;   // the columns of those rows to measure ...
    bool m_everyColumn = false;          // ... unless a change did not say which
    bool m_scheduled = false;
};
