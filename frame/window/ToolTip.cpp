/*
 * Shows a small text window next to a target widget while the mouse is over it. setTarget installs
 * the tip as event filter on the target; entering leads through showBeside to showAt, which keeps
 * the anchor point, and resizeEvent uses that anchor to place the tip again.
 */
#include "frame/window/ToolTip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

ToolTip::ToolTip(const QString& objectName, const QString& text) : QWidget(nullptr)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setText(text);
    layout->addWidget(m_label);
    setObjectName(objectName);
    setWindowFlags(Qt::FramelessWindowHint | Qt::ToolTip);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void ToolTip::setRightOffset(int offset)
{
    if (offset != m_rightOffset)
        m_rightOffset = offset;
}

void ToolTip::setBottomOffset(int offset)
{
    if (offset != m_bottomOffset)
        m_bottomOffset = offset;
}

void ToolTip::setText(const QString& text)
{
    m_label->setText(text);
}

QString ToolTip::text() const
{
    return m_label->text();
}

void ToolTip::setTarget(QWidget* target)
{
    // Null is ignored, so a target can be replaced but not taken away.
    if (!target || target == m_target)
        return;
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = target;
    target->installEventFilter(this);
    target->setMouseTracking(true);
    // the tip has no parent, so it goes with its light
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
}

void ToolTip::showBeside(QWidget* widget)
{
    if (widget)
        showAt(widget->mapToGlobal(QPoint(0, 0)));
}

// With anchor (500, 300), offsets 31 and -5 and a size of 230 by 100, the tip moves to (301, 195),
// and its bottom-right corner lies at (531, 295).
void ToolTip::showAt(const QPoint& anchor)
{
    m_anchor = anchor;
    move(anchor.x() + m_rightOffset - width(), anchor.y() + m_bottomOffset - height());
    show();
}

bool ToolTip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target) {
        if (event->type() == QEvent::Enter)
            showBeside(m_target);
        else if (event->type() == QEvent::Leave)
            hide();
    }
    return QWidget::eventFilter(watched, event);
}

void ToolTip::resizeEvent(QResizeEvent* event)
{
    // the bottom-right corner stays where it is when the tip grows or shrinks
    showAt(m_anchor);
    QWidget::resizeEvent(event);
}
