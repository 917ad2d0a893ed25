/*
 * A dialog without a system frame that handles its own moving, resizing, pinning and maximizing.
 * Hover events from the title and content areas pass through the event filter to updateCursor(),
 * which stores the region under the cursor. A press reads that region to choose between a move and
 * a resize, mouse moves apply it, and the release ends it. The floating flag, cleared while the
 * pin button is checked, gates starting a drag, minimizing and maximizing. Widgets are built
 * before settings and signals, which depend on them.
 */
#include "viewkit/dialogs/FramelessDialog.h"

#include "viewkit/dialogs/DialogFrame.h"
#include "viewkit/dialogs/TitleBarStyle.h"
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// life-cycle lines: off unless asked for (QT_LOGGING_RULES="viewkit.framelessdialog.debug=true")
Q_LOGGING_CATEGORY(logFrameless, "viewkit.framelessdialog", QtInfoMsg)
} // namespace

// Adds the dialog's own buttons to the shared frame. The pointers stay null until buildTree()
// fills them, and the widgets belong to the dialog, not to this struct.
struct FramelessDialog::Ui : DialogFrame
{
    using DialogFrame::DialogFrame;
    QPushButton* btnDown = nullptr;
    QPushButton* btnFix = nullptr;
    QPushButton* btnMin = nullptr;
    QPushButton* btnMax = nullptr;
    QPushButton* btnClose = nullptr;
};

namespace {

// The fix button gets two picture sets, "float" by default and "fix" under :checked, so pinning
// swaps the glyph with no code in the toggled handler.
QString framelessStyleSheet()
{
    using namespace TitleBarStyle;
    return frameRules()
        + "#contentWrapper{background:rgb(240,240,240);}\n"
          "QPushButton{margin:0;border:0;padding:0;}\n"
        + sizeRule("#btnDown", 40, 21) + imageRules("#btnDown", "down")
        + sizeRule("#btnFix", 31, 21) + imageRules("#btnFix", "float") + imageRules("#btnFix", "fix", ":checked")
        + sizeRule("#btnMin", 31, 21) + imageRules("#btnMin", "min")
        + sizeRule("#btnMax", 31, 21) + imageRules("#btnMax", "max")
        + sizeRule("#btnClose", 41, 21) + imageRules("#btnClose", "close");
}

} // namespace

FramelessDialog::FramelessDialog(QWidget* parent) : QDialog(parent), ui(new Ui(this))
{
    // Must run first: the two calls after it dereference the buttons created here.
    buildTree();
    applySettings();
    wireTitleButtons();
    qCDebug(logFrameless) << "init FramelessDialog";
}

FramelessDialog::~FramelessDialog()
{
    qCDebug(logFrameless) << "free FramelessDialog";
    // Frees only the struct of pointers; the widgets go afterwards, as children of the dialog, in
    // the base destructor.
    delete ui;
}

void FramelessDialog::buildTree()
{
    if (objectName().isEmpty())
        setObjectName("FramelessDialog");
    resize(559, 391);
    ui->btnDown = ui->addTitleButton("btnDown");
    ui->btnFix = ui->addTitleButton("btnFix");
    ui->btnMin = ui->addTitleButton("btnMin");
    ui->btnMax = ui->addTitleButton("btnMax");
    ui->btnClose = ui->addTitleButton("btnClose");
    // Extra height goes to the content, so the title bar keeps its own height when the dialog
    // grows.
    ui->mainLayout->setStretchFactor(ui->contentArea, 1);

    const QString title = QCoreApplication::translate("FramelessDialog", "Dialog");
    setWindowTitle(title);
    // Set by hand because the connection that copies the window title to the label is made later,
    // in applySettings().
    ui->labelTitle->setText(title);
    setStyleSheet(framelessStyleSheet());
}

void FramelessDialog::applySettings()
{
    // Replaces the dialog's default flags. On Windows the translucent background set next works
    // only with the frameless hint.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);   // the rounded corners show through
    for (QWidget* area : {ui->titleArea, ui->contentArea}) {
        // Without tracking, moves arrive only while a button is held, and the resize cursor could
        // not follow a plain hover.
        area->setAttribute(Qt::WA_MouseTracking);
        area->installEventFilter(this);
    }
    // presses on the title text reach the dialog, which drags it
    ui->labelTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    // only the edge bands show resize cursors
    for (QWidget* w : std::initializer_list<QWidget*>{ui->contentWrapper, ui->btnDown, ui->btnFix, ui->btnMin,
                                                      ui->btnMax, ui->btnClose})
        w->setCursor(Qt::ArrowCursor);
    // Also the lower limit that mouseMoveEvent() hands to the resize calculation.
    setMinimumSize(500, 300);
    connect(this, &QWidget::windowTitleChanged, ui->labelTitle, &QLabel::setText);
}

