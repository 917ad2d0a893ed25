/*
 * Renders a frameless dialog and a message dialog and checks them by pixels and by collected
 * warnings. While the two are built, shown and grabbed, a message handler gathers style sheet
 * parse warnings in a list shared by the whole file. Once the previous handler is back, the list
 * must be empty, and the close button and title bar must match the window's active state.
 */
#include "viewkit/dialogs/FramelessDialog.h"
#include "viewkit/dialogs/MessageDialog.h"

#include "platform/testkit/TestSupport.h"
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QStringList styleWarnings;

void keepStyleWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg && message.contains("parse", Qt::CaseInsensitive))
        styleWarnings << message;
}

// The title bar's close button shows the close picture of the bar's current state.
void expectClosePicture(QDialog& dialog)
{
    auto* close = dialog.findChild<QPushButton*>("btnClose");
    const QImage shown = close->grab().toImage();
    const QString bar = dialog.isActiveWindow() ? "win" : "gray";
    const QImage picture(":/defaulticon/" + bar + "_close_normal.bmp");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(shown.size(), QSize(41, 21));
    // Sampling near two opposite corners and in the middle also exposes a picture that is shifted
    // or scaled within the button.
    for (const QPoint p : {QPoint(1, 1), QPoint(20, 10), QPoint(39, 19)})
        EXPECT_EQ(shown.pixelColor(p), picture.pixelColor(p)) << bar.toStdString() << " " << p.x() << "," << p.y();
}

} // namespace

TEST(DialogLook, StyleSheetsParseAndTheTitlePicturesShow)
{
    const QtMessageHandler previous = qInstallMessageHandler(keepStyleWarnings);
    styleWarnings.clear();
    FramelessDialog frameless;
    MessageDialog message;
    message.setDefaultButtonFlags(MessageDialog::ConfirmButton | MessageDialog::CancelButton);
    frameless.show();
    message.show();
    testkit::processEvents();
    // Grabbing renders the dialogs while the handler is still installed, so warnings raised as
    // late as painting are caught too.
    frameless.grab();
    message.grab();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(styleWarnings.isEmpty()) << styleWarnings.join("\n").toStdString();

    expectClosePicture(frameless);
    expectClosePicture(message);
    // the blue title bar of an active dialog, grey otherwise
    const QImage title = frameless.findChild<QWidget*>("titleArea")->grab().toImage();
    EXPECT_EQ(title.pixelColor(100, 15), frameless.isActiveWindow() ? QColor(1, 101, 178) : QColor(89, 89, 89));
}
