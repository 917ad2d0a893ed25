#pragma once

#include <QGraphicsDropShadowEffect>
#include <QImage>

// A drop shadow drawn once per size of the widget it is set on: a change inside the widget
// repaints only what changed over the shadow already drawn, instead of drawing the whole
// widget into a picture and blurring it again. For a widget whose ground is opaque (the
// shadow follows only its outline) the picture is the same as the plain drop shadow's.
class CachedDropShadow : public QGraphicsDropShadowEffect
{
    Q_OBJECT

public:
    explicit CachedDropShadow(QObject* parent = nullptr);

    // How many times the shadow itself was drawn.
    int shadowsDrawn() const { return m_shadowsDrawn; }

protected:
    void draw(QPainter* painter) override;

private:
    void drawShadow(const QRect& source, const QSize& deviceSize);

    QImage m_shadow;        // the shadow alone, cut out where the widget lies over it
    QPoint m_shadowAt;      // its top-left corner on the device
    QRect m_shadowFor;      // where the widget lay on the device it was drawn for
    QSize m_deviceSize;
    int m_shadowsDrawn = 0;
};
