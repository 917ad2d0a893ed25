/*
 * Shows one pop-up whose appearance and disappearance are the same animation group run forward and
 * backward. ShowTip creates the tip or reuses the one in tipInstance, HideTip turns the group
 * backward, and the group's finished signal leads to OnAnimationFinished, which either marks the
 * tip as shown or closes it. Closing also deletes it, so callers must not keep the pointer from
 * instance. These are widgets and an unguarded static pointer, so all calls belong on the GUI
 * thread.
 */
#include "frame/window/DesktopTip.h"

#include "frame/status/StatusLabel.h"
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Does not own the tip, which deletes itself on closing. Null makes the next ShowTip create a new
// one.
DesktopTip* tipInstance = nullptr;

// The # selectors match the object names given in BuildForm, so a renamed widget loses its look.
const char* kTipStyle =
    "QLabel{font: 15px \"宋体\";}"
    "#titleArea{background-color: rgba(126,166,226,230); border: 1px solid black; border-bottom: 0;}"
    "#contentLabel{border: 1px solid black; border-top: 0; background-color: qlineargradient(spread:pad,"
    " x1:0, y1:0, x2:0, y2:1, stop:0 rgba(205, 220, 240, 230), stop:1 rgba(126, 166, 226, 230));"
    " padding: 6px 30px;}"
    "#btnClose{background-color: transparent; border: 1px solid rgb(205,220,240); font: 14px \"宋体\";}"
    "#btnClose:hover{border: 1px solid black; background-color: rgba(130,170,240,230);}";

} // namespace

DesktopTip::DesktopTip() : QWidget(nullptr)
{
    BuildForm();
    setWindowFlags(Qt::FramelessWindowHint | Qt::ToolTip);
    // Lets the desktop show through where the style's colours have an alpha below 255.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(310, 213);
    // The tip has no parent that would delete it, so quitting closes it.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QWidget::close);

    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade->setDuration(kFadeMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_slide = new QPropertyAnimation(this, "pos", this);
    m_slide->setDuration(kSlideMs);
    // without a primary screen the slide has no values and the window system places the tip
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The fixed size must be set before this point, as it enters both ends of the slide. With
        // an area of 1920 by 1040 at (0, 0), the 310 by 213 tip moves from (1610, 1040), just
        // below the area, up to (1610, 827).
        const QRect area = screen->availableGeometry();
        m_slide->setStartValue(QPoint(area.width() - width(), area.height()));
        m_slide->setEndValue(QPoint(area.width() - width(), area.height() - height()));
    }
    // The group finishes with its longer part, the fade, after 1000 ms. Run backward, it fades for
    // 200 ms before the 800 ms slide sets in.
    m_group = new QParallelAnimationGroup(this);
    m_group->addAnimation(m_fade);
    m_group->addAnimation(m_slide);
    connect(m_group, &QAbstractAnimation::finished, this, &DesktopTip::OnAnimationFinished);
}

void DesktopTip::BuildForm()
{
    setObjectName("DesktopTip");
    setWindowTitle("DesktopTip");
    auto* titleArea = new QWidget(this);
    titleArea->setObjectName("titleArea");
    titleArea->setFixedHeight(28);
    titleArea->setAttribute(Qt::WA_StyledBackground);
    auto* icon = new QLabel(titleArea);
    icon->setObjectName("iconLabel");
    auto* title = new QLabel(QCoreApplication::translate("DesktopTip", "Sorvane"), titleArea);
    title->setObjectName("titleLabel");
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* close = new QPushButton(QCoreApplication::translate("DesktopTip", "关闭"), titleArea);
    close->setObjectName("btnClose");
    close->setFixedSize(50, 20);
    // Goes through HideTip instead of close, so that the disappearance is played first.
    connect(close, &QPushButton::clicked, this, []() { DesktopTip::HideTip(); });
    auto* titleLayout = new QHBoxLayout(titleArea);
    titleLayout->setObjectName("horizontalLayout");
    titleLayout->setSpacing(5);
    titleLayout->setContentsMargins(5, 0, 10, 0);
    titleLayout->addWidget(icon);
    titleLayout->addWidget(title);
    titleLayout->addWidget(close);

    m_contentLabel = new QLabel(this);
    m_contentLabel->setObjectName("contentLabel");
    // The label takes the height that the title area leaves, 213 - 28 = 185 pixels.
    m_contentLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titleArea);
    layout->addWidget(m_contentLabel);
    setStyleSheet(kTipStyle);
}

// The pointer is cleared only if it still names this tip: deletion comes after closing, and
// ShowTip may have put a new tip there in between.
DesktopTip::~DesktopTip()
{
    if (tipInstance == this)
        tipInstance = nullptr;
    qDebug() << "delete DesktopTip";
}

DesktopTip* DesktopTip::instance()
{
    return tipInstance;
}

void DesktopTip::ShowTip(const QStringList& lines)
{
    if (!tipInstance)
        tipInstance = new DesktopTip();
    DesktopTip* tip = tipInstance;
    tip->setWindowModality(Qt::WindowModal);
    // the lines name sites, so they are escaped like the lights' tips
    tip->m_contentLabel->setText(StatusLabel::TipRichText(lines));
    QParallelAnimationGroup* group = tip->m_group;
    // m_shown stays true while the tip is disappearing, so the group must also be stopped before
    // the appearance is replayed from the start.
    if (tip->m_shown && group->state() == QAbstractAnimation::Stopped) {
        tip->m_shown = false;
        group->setDirection(QAbstractAnimation::Forward);
        group->stop();
        group->start();
    } else {
        // a running disappearance turns round where it is; a running appearance goes on
        group->setDirection(QAbstractAnimation::Forward);
        // The first showing starts here, at 0 ms. A disappearance turned round after 400 ms stands
        // at 600 ms and needs another 400 ms to be fully shown.
        if (group->state() != QAbstractAnimation::Running)
            group->start();
    }
    // The group has started by now and set the opacity to 0, so a new tip does not flash up at
    // full strength.
    tip->show();
    emit tip->tipShown();
}

void DesktopTip::HideTip()
{
    if (!tipInstance)
        return;
    tipInstance->setWindowModality(Qt::NonModal);
    QParallelAnimationGroup* group = tipInstance->m_group;
    // A running appearance turns round where it is, while a stopped group starts from its end.
    // Calling this again during the disappearance changes nothing.
    group->setDirection(QAbstractAnimation::Backward);
    if (group->state() != QAbstractAnimation::Running)
        group->start();
}

void DesktopTip::OnAnimationFinished()
{
    if (m_group->direction() == QAbstractAnimation::Forward) {
        m_shown = true;
        return;
    }
    // Cleared before closing, so that a ShowTip arriving before the deletion creates a new tip and
    // does not revive this one.
    if (tipInstance == this)
        tipInstance = nullptr;
    disconnect(qApp, nullptr, this, nullptr);
    close();
}

// Returns the rich text made by TipRichText, not the plain lines given to ShowTip.
QString DesktopTip::contentText() const
{
    return m_contentLabel->text();
}
