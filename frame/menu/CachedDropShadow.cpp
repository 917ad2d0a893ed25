#include "frame/menu/CachedDropShadow.h"

#include <QPaintDevice>
#include <QPainter>

CachedDropShadow::CachedDropShadow(QObject* parent) : QGraphicsDropShadowEffect(parent)
{
    const auto forget = [this] { m_shadowFor = QRect(); };
    connect(this, &QGraphicsDropShadowEffect::offsetChanged, this, forget);
    connect(this, &QGraphicsDropShadowEffect::blurRadiusChanged, this, forget);
    connect(this, &QGraphicsDropShadowEffect::colorChanged, this, forget);
}

void CachedDropShadow::draw(QPainter* painter)
{
    // drawn turned or scaled (never by the terminal itself), the plain effect does it
    if (painter->worldTransform().type() > QTransform::TxTranslate || (blurRadius() <= 0 && offset().isNull())) {
        QGraphicsDropShadowEffect::draw(painter);
        return;
    }
    const QRect source = sourceBoundingRect(Qt::DeviceCoordinates).toAlignedRect();
    const QPaintDevice* device = painter->device();
    const QSize deviceSize = QSize(device->width(), device->height()) * device->devicePixelRatioF();
    if (source.isEmpty())
        return;
    if (source != m_shadowFor || deviceSize != m_deviceSize)
        drawShadow(source, deviceSize);
    const QTransform transform = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(m_shadowAt, m_shadow);
    painter->setWorldTransform(transform);
    drawSource(painter);
}

void CachedDropShadow::drawShadow(const QRect& source, const QSize& deviceSize)
{
    m_shadowFor = source;
    m_deviceSize = deviceSize;
    ++m_shadowsDrawn;
    // Qt's own drop shadow, drawn once where it lies on the device (it blurs only what the
    // device holds), then the widget cut out of it: the widget is drawn over it every time,
    // as it is now, not as it was
    QImage whole(deviceSize, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    QPainter onWhole(&whole);
    onWhole.setClipping(false);
    QGraphicsDropShadowEffect::draw(&onWhole);
    QPoint at;
    const QPixmap picture = sourcePixmap(Qt::DeviceCoordinates, &at, QGraphicsEffect::NoPad);
    onWhole.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    onWhole.drawPixmap(at, picture);
    onWhole.end();
    const QRect area = boundingRectFor(QRectF(source)).toAlignedRect() & whole.rect();
    m_shadow = whole.copy(area);
    m_shadowAt = area.topLeft();
}
