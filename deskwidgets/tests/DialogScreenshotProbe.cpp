// Shows the frameless dialog, a message dialog and the message box with the STAR-market
// notice under a real screen and saves a picture of each on a desktop-grey ground, for
// looking at them. Usage (from the program folder, under Xvfb):
//   dialog_screenshot_probe <output folder>

#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "viewkit/dialogs/FramelessDialog.h"
#include "viewkit/dialogs/MessageDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Lays out sample order settings in the content widget of the frame. The controls are made without
// a parent; addRow puts them under the form, which then owns them.
class BasketSettingsDialog : public FramelessDialog
{
public:
    BasketSettingsDialog()
    {
        setWindowTitle(QStringLiteral("篮子下单设置"));
        QWidget* form = getContentWidget();
        auto* layout = new QFormLayout(form);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setVerticalSpacing(12);
        auto* price = new QComboBox;
        price->addItems({QStringLiteral("对手价"), QStringLiteral("最新价"), QStringLiteral("卖一价")});
        auto* offset = new QSpinBox;
        offset->setRange(-10, 10);
        offset->setValue(2);
        auto* ratio = new QDoubleSpinBox;
        // The range has to come before the value: a fresh QDoubleSpinBox stops at 99.99, so
        // setValue(100.0) would be clamped.
        ratio->setRange(0, 100);
        ratio->setValue(100.0);
        ratio->setSuffix(" %");
        auto* split = new QSpinBox;
        // The same order matters here: with the default maximum of 99, the 50000 set below would
        // be cut to 99.
        split->setRange(100, 1000000);
        split->setSingleStep(100);
        split->setValue(50000);
        layout->addRow(QStringLiteral("篮子名称："), new QLineEdit(QStringLiteral("沪深300成份")));
        layout->addRow(QStringLiteral("委托价格："), price);
        layout->addRow(QStringLiteral("价格偏移（跳）："), offset);
        layout->addRow(QStringLiteral("下单比例："), ratio);
        layout->addRow(QStringLiteral("单笔上限（股）："), split);
        form->setStyleSheet("QLabel{color:rgb(40,40,40);} QLineEdit,QComboBox,QSpinBox,QDoubleSpinBox{min-height:22px;}");
    }
};

// Puts one multi-line label into the message dialog's content area and asks for both the confirm
// and the cancel button.
class OrderConfirmDialog : public MessageDialog
{
public:
    OrderConfirmDialog()
    {
        setWindowTitle(QStringLiteral("委托确认"));
        QDialog* content = getContentDialog();
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(28, 16, 20, 8);
        auto* text = new QLabel(QStringLiteral("账户：0012345678\n证券：600519 贵州茅台\n方向：买入\n"
                                               "价格：1688.00\n数量：200 股"));
        text->setStyleSheet("font:14px; color:rgb(40,40,40); line-height:150%;");
        layout->addWidget(text);
        setDefaultButtonFlags(ConfirmButton | CancelButton);
    }
};

// The widget's picture (transparent corners included) on a desktop-grey ground.
bool save(QWidget& widget, const QString& path)
{
    widget.show();
    widget.raise();
    widget.activateWindow();
    // Twenty rounds of event handling with 20 ms pauses give the window at least 400 ms to be
    // exposed, laid out and painted before it is grabbed.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    const QPixmap picture = widget.grab();
    // The 60 extra pixels each way and the offset of 30 below leave an even margin: a 250 x 150
    // picture gives a 310 x 210 image.
    QImage ground(picture.size() + QSize(60, 60), QImage::Format_RGB32);
    ground.fill(QColor(58, 64, 72));
    QPainter p(&ground);
    p.drawPixmap(30, 30, picture);
    p.end();
    widget.hide();
    return ground.save(path);
}

// Every title-button picture of ":/defaulticon/", four times enlarged, one state per row.
bool saveTitleButtons(const QString& path)
{
    const QStringList words{"down", "float", "fix", "min", "max", "close"};
    const QStringList states{"normal", "hover", "pressed"};
    // Six columns of 44 and six of 22 pixels make 396; two bars of three states, 24 pixels each,
    // make 144. Enlarged four times, the sheet is 1584 x 576.
    QImage sheet(4 * (6 * 44 + 6 * 22), 4 * 3 * 2 * 24, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    // From here on coordinates count in the pictures' own pixels; the painter does the enlarging.
    p.scale(4, 4);
    for (int bar = 0; bar < 2; ++bar) {
        for (int s = 0; s < states.size(); ++s) {
            int x = 0;
            for (const QString& word : words) {
                // Rows 0 to 2 hold the win pictures, rows 3 to 5 the gray ones; gray pressed
                // starts at (3 + 2) * 24 = 120. A picture that fails to load draws nothing and
                // leaves a white gap, as x moves on regardless.
                p.drawImage(x, (bar * 3 + s) * 24, QImage(QString(":/defaulticon/%1_%2_%3.bmp")
                                                              .arg(bar ? "gray" : "win", word, states[s])));
                x += 44;
            }
            // These names do not depend on the bar, so the same pictures appear in both halves,
            // starting at x = 264.
            for (const QString& word : QStringList{"help", "close", "fix", "float", "max", "min"}) {
                p.drawImage(x, (bar * 3 + s) * 24 + 4, QImage(QString(":/defaulticon/main_%1_%2.png").arg(word, states[s])));
                x += 22;
            }
        }
    }
    p.end();
    return sheet.save(path);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Checked after QApplication has taken its own options, such as -platform, out of argc and
    // argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialog_screenshot_probe <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    BasketSettingsDialog frameless;
    OrderConfirmDialog message;
    TZQBiz_MessageBoxDlg box;
    // ShowMessage only fills the box and returns; save() shows it. Mode 2 brings up the
    // STAR-market notice.
    box.ShowMessage(QStringLiteral("委托价格超出科创板价格笼子，是否继续下单？"), QStringLiteral("提示"),
                    TZQBiz_MessageBoxDlg::OrangeKind, 2);
    TZQBiz_MessageBoxDlg exitBox;
    exitBox.SetWndSize(250, 150);
    exitBox.SetShowLabelPadding(0, 25, 0, 25);
    exitBox.SetShowLabelBkColor(QColor(240, 240, 240));
    exitBox.ShowMessage(QStringLiteral("你确定要退出程序吗？"), QStringLiteral("确定退出"), 0, 0);

    // The chain stops at the first picture that cannot be written, so the later ones are not made
    // and the exit code is 1.
    const bool ok = save(frameless, folder + "/frameless_dialog.png") && save(message, folder + "/message_dialog.png")
                    && save(box, folder + "/message_box_star.png") && save(exitBox, folder + "/message_box_exit.png")
                    && saveTitleButtons(folder + "/title_buttons_x4.png");
    return ok ? 0 : 1;
}
