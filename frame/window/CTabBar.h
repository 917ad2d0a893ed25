#pragma once

#include <QPoint>
#include <QTabBar>

// The tab host's tab bar: a left-button release outside the current tab's own rectangle
// reports that the current tab was dragged out.
class CTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit CTabBar(QWidget* parent = nullptr);

    bool leftPressed() const { return m_leftPressed; }

signals:
    void sigTabDrag(int index, QPoint point);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_leftPressed = false;
};
