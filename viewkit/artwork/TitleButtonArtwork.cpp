// Draws the title-button pictures of the frameless dialogs and writes them with the
// resource file that lists them under ":/defaulticon/": bitmaps for the active ("win_")
// and the inactive ("gray_") title bar, small transparent PNGs ("main_") for other users.
// Usage: viewkit_artwork <output folder>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <cstdio>

namespace {

enum class State { Normal, Hover, Pressed };
const char* stateWord(State s)
{
    switch (s) {
    case State::Normal:
        return "normal";
    case State::Hover:
        return "hover";
    default:
        return "pressed";
    }
}

// Colours of one title bar: the bar itself and its buttons under the cursor and pressed.
struct BarColours
{
    QColor normal, hover, pressed, glyph, glyphHover;
};
const BarColours activeBar{QColor(1, 101, 178), QColor(36, 132, 206), QColor(0, 72, 132), QColor(255, 255, 255),
                           QColor(255, 255, 255)};
const BarColours inactiveBar{QColor(89, 89, 89), QColor(112, 112, 112), QColor(66, 66, 66), QColor(196, 196, 196),
                             QColor(235, 235, 235)};
const QColor closeHover(216, 40, 40);
const QColor closePressed(160, 24, 24);

// The glyph of a button word, drawn into the square of side 10 around centre.
void drawGlyph(QPainter& p, const QString& word, QPointF c, const QColor& colour, qreal scale = 1.0)
{
    p.save();
    p.translate(c);
    p.scale(scale, scale);
    QPen pen(colour, 1.0);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (word == "min") {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawLine(QPointF(-5, 3), QPointF(4, 3));
        p.drawLine(QPointF(-5, 4), QPointF(4, 4));
    } else if (word == "max") {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawRect(QRectF(-5, -4, 9, 8));
        p.drawLine(QPointF(-5, -3), QPointF(4, -3));   // the thicker top edge of a window
    } else if (word == "close") {
        p.setRenderHint(QPainter::Antialiasing, true);
        pen.setWidthF(1.4);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(-4, -4), QPointF(4, 4));
        p.drawLine(QPointF(-4, 4), QPointF(4, -4));
    } else if (word == "down") {
        p.setRenderHint(QPainter::Antialiasing, true);
        pen.setWidthF(1.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath chevron;
        chevron.moveTo(-4.5, -2);
        chevron.lineTo(0, 2.5);
        chevron.lineTo(4.5, -2);
        p.drawPath(chevron);
    } else if (word == "float" || word == "fix") {
        // a push pin: standing loose while the window floats, pressed in when it is pinned
        p.setRenderHint(QPainter::Antialiasing, false);
        const bool pinned = word == "fix";
        if (pinned)
            p.fillRect(QRectF(-2, -4, 5, 4), colour);
        else
            p.drawRect(QRectF(-2, -5, 4, 4));
        p.drawLine(QPointF(-4, 0), QPointF(4, 0));                  // the collar
        p.drawLine(QPointF(0, 1), QPointF(0, pinned ? 3 : 5));      // the needle
    } else if (word == "help") {
        p.setRenderHint(QPainter::Antialiasing, true);
        pen.setWidthF(1.4);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        QPainterPath hook;
        hook.moveTo(-3, -2);
        hook.arcTo(QRectF(-3, -5, 6, 6), 180, -270);
        hook.lineTo(0, 2);
        p.drawPath(hook);
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(0, 4.3), 0.9, 0.9);
    }
    p.restore();
}

// A title-bar button: opaque, in the colours of the bar it sits on.
QImage barButton(const QString& word, State state, const BarColours& bar)
{
    const bool wide = word == "down" || word == "close";
    QImage image(wide ? 41 : 32, 21, QImage::Format_RGB32);
    QColor background = bar.normal;
    if (state == State::Hover)
        background = word == "close" ? closeHover : bar.hover;
    else if (state == State::Pressed)
        background = word == "close" ? closePressed : bar.pressed;
    image.fill(background);
    QPainter p(&image);
    const QColor glyph = state == State::Normal ? bar.glyph : bar.glyphHover;
    // the buttons sit 40 and 31 pixels wide in the bar: centre the glyph on what shows
    const qreal shown = wide ? 40 : 31;
    drawGlyph(p, word, QPointF(shown / 2.0, 10.5), glyph);
    return image.convertToFormat(QImage::Format_RGB888);
}

// A small picture for a light panel: a transparent ground with a grey glyph that turns blue
// under the cursor and darker when pressed.
QImage panelButton(const QString& word, State state)
{
    QImage image(19, 13, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QColor glyph(96, 96, 96);
    if (state != State::Normal) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(state == State::Hover ? QColor(0, 120, 215, 60) : QColor(0, 84, 153, 110));
        p.drawRoundedRect(QRectF(0.5, 0.5, 18, 12), 2, 2);
        glyph = state == State::Hover ? QColor(0, 84, 153) : QColor(0, 52, 96);
    }
    drawGlyph(p, word, QPointF(9.5, 6.5), glyph, 0.9);
    return image;
}

bool save(const QImage& image, const QString& folder, const QString& name, QStringList& written)
{
    if (!image.save(folder + "/" + name)) {
        std::fprintf(stderr, "viewkit_artwork: cannot write %s\n", qPrintable(folder + "/" + name));
        return false;
    }
    written << name;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: viewkit_artwork <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    const State states[] = {State::Normal, State::Hover, State::Pressed};
    QStringList written;
    for (const char* word : {"down", "float", "fix", "min", "max", "close"}) {
        for (State s : states) {
            const QString tail = QString("%1_%2").arg(word, stateWord(s));
            if (!save(barButton(word, s, activeBar), folder, "win_" + tail + ".bmp", written)
                || !save(barButton(word, s, inactiveBar), folder, "gray_" + tail + ".bmp", written))
                return 1;
        }
    }
    for (const char* word : {"help", "close", "fix", "float", "max", "min"}) {
        for (State s : states) {
            if (!save(panelButton(word, s), folder, QString("main_%1_%2.png").arg(word, stateWord(s)), written))
                return 1;
        }
    }

    QFile qrc(folder + "/defaulticon.qrc");
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "viewkit_artwork: cannot write %s\n", qPrintable(qrc.fileName()));
        return 1;
    }
    QTextStream out(&qrc);
    out << "<RCC>\n  <qresource prefix=\"/defaulticon\">\n";
    for (const QString& name : written)
        out << "    <file>" << name << "</file>\n";
    out << "  </qresource>\n</RCC>\n";
    return 0;
}
