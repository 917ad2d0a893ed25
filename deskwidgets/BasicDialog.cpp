/*
 * Builds a frameless dialog out of plain widgets: a title bar with text and a close button above a
 * blue frame that holds an empty content widget. The constructor creates the widget tree first,
 * then publishes the content widget and close button to subclasses and styles the tree by object
 * name. Since no system frame exists, the mouse handlers move the window themselves, sharing the
 * press position and the dragging flag between press, move and release.
 */
#include "deskwidgets/BasicDialog.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// Plain pointers into the widget tree. The widgets belong to their Qt parents, so deleting this
// struct frees none of them.
struct BasicDialog::Ui
{
    QVBoxLayout* verticalLayout_2 = nullptr;
    QWidget* titleArea = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* titleLabel = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QPushButton* closeBtn = nullptr;
    QWidget* contentArea = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QWidget* contentWidget = nullptr;

    void setupUi(QDialog* dialog);
};

namespace {

// The selectors match the object names given in setupUi, so renaming a widget there drops its
// style. The bar's 28 pixels of content plus its 1-pixel top border make the 29 pixels that
// setupUi fixes.
const char* const kBasicDialogStyle =
    "#titleArea{border:1px solid rgb(15,67,108);border-bottom:none;"
    "border-top-left-radius:5px;border-top-right-radius:5px;"
    "background:rgb(1,101,178);min-height:28px;max-height:28px;}\n"
    "#contentArea{border:1px solid rgb(15,67,108);border-top:none;"
    "border-bottom-left-radius:5px;border-bottom-right-radius:5px;background:rgb(1,101,178);}\n"
    "#titleLabel{color:white;font:14px \"微软雅黑\";}\n"
    "#contentWidget{background-color:rgb(207,235,255);}\n"
    // the close button shows a white cross on the bar, red under the cursor
    "#closeBtn{border:none;background:transparent;min-width:32px;max-width:32px;min-height:28px;max-height:28px;}\n"
    "#closeBtn:hover{background:rgb(216,40,40);}\n"
    "#closeBtn:pressed{background:rgb(160,24,24);}\n";

QIcon closeCross()
{
    QPixmap cross(10, 10);
    cross.fill(Qt::transparent);
    QPainter p(&cross);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(1, 1), QPointF(9, 9));
    p.drawLine(QPointF(1, 9), QPointF(9, 1));
    p.end();
    return QIcon(cross);
}

template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(name);
    return object;
}

} // namespace

void BasicDialog::Ui::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName("BasicDialog");
    dialog->resize(298, 211);
    dialog->setWindowTitle("BasicDialog");

    verticalLayout_2 = named(new QVBoxLayout(dialog), "verticalLayout_2");
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    titleArea = named(new QWidget(dialog), "titleArea");
    // Equal minimum and maximum heights pin the bar to 29 pixels while its width follows the
    // dialog.
    titleArea->setMinimumSize(0, 29);
    titleArea->setMaximumSize(16777215, 29);
    horizontalLayout = named(new QHBoxLayout(titleArea), "horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(10, 0, 10, 0);
    titleLabel = named(new QLabel(titleArea), "titleLabel");
    titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout->addWidget(titleLabel);
    verticalLayout = named(new QVBoxLayout, "verticalLayout");
    verticalLayout->setSpacing(0);
    closeBtn = named(new QPushButton(titleArea), "closeBtn");
    closeBtn->setIcon(closeCross());
    closeBtn->setIconSize(QSize(10, 10));
    verticalLayout->addWidget(closeBtn);
    // The expanding spacer takes the height left under the button and so keeps the button at the
    // top of the bar.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout->addLayout(verticalLayout);
    verticalLayout_2->addWidget(titleArea);

    contentArea = named(new QWidget(dialog), "contentArea");
    contentArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    verticalLayout_3 = named(new QVBoxLayout(contentArea), "verticalLayout_3");
    verticalLayout_3->setSpacing(0);
    // No top margin, so the content meets the title bar; the other three sides leave 6 pixels of
    // the blue frame visible.
    verticalLayout_3->setContentsMargins(6, 0, 6, 6);
    contentWidget = named(new QWidget(contentArea), "contentWidget");
    verticalLayout_3->addWidget(contentWidget);
    verticalLayout_2->addWidget(contentArea);
}

BasicDialog::BasicDialog(QWidget* parent) : QDialog(parent), ui(new Ui)
{
    ui->setupUi(this);
    // Set from the finished tree, so a subclass can use content and closeButton in its own
    // constructor.
    content = ui->contentWidget;
    closeButton = ui->closeBtn;
    setStyleSheet(kBasicDialogStyle);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);   // the rounded corners show through
    connect(ui->closeBtn, &QPushButton::clicked, this, &QWidget::close);
}

BasicDialog::~BasicDialog()
{
    delete ui;
}

void BasicDialog::setDialogTitle(const QString& title)
{
    ui->titleLabel->setText(title);
}

QString BasicDialog::dialogTitle() const
{
    return ui->titleLabel->text();
}

void BasicDialog::mousePressEvent(QMouseEvent* event)
{
    pressPos = event->pos();
    // A drag starts only from the title bar, y 0 to 28 at its height of 29. Presses on the title
    // label arrive here because a plain label ignores them, while the close button keeps its own.
    dragging = event->pos().y() < ui->titleArea->height();
    QDialog::mousePressEvent(event);
}

void BasicDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    event->accept();
    // Keeps the pressed point under the cursor: pressed at (40,10) in the dialog, with the cursor
    // now at (200,150) on the screen, the dialog goes to (160,140). Without a frame, the window
    // position and the dialog's own origin coincide.
    move(event->globalPos() - pressPos);
    update();
}

void BasicDialog::mouseReleaseEvent(QMouseEvent* event)
{
    dragging = false;
    QDialog::mouseReleaseEvent(event);
}