void FramelessDialog::wireTitleButtons()
{
    connect(ui->btnDown, &QPushButton::clicked, this, &FramelessDialog::downClicked);
    ui->btnFix->setCheckable(true);
    // Checked means pinned. The signal fires only on a change, so the starting value of floating
    // does not come from here.
    connect(ui->btnFix, &QPushButton::toggled, this, [this](bool checked) { floating = !checked; });
    connect(ui->btnMin, &QPushButton::clicked, this, [this]() {
        if (floating)
            showMinimized();
    });
    connect(ui->btnMax, &QPushButton::clicked, this, [this]() {
        if (floating)
            toggleMaximized();
    });
    // Escape clicks the button, so key and mouse share the same close() path.
    ui->btnClose->setShortcut(Qt::Key_Escape);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// Appends and does not replace: a second widget is stacked below the first.
void FramelessDialog::setContentWidget(QWidget* w)
{
    ui->addContent(w);
}

QDialog* FramelessDialog::getContentDialog()
{
    return ui->contentDialog();
}

QWidget* FramelessDialog::getContentWidget()
{
    return ui->contentWidget();
}

// Bits left out hide their buttons, so pass the full set wanted. KeepButtons is compared as a
// whole value before any bit is tested and changes nothing.
void FramelessDialog::setTitleButtonFlags(int flags)
{
    if (flags == KeepButtons)
        return;
    ui->btnDown->setVisible(flags & DownButton);
    ui->btnFix->setVisible(flags & FixButton);
    ui->btnMin->setVisible(flags & MinButton);
    ui->btnMax->setVisible(flags & MaxButton);
    ui->btnClose->setVisible(flags & CloseButton);
}

// Takes dialog coordinates. Comparing y alone is enough because the title area starts at the top
// edge, with no layout margin above it.
bool FramelessDialog::inTitle(QPoint point) const
{
    return point.y() < ui->titleArea->height();
}

// Expects dialog coordinates. The region is left as it was while the dialog is maximized or
// resizing is disabled, and an unchanged region skips setting the cursor again.
void FramelessDialog::updateCursor(QPoint point)
{
    if (!resizeEnable)
        return;
    const int code = FramelessGeometry::regionAt(point, size(), resizeMargin);
    if (code == region || isMaximized())
        return;
    region = code;
    setCursor(FramelessGeometry::cursorFor(region));
}

bool FramelessDialog::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        // During a drag the region must stay fixed, or a resize could switch edges halfway.
        if (floating && !moving && !resizing) {
            const auto* move = static_cast<QMouseEvent*>(event);
            // The position is relative to the watched area, so it is mapped to the dialog first.
            // The cast holds because the filter is installed on widgets only.
            updateCursor(static_cast<QWidget*>(watched)->mapTo(this, move->pos()));
        }
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        updateCursor(QPoint(resizeMargin, resizeMargin));
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Keeps the starting cursor position and geometry, from which mouseMoveEvent() works out each
// step. The centre region starts a move only from the title bar; any other region starts a resize.
// A maximized dialog does neither.
void FramelessDialog::mousePressEvent(QMouseEvent* event)
{
    QDialog::mousePressEvent(event);
    if (!floating)
        return;
    pressed.press(event->globalPos(), geometry());
    if (region == FramelessGeometry::Centre) {
        if (moveEnable && inTitle(event->pos()) && !isMaximized())
            moving = true;
    } else if (!isMaximized() && resizeEnable) {
        resizing = true;
    }
}

void FramelessDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (moving) {
        event->accept();
        // Global positions are used because the dialog moves under the cursor, which would shift
        // local ones.
        move(pressed.movedTopLeft(event->globalPos()));
    } else if (resizing) {
        event->accept();
        // A null result leaves the geometry as it is.
        const QRect r = pressed.resized(event->globalPos(), region, minimumSize());
        if (!r.isNull())
            setGeometry(r);
    } else {
        QDialog::mouseMoveEvent(event);
    }
}

void FramelessDialog::mouseReleaseEvent(QMouseEvent* event)
{
    QDialog::mouseReleaseEvent(event);
    moving = false;
    resizing = false;
    // The filter was held off during the drag, so the region is brought up to date here.
    updateCursor(event->pos());
}

void FramelessDialog::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler forwards to mousePressEvent(), so the press is recorded before the toggle
    // changes the geometry; a move begun there lasts until the release.
    QDialog::mouseDoubleClickEvent(event);
    if (floating && region == FramelessGeometry::Centre && moveEnable && inTitle(event->pos()))
        toggleMaximized();
}

// Does not check floating itself; both callers do so before calling.
void FramelessDialog::toggleMaximized()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void FramelessDialog::showEvent(QShowEvent* event)
{
    // The base handler runs first, then the dialog asks for activation and takes the focus itself
    // instead of leaving it to a child.
    QDialog::showEvent(event);
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}
