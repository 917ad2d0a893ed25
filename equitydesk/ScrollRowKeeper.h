#pragma once

#include <QObject>

class QScrollArea;

// Keeps a one-line row of buttons in a scroll area whole: while the row is wider than the
// area, its sideways scroll bar gets room of its own below the row instead of covering it.
class ScrollRowKeeper : public QObject
{
    Q_OBJECT

public:
    // Follows the sideways bar of area; the keeper lives as long as the area.
    static void keep(QScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScrollRowKeeper(QScrollArea* area);
    void fit(bool barShown);

    QScrollArea* m_area;
    int m_rowHeight;
};
