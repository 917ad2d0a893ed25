/*
 * Runs the frameless main window: a tab widget of trading modules above a status bar, with title
 * buttons over the tab row. The constructor builds the widgets; Init must follow, since it makes
 * the title buttons and the native window, connects the menu and starts two timers. The timers
 * poll the market and trade links, whose states, tips and messages feed the status lights, the
 * link text and the desktop warning. Native messages go to the tabs or on to a module's window.
 * closeEvent ignores a close while m_refuseClose is set.
 */
#include "frame/window/deskhost.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include "frame/startup/AppConfig.h"
#include "frame/window/DesktopTip.h"
#include "frame/status/LinkStateSource.h"
#include "frame/window/FrameWindowPlacement.h"
#include "frame/window/MainWindowTab.h"
#include "frame/menu/MenuWindow.h"
#include "frame/window/MouseTrace.h"
#include "frame/window/NavigationMainTab.h"
#include "frame/startup/StartupSequence.h"
#include "frame/status/StatusBar.h"
#include "frame/status/TZ_QMarketData.h"
#include "include/WindowMessageIds.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QVBoxLayout>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Null until the constructor has built the form and again after the destructor, so callers of
// instance() have to test it.
deskhost* frameInstance = nullptr;

constexpr int kTopBand = 30;      // height of the tab row that moves the window
constexpr int kBorder = 2;        // width of the resizing border
constexpr int kMinimumFrameWidth = 1024;
constexpr int kMinimumFrameHeight = 768;

const char* kFrameStyle =
    "QTabWidget{background-color: rgb(8,55,96);}"
    "QTabWidget::pane{border: 0; background-color: white;}"
    "QTabBar{font: 14px \"微软雅黑\";}"
    "QTabBar::tab{min-height: 30px; background-color: rgb(8,55,96); color: rgb(134,188,229);"
    " padding-left: 10px; padding-right: 10px;}"
    "QTabBar::tab:!selected:hover{border: 1px solid rgb(155,167,183); border-bottom: 0;"
    " background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1,"
    " stop:0 rgba(110, 120, 120, 255), stop:1 rgba(81, 96, 116, 255));}"
    "QTabBar::tab:selected{color: white; background-color: rgb(1,101,178);}"
    "QTabBar::close-button{background-color: transparent;"
    " background-image: url(APPDIR/Skin/TabClose_Normal.png); background-repeat: none;"
    " background-position: center center;}"
    "QTabBar::close-button:hover{border: 1px solid rgb(230,190,110);"
    " background-image: url(APPDIR/Skin/TabClose_Hover.png); background-color: rgb(240,240,240);}";

const char* kApplicationStyle =
    "#tradeTip, #marketTip{min-width: 230px; min-height: 100px; max-width: 230px; max-height: 100px;"
    " qproperty-rightOffset: 31; qproperty-bottomOffset: \"-5\"；}"
    "#tradeTip QLabel, #marketTip QLabel{color: white; border: 0; padding: 5px;"
    " background-color: transparent; background-image: url(%1/Skin/SKinBkg.png);"
    " background-repeat: none; font: 12px \"宋体\";}";

const char* kButtonStyle =
    "QPushButton{border-image: url(%1);}QPushButton:hover{border-image: url(%2);}"
    "QPushButton:pressed{border-image: url(%3);}";

const char* kLogoStyle =
    "#titleLogo{background: transparent;}"
    "#titleLogoIcon{background: transparent;}"
    "#titleLogoText{color: white; font: bold 15px \"微软雅黑\"; background: transparent; padding-right: 14px;}";

// Index of the four links of each side, and the kind word of the tip text.
struct LinkKind
{
    int type;
    int index;
    int kindWord;
};

// Index and word differ where a side lacks a kind: the market side has no credit link, so futures
// (10212) take slot 1 but word 2, and Hong Kong stocks (10214) take slot 3 but word 5.
const LinkKind marketKinds[] = {{10211, 0, 0}, {10212, 1, 2}, {10213, 2, 3}, {10214, 3, 5}};
const LinkKind tradeKinds[] = {{10111, 0, 0}, {10112, 1, 1}, {10113, 2, 2}, {10114, 3, 3}};

// Null means a type the table does not list; the link updates skip such a server.
template <size_t N>
const LinkKind* findKind(const LinkKind (&kinds)[N], int type)
{
    for (const LinkKind& kind : kinds) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}

QString kindWord(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("现货");
    case 1: return QStringLiteral("信用");
    case 2: return QStringLiteral("期货");
    case 3: return QStringLiteral("期权");
    case 5: return QStringLiteral("港股");
    default: return QString();
    }
}

