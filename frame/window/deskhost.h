#pragma once

#include "platform/idleguard/CTZ_LockScreenHook.h"
#include "platform/win32/Win32Types.h"
#include "viewkit/dialogs/FramelessWindowMouse.h"
#include <QBasicTimer>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <cstdint>

class LinkStateSource;
class MainWindowTab;
class QLabel;
class QPushButton;
class QVBoxLayout;
class StatusBar;
class TZ_QMarketData;


// The terminal's main window: a frameless window around the tab host that holds the trading
// modules and the status bar. It answers the frame messages of the modules, polls every
// market-data and trade link (for the lights every 250 ms, for the warnings every 5 s) and
// closes only through its own two paths: the last tab going, or the menu window closing.
class deskhost : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 5000;
    // The lights follow the links within half a second.
    static constexpr int kLinkPollMs = 250;
    // A first link still down after this long (a chosen site that does not answer) is told.
    static constexpr int kFirstLinkMs = 3000;
    static constexpr int kStateTextBytes = 2048;

    explicit deskhost(LinkStateSource& links, QWidget* parent = nullptr);
    ~deskhost() override;

    // The one frame window while it exists, else null.
    static deskhost* instance();

    void Init();

    void CloseFromMenu();
    void AdjustFromTabHost(bool show);
    // Gives the frame its place in area, a screen's available part, beside the menu window.
    void PlaceOnScreen(const QRect& area);
    // Keeps the window's place and size in the program folder's settings for the next run.
    void KeepPlacement();

    void UpdateMarketLinks();
    void UpdateTradeLinks();
    void ShowLinkWarnings();
    void CollectPluginStates();

    static QString LinkTipText(int kind, bool trade, int state, const QByteArray& host, int port);
    // What the status bar says when a link that was up is lost ("现货行情连接断开，正在重连"),
    // or when the first link does not come up ("现货行情站点无应答，正在连接其他站点").
    static QString LinkLostText(int kind, bool trade, bool neverUp = false);
    // state: a server state, or kLoggedOutState for a trade link whose account is logged out
    static QString LinkStateMessage(int type, int state);
    static constexpr int kLoggedOutState = -2;

    void SetButtonImages(QPushButton* button, const QString& normal, const QString& hot,
                         const QString& pushed, QRect size);
    QRect AvailableScreenRect() const;
    int HitTestEdge(QPoint p) const;
    void SetCursorForEdge(int edge);

    StatusBar* frameStatusBar() const { return m_statusBar; }
    MainWindowTab* mainTab() const { return m_mainTab; }
    TZ_QMarketData* ticker() const { return m_ticker; }
    const CTZ_LockScreenHook& lockHook() const { return m_lockHook; }
    QWidget* titleButtonBox() const { return m_titleButtonBox; }
    QPushButton* minButton() const { return m_minButton; }
    QPushButton* maxButton() const { return m_maxButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    QStringList linkMessages() const { return m_linkMessages; }
    int marketState(int index) const { return m_marketStates[index]; }
    int tradeState(int index) const { return m_tradeStates[index]; }
    QStringList marketTips() const;
    QStringList tradeTips() const;
    int refreshTimerId() const { return m_refreshTimer.timerId(); }
    int linkTimerId() const { return m_linkTimer.timerId(); }
    QRect savedNormalRect() const { return m_savedNormalRect; }
    int resizeEdge() const { return m_mouse.resizeEdge(); }
    bool isDragging() const { return m_mouse.isMoving(); }

public slots:
    void showClose(bool bMsgTip);
    void showMax();
    void showMin();

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void SetupForm();
    void ReadIndexCodesAndVersion();
    void CreateTitleButtons();
    void ApplyStyleSheets();
    void ForwardToModule(const MSG& msg);
    // What the status bar was told of one link: 1 up, -1 down, 0 nothing yet; and since when
    // a link that was never up is down.
    struct LinkSeen
    {
        int state = 0;
        std::uint64_t downSince = 0;
    };
    // Tells in the status bar that a link went down, or came up again with its site; a link
    // that does not come up within kFirstLinkMs of the first poll is told as down too.
    void TellLinkChange(LinkSeen& seen, bool up, int kind, bool trade, const QString& tip);
    // The trade light and tips while no link has an account.
    void ShowNoTradeLinks();

    LinkStateSource& m_links;

    QWidget* m_centralWidget = nullptr;
    QVBoxLayout* m_verticalLayout8 = nullptr;
    QWidget* m_mainWidget = nullptr;
    QVBoxLayout* m_verticalLayout9 = nullptr;
    MainWindowTab* m_mainTab = nullptr;
    StatusBar* m_statusBar = nullptr;

    QStringList m_linkMessages;          // complaints of the last poll
    int m_marketStates[4] = {};          // stock, futures, options, Hong Kong: 0 connected, -1 not
    QString m_marketTips[4];
    int m_tradeStates[4] = {};           // normal, credit, futures, options account
    QString m_tradeTips[4];
    QSet<int> m_tradeServersWithAccount; // trade servers seen with a logged-in account
    TZ_QMarketData* m_ticker = nullptr;
    QBasicTimer m_refreshTimer;
    QBasicTimer m_linkTimer;
    LinkSeen m_marketLinkUp[4];
    LinkSeen m_tradeLinkUp[4];
    CTZ_LockScreenHook m_lockHook;
    bool m_refuseClose = true;           // while set, closeEvent refuses to close

    FramelessWindowMouse m_mouse;   // moves by the tab row, resizes by the border
    QRect m_savedNormalRect;
    QWidget* m_titleButtonBox = nullptr;
    QPushButton* m_minButton = nullptr;
    QPushButton* m_maxButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};
