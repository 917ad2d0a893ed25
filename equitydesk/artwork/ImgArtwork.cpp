// Draws the pictures that the shared style sheet names under ":/Img/" (the check mark of
// check boxes and table check columns, the arrows of spin boxes, combo boxes and scroll
// bars), shipped as the stock module's resources in equitydesk/Img. Run again after a change:
//   QT_QPA_PLATFORM=offscreen equitydesk_img_artwork equitydesk/Img

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

const QColor arrowColour(90, 98, 110);
const QColor checkColour(0, 110, 200);

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A small filled triangle pointing the way the arrow points, 8 x 8 with a pixel of air.
QImage triangle(int rotation)
{
    QImage image = blank(8, 8);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(4, 4);
    p.rotate(rotation);
    QPainterPath path;
    path.moveTo(-3.5, -1.75);
    path.lineTo(3.5, -1.75);
    path.lineTo(0, 2.25);
    path.closeSubpath();
    p.fillPath(path, arrowColour);
    return image;
}

QImage checkMark()
{
    QImage image = blank(12, 12);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(checkColour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(2, 6.5);
    path.lineTo(5, 9.5);
    path.lineTo(10.5, 2.5);
    p.drawPath(path);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    const struct
    {
        const char* name;
        QImage image;
    } pictures[] = {
        {"bottom_triangle.png", triangle(0)},
        {"left_triangle.png", triangle(90)},
        {"top_triangle.png", triangle(180)},
        {"right_triangle.png", triangle(270)},
        {"box_checked.png", checkMark()},
    };
    for (const auto& picture : pictures) {
        const QString file = folder + "/" + picture.name;
        if (!picture.image.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