// Green when every link is up, yellow while one is (re)connecting or some are up, red when
// the links are lost and none is on its way back.
LabelStatus lightOf(int connected, int total, bool reconnecting)
{
    // A total of 0 would count as green here, so both callers return earlier when they have no
    // link to count. With 2 of 3 links up the result is yellow.
    if (connected == total)
        return StatusLabel::Success;
    if (connected > 0 || reconnecting)
        return StatusLabel::Warn;
    return StatusLabel::Error;
}

// Server states of a link that is on its way back: connecting again, logging in again.
bool isReconnecting(int state)
{
    return state == 6 || state == 7;
}

// Qt sends moves without a held button just to widgets with tracking on, and children do not
// inherit the flag. Widgets made after this call need their own, as the logo and the button box
// get in CreateTitleButtons.
void setMouseTrackingEverywhere(QWidget* root)
{
    root->setMouseTracking(true);
    for (QWidget* child : root->findChildren<QWidget*>())
        child->setMouseTracking(true);
}

} // namespace

deskhost::deskhost(LinkStateSource& links, QWidget* parent)
    : QMainWindow(parent), m_links(links), m_mouse(*this, kBorder, kTopBand, [this]() { showMax(); })
{
    SetupForm();
    frameInstance = this;
    m_ticker = new TZ_QMarketData();
    // In these arrays -1 means not up and 0 means up; the state numbers of the link source follow
    // a different scale.
    for (int i = 0; i < 4; ++i) {
        m_marketStates[i] = -1;
        m_tradeStates[i] = -1;
    }
    m_refuseClose = true;
    setWindowIcon(QIcon(GetAppFilePath("Skin/deskhost.ico")));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setMinimumSize(kMinimumFrameWidth, kMinimumFrameHeight);
    ApplyStyleSheets();
}

// The ticker and the lock hook end before TZ_ExitSystem. The static pointers are cleared last, so
// instance() gives null from then on.
deskhost::~deskhost()
{
    delete m_ticker;
    m_ticker = nullptr;
    m_lockHook.StopHook();
    TZ_ExitSystem();
    frameInstance = nullptr;
    NavigationMainTab::ClearInstance();
}

deskhost* deskhost::instance()
{
    return frameInstance;
}

void deskhost::SetupForm()
{
    setObjectName("deskhostClass");
    resize(870, 467);
    m_centralWidget = new QWidget(this);
    m_centralWidget->setObjectName("centralWidget");
    m_verticalLayout8 = new QVBoxLayout(m_centralWidget);
    m_verticalLayout8->setObjectName("verticalLayout_8");
    m_verticalLayout8->setSpacing(0);
    m_verticalLayout8->setContentsMargins(5, 0, 5, 0);
    m_mainWidget = new QWidget(m_centralWidget);
    m_mainWidget->setObjectName("mainWidget");
    m_verticalLayout9 = new QVBoxLayout(m_mainWidget);
    m_verticalLayout9->setObjectName("verticalLayout_9");
    m_verticalLayout9->setSpacing(0);
    m_verticalLayout9->setContentsMargins(0, 0, 0, 0);
    m_mainTab = new MainWindowTab(m_mainWidget);
    m_mainTab->setObjectName("mainTab");
    m_verticalLayout9->addWidget(m_mainTab);
    m_statusBar = new StatusBar(m_centralWidget);
    m_statusBar->setObjectName("statusBar");
    m_statusBar->setFixedHeight(22);
    m_verticalLayout8->addWidget(m_mainWidget);
    m_verticalLayout8->addWidget(m_statusBar);
    setCentralWidget(m_centralWidget);
    setWindowTitle(QCoreApplication::translate("deskhostClass", "交易窗口"));
    m_mainTab->setCurrentIndex(-1);
    setMouseTrackingEverywhere(this);
}

// The tip rules go to the application because the tips are windows without a parent, which the
// frame's own style sheet does not reach.
void deskhost::ApplyStyleSheets()
{
    const QString folder = QCoreApplication::applicationDirPath();
    setStyleSheet(QString(kFrameStyle).replace("APPDIR", folder) + kLogoStyle);
    qApp->setStyleSheet(QString(kApplicationStyle).arg(folder));
}

