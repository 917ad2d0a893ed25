/*
 * Builds a message box whose result buttons each end it with their own id. Default and custom
 * buttons both go through appendResultButton(), which connects the click to the virtual
 * buttonClick(), and that calls done(). The close button takes the other way out, through close().
 * Dragging is separate: a press over the title stores the start in pressed, moves are measured
 * from it, and the release ends the drag.
 */
#include "viewkit/dialogs/MessageDialog.h"

#include "viewkit/dialogs/DialogFrame.h"
#include "viewkit/dialogs/TitleBarStyle.h"
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// life-cycle lines: off unless asked for (QT_LOGGING_RULES="viewkit.messagedialog.debug=true")
Q_LOGGING_CATEGORY(logDialog, "viewkit.messagedialog", QtInfoMsg)
} // namespace

struct MessageDialog::Ui : DialogFrame
{
    using DialogFrame::DialogFrame;
    QPushButton* btnClose = nullptr;
    QWidget* buttonArea = nullptr;
    QHBoxLayout* buttonLayout = nullptr;
};

namespace {

QString messageStyleSheet()
{
    using namespace TitleBarStyle;
    return frameRules()
        + "#contentWrapper{background:white;}\n"
          "#buttonArea{min-height:50px;max-height:50px;background:white;}\n"
        + sizeRule("#buttonArea QPushButton", 80, 25)
        + "#btnClose{margin:0;border:0;padding:0;}\n"
        + sizeRule("#btnClose", 41, 21) + imageRules("#btnClose", "close");
}

// Knows single ids only; another one, such as 3 or 16, gives a null string, and its button then
// has no caption unless the caller passes a text.
QString defaultCaption(int id)
{
    switch (id) {
    case MessageDialog::ConfirmButton:
        return QStringLiteral("确认");
    case MessageDialog::CancelButton:
        return QStringLiteral("取消");
    case MessageDialog::YesButton:
        return QStringLiteral("是");
    case MessageDialog::NoButton:
        return QStringLiteral("否");
    default:
        return QString();
    }
}

} // namespace

MessageDialog::MessageDialog(QWidget* parent) : QDialog(parent), ui(new Ui(this))
{
    // Has to come first: the lines below use the title label, close button and button area that it
    // creates.
    buildTree();
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->buttonArea->hide();   // until the first result button
    // Connected after buildTree() has set the window title, so the label keeps its own "Message"
    // text until a caller changes the title.
    connect(this, &QWidget::windowTitleChanged, ui->labelTitle, &QLabel::setText);
    // Escape clicks the close button, so it yields 0 like any other close, not CancelButton's 2.
    ui->btnClose->setShortcut(Qt::Key_Escape);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    qCDebug(logDialog) << "init MessageDialog";
}

MessageDialog::~MessageDialog()
{
    qCDebug(logDialog) << "free MessageDialog";
    delete ui;
}

void MessageDialog::buildTree()
{
    if (objectName().isEmpty())
        setObjectName("MessageDialog");
    resize(330, 234);
    ui->btnClose = ui->addTitleButton("btnClose");
    ui->buttonArea = new QWidget(ui->contentArea);
    ui->buttonArea->setObjectName("buttonArea");
    ui->buttonLayout = new QHBoxLayout(ui->buttonArea);
    ui->buttonLayout->setObjectName("buttonLayout");
    ui->contentLayout->addWidget(ui->buttonArea);

    setWindowTitle(QCoreApplication::translate("MessageDialog", "Dialog"));
    ui->labelTitle->setText(QCoreApplication::translate("MessageDialog", "Message"));
    setStyleSheet(messageStyleSheet());
}

void MessageDialog::addDefaultButton(int id, const QString& text)
{
    // 0 is the result of a plain close, so a button with that id could not be told apart from it.
    if (id == 0)
        return;
    const QString caption = text.isEmpty() ? defaultCaption(id) : text;
    appendResultButton(new QPushButton(caption, this), id);
}

void MessageDialog::setDefaultButtonFlags(int flags)
{
    // Counts in unsigned so that the shift to bit 31 stays defined. Flags 12 add the button for 4
    // first, then the one for 8.
    for (unsigned bit = 0; bit < 32; ++bit) {
        const unsigned value = 1u << bit;
        if (unsigned(flags) & value)
            addDefaultButton(int(value), QString());
    }
}

void MessageDialog::addCustomButton(QPushButton* button, int id)
{
    if (!button)
        return;
    // From here the dialog's widget tree owns the button and deletes it; the layout then moves it
    // on into the button area.
    button->setParent(this);
    appendResultButton(button, id);
}

void MessageDialog::appendResultButton(QPushButton* button, int id)
{
    ui->buttonLayout->addWidget(button);
    // The count already includes the new button, so this runs for the first one: it becomes the
    // button that Enter triggers, and the area hidden by the constructor appears.
    if (ui->buttonLayout->count() == 1) {
        button->setDefault(true);
        ui->buttonArea->show();
    }
    // Calls the virtual method, so a subclass that overrides buttonClick() can check something
    // first and keep the dialog open by not calling done().
    connect(button, &QPushButton::clicked, this, [this, id]() { buttonClick(id); });
}

void MessageDialog::closeButtonClick()
{
    done(CancelButton);
}

void MessageDialog::buttonClick(int id)
{
    done(id);
}

void MessageDialog::setContentWidget(QWidget* w)
{
    ui->addContent(w);
}

QDialog* MessageDialog::getContentDialog()
{
    return ui->contentDialog();
}

QWidget* MessageDialog::getContentWidget()
{
    return ui->contentWidget();
}

void MessageDialog::mousePressEvent(QMouseEvent* event)
{
    QDialog::mousePressEvent(event);
    pressed.press(event->globalPos(), geometry());
    // Only the height decides, over the full width of the dialog; a press further down leaves
    // dragging false, and moves go to QDialog.
    dragging = event->pos().y() < ui->titleArea->height();
}

void MessageDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    event->accept();
    move(pressed.movedTopLeft(event->globalPos()));
}

void MessageDialog::mouseReleaseEvent(QMouseEvent* event)
{
    QDialog::mouseReleaseEvent(event);
    dragging = false;
}

void MessageDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    activateWindow();
    // Focus goes to the dialog itself, not to a child; QDialog still passes Enter on to the
    // default button.
    setFocus(Qt::OtherFocusReason);
}
