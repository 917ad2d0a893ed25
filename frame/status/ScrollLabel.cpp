#include "frame/status/ScrollLabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QResizeEvent>
#include <QTimerEvent>
#include <QWindow>

ScrollLabel::ScrollLabel(QWidget* parent) : QLabel(parent)
{
    // the label draws its own ground, so that a frame of the run repaints nothing beneath it
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.start(kStepMs, this);
}

void ScrollLabel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QLabel::timerEvent(event);
        return;
    }
    const QRect before = textArea();
    ++m_offset;
    if (m_offset > m_textWidth + m_labelWidth)
        m_offset = 0;
    // only the strip the text moves in changes, and only a label on the screen need show it:
    // the rest of the label is not drawn again 50 times a second, nor a minimised window
    if (shownOnScreen())
        update(before | textArea());
}

QRect ScrollLabel::textArea() const
{
    if (m_textWidth <= 0)
        return QRect();
    // the picture is cut to the text's advance, so nothing of it lies outside
    return QRect(m_labelWidth - m_offset, 0, m_textWidth, height()) & rect();
}

bool ScrollLabel::shownOnScreen() const
{
    if (!isVisible())
        return false;
    const QWindow* window = this->window()->windowHandle();
    return window && window->isExposed() && !this->window()->isMinimized();
}

void ScrollLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    painter.fillRect(rect(), palette().brush(backgroundRole()));
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    const QPixmap& picture = textPicture();
    const int width = picture.isNull() ? 0 : qRound(picture.width() / picture.devicePixelRatio());
    const int baseLine = (height() + m_capHeight) / 2;
    // a text of another width starts again from the right edge, from the next frame on
    if (width != m_textWidth && width > 0) {
        m_textWidth = width;
        m_offset = 0;
        return;
    }
    if (!picture.isNull())
        painter.drawPixmap(m_labelWidth - m_offset, baseLine - m_ascent, picture);
}

const QPixmap& ScrollLabel::textPicture()
{
    const QString shown = text();
    const QColor colour = palette().color(foregroundRole());
    if (shown == m_pictureText && font() == m_pictureFont && colour == m_pictureColour && !m_picture.isNull())
        return m_picture;
    m_pictureText = shown;
    m_pictureFont = font();
    m_pictureColour = colour;
    const QFontMetrics metrics(font(), this);
    m_capHeight = metrics.capHeight();
    m_ascent = metrics.ascent();
    const int width = metrics.horizontalAdvance(shown);
    if (width <= 0) {
        m_picture = QPixmap();
        return m_picture;
    }
    const qreal ratio = devicePixelRatioF();
    m_picture = QPixmap(QSize(width, metrics.height()) * ratio);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    QPainter painter(&m_picture);
    painter.setFont(font());
    painter.setPen(colour);
    painter.drawText(0, metrics.ascent(), shown);
    return m_picture;
}

void ScrollLabel::resizeEvent(QResizeEvent* event)
{
    const int width = event->size().width();
    if (width > 10) {
        if (width < m_labelWidth)
            m_offset = 0;
        m_labelWidth = width;
    }
    QLabel::resizeEvent(event);
}