// To be called once, after the constructor and before the frame is shown. TZ_Init comes ahead of
// the other TZ_ calls, and the index codes are stored before the ticker's first request. A second
// call would connect the signals and create the title buttons again.
void deskhost::Init()
{
    TZ_Init();
    ReadIndexCodesAndVersion();

    m_mainTab->setTabsClosable(true);
    if (MenuWindow* menu = MenuWindow::instance()) {
        connect(menu, &MenuWindow::ItemClicked, m_mainTab,
                [this](AppPluginInfo* entry) { m_mainTab->ActivatePluginWindow(entry, 0, false); });
        connect(menu, &MenuWindow::CloseMainWindow, this, &deskhost::CloseFromMenu);
    }
    connect(m_mainTab, &MainWindowTab::MainWindowAdjust, this, &deskhost::AdjustFromTabHost);
    CreateTitleButtons();

    winId();   // the native window exists from here on
    const HWND self = win32::handleOf(this);
    TZ_OnSetActiveHwnd(self);
    // If this brings no data, timerEvent repeats ReqIndexData on each refresh tick until
    // HasIndexData is true.
    if (m_ticker->UpdateServerId())
        m_ticker->ReqIndexData();

    m_lockHook.StartHook(nullptr, GetCurrentThreadId());
    m_lockHook.SetProcessHWnd(self);
    m_lockHook.SetIsLockState(1);

    UpdateMarketLinks();
    UpdateTradeLinks();
    m_refreshTimer.start(kRefreshMs, this);
    m_linkTimer.start(kLinkPollMs, this);
    TZ_RegistWnd_SetHookHandle(&m_lockHook, GetCurrentThreadId());
}

// nIndex says how many entries to read, counted from 0: with "2" the loop reads Index0 and Index1.
// An entry that ParseIndexValue rejects is passed over and the next one is still read.
void deskhost::ReadIndexCodesAndVersion()
{
    QString path;
    QString countText;
    ReadConfigValue(path, "UserConfig", "ShowIndex", "nIndex", "0", countText);
    const int count = countText.toInt();   // a text that is no number counts as 0
    for (int i = 0; i < count; ++i) {
        QString value;
        ReadConfigValue(path, "UserConfig", "ShowIndex", QString("Index%1").arg(i), "", value);
        QByteArray code;
        int market = 0;
        if (TZ_QMarketData::ParseIndexValue(value, code, market))
            m_ticker->AddIndexCode(code.constData(), market);
    }

    path.clear();
    QString version;
    ReadConfigValue(path, "VerConfig", "SYSTEMVERSION", "SysVer", "1.0", version);
    m_statusBar->setVersionText("V" + version);
}

// The order matters. The placement is saved while the frame is still visible, the modules are
// asked for their state while their windows still exist, and m_refuseClose is cleared before
// close(), as closeEvent would otherwise ignore the request.
void deskhost::CloseFromMenu()
{
    KeepPlacement();
    m_refuseClose = false;
    CollectPluginStates();
    m_mainTab->CloseDetachedWindows();
    close();
    MenuWindow::ClearInstance();
}

// False saves the placement and closes the frame, true places it and shows it. The parameter hides
// QWidget::show, hence this->show() below.
void deskhost::AdjustFromTabHost(bool show)
{
    if (!show) {
        KeepPlacement();
        m_refuseClose = false;
        close();
        return;
    }
    PlaceOnScreen(AvailableScreenRect());
    this->show();
}

// Centres the present size for m_savedNormalRect, which showMax hands to toggleMaximised: in an
// area of 1920 by 1040 at (0, 0), a frame of 1024 by 768 gets left 448 and top 136. The position
// used now comes from initialRect instead.
void deskhost::PlaceOnScreen(const QRect& area)
{
    const int left = area.left() + (area.width() - width()) / 2;
    const int top = area.top() + (area.height() - height()) / 2;
    m_savedNormalRect = QRect(left, top, width(), height());
    // beside the menu window, or where the user left it; a maximised frame would lie over
    // the menu window, which a window manager may have placed anywhere
    MenuWindow* menu = MenuWindow::instance();
    const QRect menuRect = menu && menu->isVisible() ? menu->frameGeometry() : QRect();
    const QRect placed = FrameWindowPlacement::initialRect(area, menuRect, FrameWindowPlacement::loadSaved());
    // on a small screen the window's minimum gives way rather than the window leaving the screen
    setMinimumSize(std::min(kMinimumFrameWidth, placed.width()), std::min(kMinimumFrameHeight, placed.height()));
    // Follows the lowering of the minimum; under the old one Qt would enlarge a rectangle of 800
    // by 600 to 1024 by 768.
    setGeometry(placed);
}

// A maximised, minimised or hidden frame leaves the earlier saved placement untouched, so that
// PlaceOnScreen is not handed a screen-filling size as the normal one.
void deskhost::KeepPlacement()
{
    if (isVisible() && !isMaximized() && !isMinimized())
        FrameWindowPlacement::save(geometry());
}

