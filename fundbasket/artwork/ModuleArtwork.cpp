// Draws the module's images into a folder together with the resource list that compiles
// them under ":/Img/": four 8 x 8 arrow triangles, a red and a green 12 x 12 triangle and
// the 10 x 10 check mark of the check boxes.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextStream>
#include <cstdio>

namespace {

const QColor arrowColour(0x93, 0x9C, 0xAD);

QImage canvas(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so without this fill the area around a shape would
    // show random colours.
    image.fill(Qt::transparent);
    return image;
}

// Fills a closed polygon given in pixels from the top left corner. Without a pen no outline widens
// the shape past its points, and antialiasing smooths the slanted sides.
QImage triangle(int size, const QPolygonF& points, const QColor& colour)
{
    QImage image = canvas(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(points);
    return image;
}

QImage checkMark()
{
    QImage image = canvas(10);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0x36, 0x85, 0xED), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath path;
    path.moveTo(1.5, 5.0);
    path.lineTo(4.0, 7.5);
    path.lineTo(8.5, 2.0);
    painter.drawPath(path);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the application object exists, because Qt picks its platform plugin in that
    // constructor. The offscreen plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    struct Picture
    {
        const char* name;
        QImage image;
    };
    // Opposite triangles mirror each other within their canvas: the right arrow has its tip at x
    // 7, the left one at 8 - 7 = 1.
    const Picture pictures[] = {
        {"right_triangle.png", triangle(8, QPolygonF({{2, 0.5}, {7, 4}, {2, 7.5}}), arrowColour)},
        {"left_triangle.png", triangle(8, QPolygonF({{6, 0.5}, {1, 4}, {6, 7.5}}), arrowColour)},
        {"top_triangle.png", triangle(8, QPolygonF({{0.5, 6}, {4, 1}, {7.5, 6}}), arrowColour)},
        {"bottom_triangle.png", triangle(8, QPolygonF({{0.5, 2}, {4, 7}, {7.5, 2}}), arrowColour)},
        {"red_triangle.png", triangle(12, QPolygonF({{1, 10}, {6, 2}, {11, 10}}), QColor(252, 100, 100))},
        {"green_triangle.png", triangle(12, QPolygonF({{1, 2}, {6, 10}, {11, 2}}), QColor(46, 189, 163))},
        {"box_checked.png", checkMark()},
    };
    QFile list(folder + "/fundbasket.qrc");
    // The folder must already exist, since opening a file creates no directories. An older list is
    // emptied first.
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream out(&list);
    out << "<RCC>\n  <qresource prefix=\"/Img\">\n";
    for (const Picture& picture : pictures) {
        if (!picture.image.save(folder + "/" + picture.name, "PNG"))
            return 1;
        // A name without a folder is looked up beside the list itself, so the images and the list
        // have to stay together.
        out << "    <file>" << picture.name << "</file>\n";
    }
    out << "  </qresource>\n</RCC>\n";
    return 0;
}
