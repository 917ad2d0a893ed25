// Draws the OK and cancel button pictures that the message box takes from the program's
// Skin folder ("ParamOk_Normal.png" ... "ParamCancel_Pushed.png", 69 x 21 with the caption
// drawn in). The pictures are kept in resources/Skin; run this again after changing them:
//   QT_QPA_PLATFORM=offscreen deskwidgets_skin_artwork resources/Skin

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>

namespace {

struct Look
{
    QColor top, bottom, border, text;
};

struct Button
{
    const char* name;
    const char* caption;
    Look normal, hot, pushed;
};

// OK is the firm's blue, cancel a quiet grey that turns blue under the cursor.
const Button buttons[] = {
    {"ParamOk", "确定",
     {QColor(38, 133, 212), QColor(1, 96, 170), QColor(0, 70, 128), Qt::white},
     {QColor(72, 160, 232), QColor(16, 118, 198), QColor(0, 84, 153), Qt::white},
     {QColor(0, 74, 134), QColor(1, 96, 170), QColor(0, 56, 104), QColor(225, 236, 246)}},
    {"ParamCancel", "取消",
     {QColor(255, 255, 255), QColor(228, 232, 237), QColor(160, 167, 176), QColor(52, 60, 70)},
     {QColor(244, 249, 255), QColor(212, 230, 248), QColor(0, 120, 215), QColor(0, 68, 128)},
     {QColor(200, 220, 242), QColor(220, 234, 250), QColor(0, 96, 176), QColor(0, 56, 104)}},
};

QImage draw(const char* caption, const Look& look, bool pushed)
{
    QImage image(69, 21, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF frame(0.5, 0.5, 68, 20);
    QLinearGradient fill(0, 0, 0, 21);
    fill.setColorAt(0, look.top);
    fill.setColorAt(1, look.bottom);
    p.setPen(QPen(look.border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(frame, 3, 3);
    if (!pushed) {   // a light inner edge at the top
        p.setPen(QPen(QColor(255, 255, 255, 70), 1));
        p.drawLine(QPointF(3, 1.5), QPointF(66, 1.5));
    }
    QFont font("WenQuanYi Micro Hei");
    font.setPixelSize(12);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(font);
    p.setPen(look.text);
    const QRectF text = frame.translated(pushed ? 1 : 0, pushed ? 1 : 0).adjusted(2, 0, 0, 0);
    p.drawText(text, Qt::AlignCenter, QString::fromUtf8(caption));
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: deskwidgets_skin_artwork <Skin folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    for (const Button& b : buttons) {
        const struct { const char* state; const Look& look; bool pushed; } states[] = {
            {"Normal", b.normal, false}, {"Hot", b.hot, false}, {"Pushed", b.pushed, true}};
        for (const auto& s : states) {
            const QString path = QString("%1/%2_%3.png").arg(folder, b.name, s.state);
            if (!draw(b.caption, s.look, s.pushed).save(path)) {
                std::fprintf(stderr, "deskwidgets_skin_artwork: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