// The flag is set again on both paths, so the permission given by CloseFromMenu or
// AdjustFromTabHost lasts for a single close.
void deskhost::closeEvent(QCloseEvent* event)
{
    if (m_refuseClose)
        event->ignore();
    else
        QMainWindow::closeEvent(event);
    m_refuseClose = true;
}

// The restart message passes false and skips the question; the close button passes true. A refusal
// returns before anything is saved or shut down.
void deskhost::showClose(bool bMsgTip)
{
    if (bMsgTip
        && !OnMessageBoxWnd(this, QStringLiteral("确定退出"), QStringLiteral("你确定要退出程序吗？"), QSize(250, 150),
                            QRect(25, 0, 25, 0), QColor(240, 240, 240, 255)))
        return;
    KeepPlacement();
    NavigationMainTab::ClearInstance();
    TZ_ExitSystem();
    close();
}

// Returning true ends a message here; the base call lets Qt go on with it. The event type is
// tested first because the cast to MSG holds for that type alone.
bool deskhost::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (!message)
        return false;
    if (eventType != "windows_generic_MSG")
        return QWidget::nativeEvent(eventType, message, result);
    const MSG& msg = *static_cast<const MSG*>(message);
    switch (msg.message) {
    case WM_FRAME_SWALLOW:
        return true;
    case WM_FRAME_RESTART:
        restartRequested = true;
        showClose(false);
        break;
    // wParam carries the address of the record. When OpenFunction returns false, the message goes
    // on to the base class like an unknown one.
    case WM_FRAME_OPEN_FUNCTION:
        if (m_mainTab->OpenFunction(reinterpret_cast<FunctionOpenRecord*>(msg.wParam), msg.lParam))
            return true;
        break;
    case WM_FRAME_SET_TITLE:
        m_mainTab->SetFunctionTitle(reinterpret_cast<FunctionOpenRecord*>(msg.wParam), true);
        break;
    case WM_FRAME_FORWARD:
        ForwardToModule(msg);
        break;
    default:
        break;
    }
    return QWidget::nativeEvent(eventType, message, result);
}

// Picks the receiver by the active window: for the frame the native window of the current page,
// for another window the native window of its dragged-out page or, failing that, the window
// itself. With no active window, or no native window on the frame's current page, the message is
// dropped.
void deskhost::ForwardToModule(const MSG& msg)
{
    QWidget* active = QApplication::activeWindow();
    HWND target = 0;
    if (active == this)
        target = m_mainTab->CurrentNativeWindow();
    else if (active)
        target = m_mainTab->DetachedNativeWindow(win32::handleOf(active));
    if (target) {
        PostMessage(target, msg.message, msg.wParam, msg.lParam);
        return;
    }
    if (active && active != this)
        PostMessage(win32::handleOf(active), msg.message, msg.wParam, msg.lParam);
}

// Both timers refresh lights and texts; the refresh timer also updates the desktop warning.
// m_linkMessages is emptied first because the two updates append to it, and the same lines would
// pile up from tick to tick.
void deskhost::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_linkTimer.timerId()) {
        // The lights and the link texts follow the links between the polls of the warnings.
        m_linkMessages.clear();
        UpdateMarketLinks();
        UpdateTradeLinks();
        return;
    }
    if (event->timerId() != m_refreshTimer.timerId())
        return;
    m_linkMessages.clear();
    UpdateMarketLinks();
    UpdateTradeLinks();
    ShowLinkWarnings();
    if (!m_ticker->HasIndexData())
        m_ticker->ReqIndexData();
}

// Takes the display state, where 0 means connected. Kind 2 on the trade side with state -1, host
// "host" and port 8000 gives 期货交易已断开:host:8000.
QString deskhost::LinkTipText(int kind, bool trade, int state, const QByteArray& host, int port)
{
    const QString category = trade ? QStringLiteral("交易") : QStringLiteral("行情");
    const QString stateWord = state == 0 ? QStringLiteral("已连接") : QStringLiteral("已断开");
    return kindWord(kind) + category + stateWord + ":" + win32::fromGbk(host)
        + QCoreApplication::translate("deskhost", ":%1").arg(port);
}

