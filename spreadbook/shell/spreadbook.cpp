/*
 * Builds the module's main widget after making sure an account is logged in, then acts as the
 * switchboard for its window messages. nativeEvent passes each message to route, which calls the
 * position list or the lower area and reports whether it was taken. m_constructed ties the two
 * halves together: it is set only after both child areas exist, and no message is routed before
 * that. Several messages carry addresses in wParam or lParam, so the data must stay valid until
 * routing returns.
 */
#include "spreadbook/shell/spreadbook.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include "deskwidgets/TZ_QBiz_InitStyleSheet.h"
#include "include/WindowMessageIds.h"
#include "platform/listkeeper/ListKeeper.h"
#include "platform/win32/WindowMessages.h"
#include "signon/CrashDumpRoutine.h"
#include "signon/LoginEntry.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/common/CombModule.h"
#include "spreadbook/positions/TZStk_PosScan.h"
#include "spreadbook/shell/TZStk_TradeWnd.h"
#include <QVBoxLayout>
#include <cstdint>

namespace comb {

namespace {

void initBasketManagerOnce()
{
    // A function-local static is initialised once per process, so opening a second main widget
    // does not run TZMGR_Init again.
    static const int initialised = TZMGR_Init();
    (void)initialised;
}

} // namespace

spreadbook::spreadbook(QWidget* parent) : QWidget(parent)
{
    InstallCrashHandler();
    GetTradeAccountInfo();
    if (!hasLoggedInAccount()) {
        void* own = reinterpret_cast<void*>(static_cast<std::uintptr_t>(win32::handleOf(this)));
        // Returning here leaves both child pointers null and m_constructed false; the creator must
        // check isConstructed and discard the widget.
        if (DoModalLoginWnd(own, LOGIN_NORMAL, false) != 1)
            return;
        // The account fields were filled before the login, so they are read again.
        GetTradeAccountInfo();
    }
    setObjectName("spreadbook");
    resize(1057, 723);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName("verticalLayout_2");
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QVBoxLayout;
    inner->setObjectName("verticalLayout");
    inner->setSpacing(0);
    outer->addLayout(inner);
    m_positionList = new TZStk_PosScan(this);
    m_positionList->setObjectName("wndPosScan");
    inner->addWidget(m_positionList);
    m_lowerArea = new TZStk_TradeWnd(this);
    m_lowerArea->setObjectName("wndBasketInfo");
    m_lowerArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A provisional height; it is replaced below once the style is known.
    m_lowerArea->setFixedHeight(400);
    inner->addWidget(m_lowerArea);
    setAttribute(Qt::WA_DeleteOnClose);
    initBasketManagerOnce();
    // The style affects how much room the forms need, so it has to be set before fitOrderForms
    // measures them.
    setStyleSheet(moduleStyleSheet());
    // the position list above gives way to the whole of the order forms
    m_lowerArea->fitOrderForms();
    // fitOrderForms works on the minimum height; fixing the area at that value sends all further
    // vertical growth to the position list.
    m_lowerArea->setFixedHeight(m_lowerArea->minimumHeight());
    m_constructed = true;
    // Published last, so code that posts to the main window finds one that already routes
    // messages.
    CombModule::setMainWindow(win32::handleOf(this));
}

bool spreadbook::hasLoggedInAccount() const
{
    // These checks must precede the array access below. An index equal to the count is already out
    // of range.
    if (!m_pAccountInfo || m_nAccountInfoCount < 1 || m_nCurAccountIndex < 0
        || m_nCurAccountIndex >= m_nAccountInfoCount)
        return false;
    const CTZTradeAccountEntry& entry = m_pAccountInfo[m_nCurAccountIndex];
    return entry.account != nullptr && entry.accountCount > 0;
}

QString spreadbook::moduleStyleSheet()
{
    // The module's rules come after the shared ones because a later rule wins over an earlier one
    // of equal weight. The # selectors match object names, so renaming a widget drops its rule.
    return TZ_QBiz_InitStyleSheet()
        + "#labelTip{color:rgb(255,0,0);}"
          "#btnEntrustPrice{border:none;text-align:right center;color:rgb(0,176,240);}"
          "#btnEntrustPrice:hover{color:rgb(5,42,240);}"
          "#wndQueryTable,#wndTradeTable{background-color:rgb(240,240,240);}"
          "#wndPosScan{border:1px solid rgb(160,160,160);}";
}

bool spreadbook::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const MSG* msg = static_cast<const MSG*>(message);
    // m_constructed is tested before route, which uses the child pointers without checking them.
    if (eventType == "windows_generic_MSG" && msg && m_constructed && route(msg->message, msg->wParam, msg->lParam)) {
        if (result)
            *result = 1;   // a sender sees 1 for a message the module took
        return true;
    }
    return QWidget::nativeEvent(eventType, message, result);
}

bool spreadbook::route(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMB_BASKETS_CHANGED:
        m_lowerArea->onBasketsChanged();
        return true;
    case WM_COMB_SHOW_SAMPLES:
        m_lowerArea->onShowSamples(wParam);
        return true;
    case WM_COMB_POS_SELECTED:
        m_lowerArea->onPositionSelected(wParam, lParam);
        // the list highlights what the query tabs now show
        m_positionList->highlightPosition(reinterpret_cast<const char*>(wParam));
        return true;
    case WM_COMB_POS_ACTIVATED:
        // A zero wParam or a record without an id gives false, and the message goes on to QWidget
        // instead of being answered with 1.
        return wParam != 0 && m_lowerArea->onPositionActivated(wParam);
    case WM_COMB_REFRESH_QUERY:
        m_lowerArea->onRefreshQuery();
        return true;
    case WM_COMB_POS_DELETED:
        m_lowerArea->onPositionDeleted(wParam, lParam);
        return true;
    case WM_COMB_REFRESH_POSLIST:
        m_positionList->refresh();
        return true;
    case WM_COMB_SAMPLE_TOGGLED:
        m_lowerArea->onSampleToggled(wParam, lParam);
        return true;
    // A zero wParam hides the message boxes and the import dialog, if there is one; any other
    // value shows them again.
    case WM_LOCKSCREEN_STATE: {
        const bool visible = wParam != 0;
        LockScreenShowMessageBox(visible);
        if (QWidget* dialog = CombModule::importFileDialog())
            dialog->setVisible(visible);
        return true;
    }
    default:
        return false;
    }
}

} // namespace comb
