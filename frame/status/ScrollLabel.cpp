#include "frame/status/ScrollLabel.h"

#include "platform/win32/Clock.h"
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
    m_steppedAtMs = win32::tickCount64();
    m_timer.start(kFrameMs, this);
}

void ScrollLabel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QLabel::timerEvent(event);
        return;
    }
    // the run follows the clock, 1 pixel per 20 ms however late a tick comes
    const std::uint64_t now = win32::tickCount64();
    const std::uint64_t steps = now > m_steppedAtMs ? (now - m_steppedAtMs) / kStepMs : 0;
    if (steps == 0)
        return;
    m_steppedAtMs += steps * kStepMs;
    const QRect before = textArea();
    const int start = m_offset;
    // past text width + label width the run starts again at 0
    const std::uint64_t cycle = std::uint64_t(m_textWidth) + std::uint64_t(m_labelWidth) + 1;
    m_offset = int((std::uint64_t(m_offset) + steps) % cycle);
    // only a label on the screen need show it, not a hidden one nor a minimised window
    if (!shownOnScreen())
        return;
    const QRect strip = before | textArea();
    if (m_offset < start || strip.isEmpty()) {
        update(strip);   // the text comes round to the right edge again
        return;
    }
    // the text already drawn moves left within its strip: only the column it uncovers on the
    // right is painted again, not the whole text 50 times a second
    scroll(start - m_offset, 0, strip);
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