// Takes the server state, where 0 means not yet connected. Type 10113 with state 6 gives
// 期货交易:网络失败,正在重连. An unknown type or state leaves its half empty; state 1 has no text, as the
// callers do not pass it.
QString deskhost::LinkStateMessage(int type, int state)
{
    QString prefix;
    switch (type) {
    case 10111: prefix = QStringLiteral("普通交易:"); break;
    case 10112: prefix = QStringLiteral("信用交易:"); break;
    case 10113: prefix = QStringLiteral("期货交易:"); break;
    case 10114: prefix = QStringLiteral("期权交易:"); break;
    case 10211: prefix = QStringLiteral("现货行情:"); break;
    case 10212: prefix = QStringLiteral("期货行情:"); break;
    case 10213: prefix = QStringLiteral("期权行情:"); break;
    case 10214: prefix = QStringLiteral("港股行情:"); break;
    default: break;
    }
    QString text;
    switch (state) {
    case 0: text = QStringLiteral("尚未连接."); break;
    case 2: text = QStringLiteral("已登录."); break;
    case 3: text = QStringLiteral("接收代码完成."); break;
    case 4: text = QStringLiteral("正在接收数据..."); break;
    case 5: text = QStringLiteral("连接断开,正在重连."); break;
    case 6: text = QStringLiteral("网络失败,正在重连."); break;
    case 7: text = QStringLiteral("连接恢复,正在重新登录."); break;
    case kLoggedOutState: text = QStringLiteral("账户已登出,请重新登录."); break;
    default: break;
    }
    return prefix + text;
}

// Rebuilds the market side from scratch. Its warning lines are appended to m_linkMessages, which
// timerEvent clears beforehand. An unreadable or empty server list gives a red light and four "not
// logged in" tips, but no warning line.
void deskhost::UpdateMarketLinks()
{
    for (int i = 0; i < 4; ++i) {
        m_marketStates[i] = -1;
        m_marketTips[i].clear();
    }
    std::vector<LinkServerEntry> servers;
    if (!m_links.MarketServers(servers) || servers.empty()) {
        m_statusBar->setMarketStatus(StatusLabel::Error);
        m_marketTips[0] = QStringLiteral("现货行情未登录");
        m_marketTips[1] = QStringLiteral("期货行情未登录");
        m_marketTips[2] = QStringLiteral("期权行情未登录");
        m_marketTips[3] = QStringLiteral("港股行情未登录");
        m_statusBar->setMarketTips(marketTips());
        return;
    }
    int connected = 0;
    bool reconnecting = false;
    for (const LinkServerEntry& server : servers) {
        const LinkKind* kind = findKind(marketKinds, server.type);
        if (!kind)
            continue;
        int state = 0;
        if (m_links.MarketServerState(server.serverId, state) == -1)
            continue;
        // Server state 1 is a link that is up and becomes display state 0; the others become -1
        // and leave a warning line.
        if (state == 1) {
            m_marketStates[kind->index] = 0;
            ++connected;
        } else {
            m_linkMessages.append(LinkStateMessage(server.type, state));
            m_marketStates[kind->index] = -1;
            reconnecting = reconnecting || isReconnecting(state);
        }
        QByteArray host;
        int port = 0;
        m_links.MarketLinkServer(server.serverId, host, port);
        m_marketTips[kind->index] = LinkTipText(kind->kindWord, false, m_marketStates[kind->index], host, port);
        TellLinkChange(m_marketLinkUp[kind->index], state == 1, kind->kindWord, false, m_marketTips[kind->index]);
    }
    // Skipped servers are part of the total, so with 4 servers, 3 of them up and 1 of an unlisted
    // type, the light is yellow.
    const int total = int(servers.size());
    m_statusBar->setMarketStatus(lightOf(connected, total, reconnecting));
    m_statusBar->setMarketTips(marketTips());
}

