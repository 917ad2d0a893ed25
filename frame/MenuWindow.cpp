/*
 * Builds the frameless menu bar in its constructor and keeps a pointer to the one built last for
 * instance(). Having no system title bar, the window brings its own minimise and close buttons,
 * and the three mouse handlers let the user drag it. Closing it emits CloseMainWindow while the
 * desk host exists. The constructor also creates the account bar, but starting it is left to a
 * separate call of init().
 */
#include "frame/MenuWindow.h"

#include "frame/AppConfig.h"
#include "frame/NavigationMainTab.h"
#include "frame/deskhost.h"
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

MenuWindow* menuInstance = nullptr;

const char* kMenuStyle =
    "#centralwidget{background-color: white; border: 1px solid #d6dce6;}"
    "QLabel{font-family: \"微软雅黑\";}"
    "#labelIcoName{font-size: 14px; font-weight: 500; color: #333333;}"
    "#labelVersion, #label{font-size: 12px; color: #8e99ac;}"
    "#label2{background-color: #beb6b2;}"
    "QPushButton{border: 0; font: 14px \"微软雅黑\"; color: #333333; min-width: 25px; min-height: 25px;}"
    "QPushButton:hover{background-color: #e9f2ff;}";

} // namespace

MenuWindow::MenuWindow(QWidget* parent) : QMainWindow(parent)
{
    auto* central = new QWidget(this);
    central->setObjectName("centralwidget");
    central->setAttribute(Qt::WA_StyledBackground);
    central->setMouseTracking(true);
    setCentralWidget(central);
    menuInstance = this;

    setObjectName("menuWindow");
    setWindowTitle(QStringLiteral("菜单栏"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    resize(1220, 145);
    setMinimumSize(1220, 145);

    auto* name = new QLabel(QStringLiteral("Sorvane"), central);
    name->setObjectName("labelIcoName");
    m_labelVersion = new QLabel(QStringLiteral("V3.16"), central);
    m_labelVersion->setObjectName("labelVersion");
    auto* ipv6 = new QLabel(QStringLiteral("已支持IPV6"), central);
    ipv6->setObjectName("label");
    auto* minimise = new QPushButton(QStringLiteral("—"), central);
    minimise->setObjectName("pushButtonMinmum");
    connect(minimise, &QPushButton::clicked, this, &QWidget::showMinimized);
    auto* close = new QPushButton(QStringLiteral("✕"), central);
    close->setObjectName("pushButtonClose");
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->setContentsMargins(9, 0, 13, 0);
    top->addWidget(name);
    top->addWidget(m_labelVersion);
    top->addWidget(ipv6);
    top->addStretch(1);
    top->addWidget(minimise);
    top->addWidget(close);
    auto* separator = new QLabel(central);
    separator->setObjectName("label2");
    separator->setMaximumHeight(1);
    m_accountInfo = new NavigationMainTab(central);
    m_accountInfo->setObjectName("AccountInfo");
    m_accountInfo->setMinimumHeight(20);

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(separator);
    layout->addWidget(m_accountInfo, 1);
    setStyleSheet(kMenuStyle);

    QString path;
    QString version;
    ReadConfigValue(path, "VerConfig", "SYSTEMVERSION", "SysVer", "1.0", version);
    // Replaces the text given when the label was made: a version of "2.5" shows as "V2.5".
    m_labelVersion->setText("V" + version);
}

MenuWindow::~MenuWindow()
{
    // Leaves the pointer alone when a later window has taken it or ClearInstance has already
    // emptied it.
    if (menuInstance == this)
        menuInstance = nullptr;
}

MenuWindow* MenuWindow::instance()
{
    return menuInstance;
}

void MenuWindow::ClearInstance()
{
    menuInstance = nullptr;
}

void MenuWindow::init()
{
    m_accountInfo->start();
}

void MenuWindow::closeEvent(QCloseEvent* event)
{
    // Emitted before the base class handles the event, so directly connected slots run while the
    // bar is still open. Without a desk host the bar closes with no signal.
    if (deskhost::instance())
        emit CloseMainWindow();
    QMainWindow::closeEvent(event);
}

void MenuWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Distance from the window's corner to the pointer. With the window at (300, 20) and a press
    // at (500, 40) it is (200, 20); moving the pointer to (510, 60) then puts the window at (310,
    // 40).
    m_dragOffset = event->globalPos() - pos();
    m_dragging = true;
}

void MenuWindow::mouseMoveEvent(QMouseEvent* event)
{
    // Moves that follow no left press are ignored, as m_dragOffset would be left over from an
    // earlier drag.
    if (m_dragging)
        move(event->globalPos() - m_dragOffset);
}

void MenuWindow::mouseReleaseEvent(QMouseEvent* event)
{
    (void)event;
    // The release of any button ends the drag, not just the left one.
    m_dragging = false;
}
