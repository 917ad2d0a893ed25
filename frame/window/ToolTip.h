#pragma once

#include <QPoint>
#include <QWidget>

class QLabel;

// A frameless tip window that comes up beside its target while the mouse is over it; its
// bottom-right corner sits at the target's top-left corner shifted by the two offsets,
// which the application's style sheet sets.
class ToolTip : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int rightOffset READ rightOffset WRITE setRightOffset)
    Q_PROPERTY(int bottomOffset READ bottomOffset WRITE setBottomOffset)

public:
    ToolTip(const QString& objectName, const QString& text);

    int rightOffset() const { return m_rightOffset; }
    void setRightOffset(int offset);
    int bottomOffset() const { return m_bottomOffset; }
    void setBottomOffset(int offset);

    void setText(const QString& text);
    QString text() const;
    // Watches the widget: entering it shows the tip, leaving it hides the tip.
    void setTarget(QWidget* target);
    QWidget* target() const { return m_target; }
    void showBeside(QWidget* widget);
    void showAt(const QPoint& anchor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_label = nullptr;
    int m_rightOffset = 0;
    int m_bottomOffset = 0;
    QWidget* m_target = nullptr;
    QPoint m_anchor;
};