// Unlike on the market side, a server counts here once it has been seen with an account, and
// servers of one kind compete for one slot. The link text is told after the loop, once for each
// kind, from the server that holds the slot.
void deskhost::UpdateTradeLinks()
{
    for (int i = 0; i < 4; ++i) {
        m_tradeStates[i] = -1;
        m_tradeTips[i].clear();
    }
    std::vector<LinkServerEntry> servers;
    if (!m_links.TradeServers(servers) || servers.empty()) {
        ShowNoTradeLinks();
        return;
    }
    int counted = 0;
    int connected = 0;
    bool reconnecting = false;
    bool kindSeen[4] = {};
    bool kindUp[4] = {};
    for (const LinkServerEntry& server : servers) {
        const LinkKind* kind = findKind(tradeKinds, server.type);
        if (!kind)
            continue;
        int state = 0;
        if (m_links.TradeServerState(server.serverId, state) == -1)
            continue;
        // Remembered by server id from poll to poll, so a link that loses its account still counts
        // and shows as logged out, while one that has had none so far stays out of the count.
        if (server.accounts != 0)
            m_tradeServersWithAccount.insert(server.serverId);
        const int index = kind->index;
        if (!m_tradeServersWithAccount.contains(server.serverId)) {
            // A module's login opened this link and asks for its account itself: it says
            // nothing of the links that trade, neither in the light nor in the warnings.
            if (!kindSeen[index])
                m_tradeTips[index] = kindWord(kind->kindWord) + QStringLiteral("交易未登录");
            continue;
        }
        ++counted;
        // A link without its account (a new login after a reconnect was refused) cannot trade.
        const bool loggedOut = state == 1 && server.accounts == 0;
        const bool up = state == 1 && !loggedOut;
        if (up) {
            ++connected;
        } else {
            m_linkMessages.append(LinkStateMessage(server.type, loggedOut ? kLoggedOutState : state));
            reconnecting = reconnecting || isReconnecting(state);
        }
        // of several links of one kind (a new one beside the old), the one that trades speaks
        if (kindSeen[index] && kindUp[index] && !up)
            continue;
        // With an old link down and a new one up, the new one holds the slot in either order: it
        // overwrites the old one, or the test above skips the old one. The light still counts
        // both, 1 of 2, and turns yellow.
        kindSeen[index] = true;
        kindUp[index] = up;
        m_tradeStates[index] = up ? 0 : -1;
        QByteArray host;
        int port = 0;
        m_links.TradeLinkServer(server.serverId, host, port);
        if (loggedOut)
            m_tradeTips[index] = kindWord(kind->kindWord) + QStringLiteral("交易未登录");
        else if (state == 7)
            m_tradeTips[index] = kindWord(kind->kindWord) + QStringLiteral("交易正在重新登录:") + win32::fromGbk(host)
                + QStringLiteral(":%1").arg(port);
        else
            m_tradeTips[index] = LinkTipText(kind->kindWord, true, m_tradeStates[index], host, port);
    }
    // There are servers, but none has had an account so far; the tips set in the loop are
    // overwritten.
    if (counted == 0) {
        ShowNoTradeLinks();
        return;
    }
    // A kind without a counted server is left out, so its LinkSeen keeps the last state told.
    for (const LinkKind& kind : tradeKinds) {
        if (kindSeen[kind.index])
            TellLinkChange(m_tradeLinkUp[kind.index], kindUp[kind.index], kind.kindWord, true, m_tradeTips[kind.index]);
    }
    m_statusBar->setTradeStatus(lightOf(connected, counted, reconnecting));
    m_statusBar->setTradeTips(tradeTips());
}

void deskhost::ShowNoTradeLinks()
{
    m_statusBar->setTradeStatus(StatusLabel::Error);
    m_tradeTips[0] = QStringLiteral("现货交易未登录");
    m_tradeTips[1] = QStringLiteral("信用交易未登录");
    m_tradeTips[2] = QStringLiteral("期货交易未登录");
    m_tradeTips[3] = QStringLiteral("期权交易未登录");
    m_statusBar->setTradeTips(tradeTips());
}

QString deskhost::LinkLostText(int kind, bool trade, bool neverUp)
{
    const QString category = trade ? QStringLiteral("交易") : QStringLiteral("行情");
    if (neverUp)
        return kindWord(kind) + category + QStringLiteral("站点无应答，正在连接其他站点");
    return kindWord(kind) + category + QStringLiteral("连接断开，正在重连");
}

// seen.state is 0 until a first result is settled, then 1 or -1, and just a change is told: up,
// down, up gives nothing, then the lost text, then the tip. A link that is down from the start is
// told once it has stayed down for kFirstLinkMs.
void deskhost::TellLinkChange(LinkSeen& seen, bool up, int kind, bool trade, const QString& tip)
{
    const int now = up ? 1 : -1;
    if (seen.state == now)
        return;
    if (seen.state == 0 && !up) {
        // The start-up's links take a moment: only one that stays down is news.
        const std::uint64_t clock = win32::tickCount64();
        // Set at the first poll that finds the link down and kept after that; a new time at each
        // poll would hold the difference near 0, and the wait would not end.
        if (seen.downSince == 0)
            seen.downSince = clock;
        if (clock - seen.downSince < std::uint64_t(kFirstLinkMs))
            return;
    }
    // Kept because seen.state is overwritten next, while the tests below still have to tell a
    // first result from a later change.
    const int before = seen.state;
    seen.state = now;
    seen.downSince = 0;
    // The first link coming up is no news.
    if (before == 0 && up)
        return;
    m_statusBar->setLinkText(up ? tip : LinkLostText(kind, trade, before == 0));
}

QStringList deskhost::marketTips() const
{
    return {m_marketTips[0], m_marketTips[1], m_marketTips[2], m_marketTips[3]};
}

QStringList deskhost::tradeTips() const
{
    return {m_tradeTips[0], m_tradeTips[1], m_tradeTips[2], m_tradeTips[3]};
}

