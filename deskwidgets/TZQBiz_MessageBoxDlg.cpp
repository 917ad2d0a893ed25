/*
 * Fills the content widget of BasicDialog with a message line, a hidden notice field and two
 * buttons, and styles them from what the caller has set. The setters for colour and button texts
 * only record choices that ShowMessage turns into a style sheet, so they belong before it. Showing
 * the box then corrects its height, because the space the wrapped text needs is known only once
 * the layouts have run. The buttons end the dialog with accept or close, and the lock screen can
 * hide it without ending it.
 */
#include "deskwidgets/TZQBiz_MessageBoxDlg.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

// Separate from the private struct of the same name in BasicDialog; each class deletes its own,
// and the widgets stay with their Qt parents.
struct TZQBiz_MessageBoxDlg::Ui
{
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* labelShow = nullptr;
    QTextEdit* textEdit = nullptr;
    QHBoxLayout* HL_Btn = nullptr;
    QPushButton* pushButtonOk = nullptr;
    QPushButton* pushButtonCancel = nullptr;

    void setupUi(QWidget* content);
};

namespace {

// Stored as UTF-8 bytes, so it has to go through fromUtf8 before it is shown.
const char* const kStarPriceLimitNotice =
    "科创板限价申报买价不得高于基准价的102%,卖价不得低于基准价的98%,否则视为无效申报.";

// Expanding spacers share the spare width of the row, so the buttons keep their spread when the
// box is widened.
QSpacerItem* buttonSpacer(int width)
{
    return new QSpacerItem(width, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// The border-image rules of a button drawn with the pictures of the program's Skin folder.
QString skinRules(const QString& button, const QString& picture)
{
    const QString skin = QCoreApplication::applicationDirPath() + "/Skin/" + picture;
    return QString("#%1{width:69px;height:21px;border-image:url(%2_Normal.png);}\n"
                   "#%1:hover{border-image:url(%2_Hot.png);}\n"
                   "#%1:pressed{border-image:url(%2_Pushed.png);}\n")
        .arg(button, skin);
}

} // namespace

void TZQBiz_MessageBoxDlg::Ui::setupUi(QWidget* content)
{
    verticalLayout = new QVBoxLayout(content);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    labelShow = new QLabel(content);
    labelShow->setObjectName("labelShow");
    labelShow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    labelShow->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    labelShow->setWordWrap(true);   // a long message breaks into lines instead of being cut off
    verticalLayout->addWidget(labelShow);

    textEdit = new QTextEdit(content);
    textEdit->setObjectName("textEdit");
    textEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    textEdit->setFixedHeight(45);
    verticalLayout->addWidget(textEdit);

    HL_Btn = new QHBoxLayout;
    HL_Btn->setObjectName("HL_Btn");
    HL_Btn->setSpacing(0);
    HL_Btn->setContentsMargins(-1, 5, -1, 10);   // left and right as the style has them
    HL_Btn->addItem(buttonSpacer(40));
    pushButtonOk = new QPushButton(content);
    pushButtonOk->setObjectName("pushButtonOk");
    pushButtonOk->setMinimumSize(60, 22);
    HL_Btn->addWidget(pushButtonOk);
    HL_Btn->addItem(buttonSpacer(68));
    pushButtonCancel = new QPushButton(content);
    pushButtonCancel->setObjectName("pushButtonCancel");
    pushButtonCancel->setMinimumWidth(60);
    HL_Btn->addWidget(pushButtonCancel);
    HL_Btn->addItem(buttonSpacer(40));
    verticalLayout->addLayout(HL_Btn);

    content->setStyleSheet("#textEdit{\nborder:0;\ncolor:red;\n}");
}

TZQBiz_MessageBoxDlg::TZQBiz_MessageBoxDlg(QWidget* parent) : BasicDialog(parent), ui(new Ui)
{
    // The base constructor has already created content, so the widgets can be built into it here.
    ui->setupUi(content);
    ui->textEdit->hide();
    setFixedSize(320, 220);
    SetShowLabelPadding(0, 0, 0, 65);
    // Return presses the button drawn as the default, OK, wherever the focus came to rest:
    // the title's close button never takes the focus, which would make it Return's button
    ui->pushButtonOk->setDefault(true);
    if (closeButton) {
        closeButton->setAutoDefault(false);
        closeButton->setFocusPolicy(Qt::NoFocus);
    }
    ui->pushButtonOk->setFocus(Qt::OtherFocusReason);
    connect(ui->pushButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    // close() ends in reject for a dialog, so cancelling gives exec() the result 0, while accept
    // gives 1.
    connect(ui->pushButtonCancel, &QPushButton::clicked, this, &QWidget::close);
}

TZQBiz_MessageBoxDlg::~TZQBiz_MessageBoxDlg()
{
    delete ui;
    ui = nullptr;
}

void TZQBiz_MessageBoxDlg::SetWndSize(int width, int height)
{
    setFixedSize(width, height);
}

void TZQBiz_MessageBoxDlg::SetShowLabelPadding(int top, int right, int bottom, int left)
{
    // The values follow the style sheet order top, right, bottom, left. They sit in the label's
    // own sheet, so the sheet that ShowMessage later puts on content does not remove them.
    ui->labelShow->setStyleSheet(QString("padding:%1px %2px %3px %4px").arg(top).arg(right).arg(bottom).arg(left));
}

void TZQBiz_MessageBoxDlg::SetShowLabelBkColor(QColor colour)
{
    // Only stored; the line takes the colour at the next ShowMessage.
    this->colour = colour;
    customColour = true;
}

void TZQBiz_MessageBoxDlg::SetShowButtonText(QString okText, QString cancelText)
{
    // Read by applyContentStyle, so the skin pictures are left out only if this is set before
    // ShowMessage.
    customButtons = true;
    ui->pushButtonOk->setText(okText.isEmpty() ? QStringLiteral("确定") : okText);
    ui->pushButtonCancel->setText(cancelText);
    ui->pushButtonCancel->setVisible(!cancelText.isEmpty());
}

int TZQBiz_MessageBoxDlg::ShowMessage(QString text, QString title, int kind, int mode)
{
    ui->labelShow->setText(text);
    setDialogTitle(title);
    // Without a caller's colour, kind 0 gives green, 1 orange and anything else tan.
    if (!customColour)
        colour = kind == GreenKind ? greenColour : kind == OrangeKind ? orangeColour : tanColour;
    if (mode > 1) {
        ui->textEdit->show();
        ui->textEdit->setFixedHeight(40);
        ui->textEdit->setReadOnly(true);
        ui->textEdit->setPlainText(QString::fromUtf8(kStarPriceLimitNotice));
        // Makes room for the notice so that the message line keeps its space: the initial height
        // of 220 becomes 255.
        setFixedHeight(height() + 35);
    } else if (mode == 1) {
        ui->textEdit->hide();
    }
    applyContentStyle();
    return 0;
}

void TZQBiz_MessageBoxDlg::SetLockScreenVisible(bool visible)
{
    // Goes through the normal dialog path, so showEvent runs again; its height check changes
    // nothing once the message fits.
    if (visible)
        setVisible(true);
    else
        QWidget::setVisible(false);   // past QDialog, which would leave its event loop
}

void TZQBiz_MessageBoxDlg::showEvent(QShowEvent* event)
{
    BasicDialog::showEvent(event);
    // the caller's size may be too low for its lines ("确定是否下单?" last): the box grows until
    // the message shows whole
    for (QWidget* w = ui->labelShow->parentWidget(); w; w = w == this ? nullptr : w->parentWidget()) {
        if (w->layout())
            w->layout()->activate();
    }
    const int shown = ui->labelShow->height();
    const int needed = ui->labelShow->heightForWidth(ui->labelShow->width());
    // Grows by exactly the missing height: a box of 220 whose label has 100 but needs 130 becomes
    // 250. It never shrinks, and a label without a height yet is left alone.
    if (shown > 0 && needed > shown)
        setFixedHeight(height() + needed - shown);
}

QString TZQBiz_MessageBoxDlg::messageText() const
{
    return ui->labelShow->text();
}

void TZQBiz_MessageBoxDlg::applyContentStyle()
{
    QString style = QString("*{font:13px \"微软雅黑\";color:rgb(70,80,90);background-color:white;}\n"
                            "#operateArea QPushButton{width:50px;height:19px;}\n"
                            "#labelShow{font:11pt \"Arial\";background-color:rgb(%1,%2,%3);}\n")
                        .arg(colour.red())
                        .arg(colour.green())
                        .arg(colour.blue());
    // Custom texts would lie over the pictures, so the skin rules are added only when the caller
    // set none.
    if (!customButtons)
        style += skinRules("pushButtonOk", "ParamOk") + skinRules("pushButtonCancel", "ParamCancel");
    // setStyleSheet replaces the whole sheet, so the rules are first gathered into one string.
    content->setStyleSheet(style);
}