// A side that is not logged in has a red light but leaves no line, so the list is tested too;
// otherwise an empty tip could come up.
void deskhost::ShowLinkWarnings()
{
    const bool allUp = m_statusBar->tradeStatus() == StatusLabel::Success
        && m_statusBar->marketStatus() == StatusLabel::Success;
    if (allUp || m_linkMessages.isEmpty())
        DesktopTip::HideTip();
    else
        DesktopTip::ShowTip(m_linkMessages);
}

// Asks the open module windows for their state texts and sends the collected list to the first
// window of each kind, a kind being a pair of group and window id. Several records of one kind
// lead to one round, and both record buffers are released on each path.
void deskhost::CollectPluginStates()
{
    void* records = nullptr;
    int count = 0;
    TZ_GetWnd(-1, 0, 0, records, count);
    if (!records || count <= 0) {
        TZ_RegistWnd_ReleasePointer(records, true);
        return;
    }
    QSet<QPair<int, int>> seen;
    const char* base = static_cast<const char*>(records);
    for (int i = 0; i < count; ++i) {
        OpenWindowRecord window;
        // Records lie OPEN_WINDOW_RECORD_SIZE bytes apart in a raw buffer, so record 3 starts at 3
        // times that size; the copy avoids reading the buffer through a typed pointer.
        std::memcpy(&window, base + size_t(i) * OPEN_WINDOW_RECORD_SIZE, sizeof(window));
        // packed fields are copied out before anything takes their address
        const int groupId = window.registration.groupId;
        const int windowId = window.registration.windowId;
        // Tested before the key is entered in the set, so a later record of the same kind with
        // another collectState can still start the round.
        if (window.registration.collectState == 0)
            continue;
        const QPair<int, int> key(groupId, windowId);
        if (seen.contains(key))
            continue;
        seen.insert(key);

        void* instances = nullptr;
        int n = 0;
        TZ_GetActiveWnd(groupId, windowId, instances, n);
        if (instances && n > 0) {
            std::vector<std::string> states;
            const char* list = static_cast<const char*>(instances);
            HWND first = 0;
            for (int j = 0; j < n; ++j) {
                OpenWindowRecord instance;
                std::memcpy(&instance, list + size_t(j) * OPEN_WINDOW_RECORD_SIZE, sizeof(instance));
                if (j == 0)
                    first = instance.hwnd;
                if (instance.hwnd == 0)
                    continue;
                // SendMessage returns after the window has handled the message, so the buffer is
                // filled when it is read. It is zeroed for each instance: a module that writes
                // nothing gives length 0 and no entry.
                char buffer[kStateTextBytes] = {};
                SendMessage(instance.hwnd, WM_PLUGIN_QUERY_STATE, WPARAM(buffer), 0);
                // a module may fill the whole buffer without a terminator
                const size_t length = strnlen(buffer, sizeof(buffer));
                if (length > 0)
                    states.emplace_back(buffer, length);
            }
            // The message carries the address of a local vector, which is valid during this call;
            // a receiver has to copy what it wants to keep.
            if (!states.empty() && first != 0)
                SendMessage(first, WM_PLUGIN_STATE_LIST, WPARAM(&states), 0);
        }
        TZ_RegistWnd_ReleasePointer(instances, true);
    }
    TZ_RegistWnd_ReleasePointer(records, true);
}

// The button box belongs to no layout and gets its place in paintEvent, while the logo becomes the
// tab widget's corner widget and is laid out with the tab row.
void deskhost::CreateTitleButtons()
{
    m_titleButtonBox = new QWidget(this);
    m_titleButtonBox->setObjectName("titleButtonBox");
    m_titleButtonBox->setMouseTracking(true);
    m_minButton = new QPushButton(m_titleButtonBox);
    m_minButton->setObjectName("minButton");
    m_minButton->setToolTip(QStringLiteral("最小化"));
    SetButtonImages(m_minButton, "Skin/Min_Normal.png", "Skin/Min_Hot.png", "Skin/Min_Pushed.png", QRect(0, 0, 18, 12));
    connect(m_minButton, &QPushButton::clicked, this, &deskhost::showMin);
    m_maxButton = new QPushButton(m_titleButtonBox);
    m_maxButton->setObjectName("maxButton");
    m_maxButton->setToolTip(QStringLiteral("最大化/还原"));
    SetButtonImages(m_maxButton, "Skin/Restore_Normal.png", "Skin/Restore_Hot.png", "Skin/Restore_Pushed.png",
                    QRect(0, 0, 18, 12));
    connect(m_maxButton, &QPushButton::clicked, this, &deskhost::showMax);
    // leaving the program from the frame itself asks first
    m_closeButton = new QPushButton(m_titleButtonBox);
    m_closeButton->setObjectName("closeButton");
    m_closeButton->setToolTip(QStringLiteral("退出"));
    SetButtonImages(m_closeButton, "Skin/Close_Normal.png", "Skin/Close_Hot.png", "Skin/Close_Pushed.png",
                    QRect(0, 0, 18, 12));
    connect(m_closeButton, &QPushButton::clicked, this, [this]() { showClose(true); });
    auto* layout = new QHBoxLayout(m_titleButtonBox);
    layout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->setSpacing(8);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->addWidget(m_minButton);
    layout->addWidget(m_maxButton);
    layout->addWidget(m_closeButton);

    // the product's logo and name open the tab row
    auto* logo = new QWidget(m_mainTab);
    logo->setObjectName("titleLogo");
    auto* icon = new QLabel(logo);
    icon->setObjectName("titleLogoIcon");
    icon->setPixmap(QPixmap(GetAppFilePath("Skin/TitleLogo.png")));
    icon->setFixedSize(22, 22);
    icon->setScaledContents(true);
    auto* name = new QLabel(QStringLiteral("Sorvane"), logo);
    name->setObjectName("titleLogoText");
    auto* logoLayout = new QHBoxLayout(logo);
    logoLayout->setContentsMargins(6, 0, 0, 0);
    logoLayout->setSpacing(6);
    logoLayout->addWidget(icon);
    logoLayout->addWidget(name);
    m_mainTab->setCornerWidget(logo, Qt::TopLeftCorner);
    setMouseTrackingEverywhere(logo);
}

// Replaces the button's whole style sheet, so it can be called again to swap the images, as
// showMax does. Of the rectangle just width and height count, as the button's fixed size.
void deskhost::SetButtonImages(QPushButton* button, const QString& normal, const QString& hot,
                               const QString& pushed, QRect size)
{
    if (!button)
        return;
    button->setStyleSheet(
        QString(kButtonStyle).arg(GetAppFilePath(normal), GetAppFilePath(hot), GetAppFilePath(pushed)));
    button->setFixedSize(size.width(), size.height());
}

void deskhost::showMin()
{
    showMinimized();
}

// Runs from the button and from m_mouse's callback, and needs m_maxButton, which Init creates. The
// image shows what the next click does: restore while maximised, maximise otherwise. Passing the
// present size keeps the button as large as it was.
void deskhost::showMax()
{
    const bool maximised = FramelessWindowMouse::toggleMaximised(*this, m_savedNormalRect);
    const QSize size = m_maxButton->size();
    if (maximised)
        SetButtonImages(m_maxButton, "Skin/Restore_Normal.png", "Skin/Restore_Hot.png", "Skin/Restore_Pushed.png",
                        QRect(QPoint(0, 0), size));
    else
        SetButtonImages(m_maxButton, "Skin/Max_Normal.png", "Skin/Max_Hot.png", "Skin/Max_Pushed.png",
                        QRect(QPoint(0, 0), size));
}

QRect deskhost::AvailableScreenRect() const
{
    return FramelessWindowMouse::availableArea(*this);
}

// The box takes the last 100 pixels of the top band: at a width of 1024 it starts at x 924. It is
// null until Init has run. Children are painted after the frame, so the fill shows in the margins
// they leave free.
void deskhost::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (m_titleButtonBox)
        m_titleButtonBox->setGeometry(width() - 100, 0, 100, kTopBand);
    QPainter painter(this);
    painter.fillRect(rect(), QColor(8, 55, 96, 255));
}

void deskhost::mousePressEvent(QMouseEvent* event)
{
    // moving and resizing start in mouseMoveEvent while the left button is held
    (void)event;
}

void deskhost::mouseReleaseEvent(QMouseEvent* event)
{
    (void)event;
    m_mouse.release();
}

// The trace is left out while a move or resize is under way; m_mouse gets the event in both cases.
void deskhost::mouseMoveEvent(QMouseEvent* event)
{
    if (m_mouse.resizeEdge() == EdgeNone && !m_mouse.isMoving())
        TraceMouseMove(*this, *event);
    m_mouse.mouseMove(*event);
}

// Uses the border width that m_mouse was built with, so both take the same strip for an edge.
int deskhost::HitTestEdge(QPoint p) const
{
    return FramelessWindowMouse::edgeAt(p, size(), kBorder);
}

void deskhost::SetCursorForEdge(int edge)
{
    setCursor(FramelessWindowMouse::cursorFor(edge));
}
