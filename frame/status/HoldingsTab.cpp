/*
 * Polls the funds of one account type through HoldingsTradeCalls and writes the renminbi figures
 * into the account bar. StartQuery searches for an account once and starts the timer; a tick runs
 * QueryFund, which searches again while no server id is held, fetches a fund answer and passes it
 * to WriteFigures. The bar is shared, so a query changes its figures only while m_selectedType
 * equals the tab's own type. The account list and the last answer stay in members and are released
 * before the next fetch and in the destructor.
 */
#include "frame/status/HoldingsTab.h"

#include "frame/status/HoldingsTradeCalls.h"
#include "frame/window/NavigationMainTab.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/CodePage.h"
#include <QComboBox>
#include <QLabel>
#include <QTimerEvent>
#include <cstring>

namespace {

// Title i, value i and m_layout.pairs[i] belong together, so the two arrays and the layouts must
// keep one order.
const char* const titleLabels[4] = {"labelAssetGross", "labelAvbFund", "labelStockBalance", "labelDrawFund"};
const char* const valueLabels[4] = {"labelAssetGrossText", "labelAvbFundText", "labelStockBalanceText",
                                    "labelDrawFundText"};

// This byte is read in the same place for every layout; only the amounts have offsets of their
// own.
constexpr int kCurrencyOffset = 40;

QLabel* barLabel(NavigationMainTab* bar, const char* name)
{
    return bar->findChild<QLabel*>(name);
}

// Accepts the null that barLabel gives for a name the bar does not have.
void setTextIfChanged(QLabel* label, const QString& text)
{
    if (label && label->text() != text)
        label->setText(text);
}

} // namespace

// The layout is kept by reference and must outlive the tab.
HoldingsTab::HoldingsTab(const HoldingsLayout& layout) : QWidget(nullptr), m_layout(layout)
{
    // Until SetSelectedType names another type, the tab counts as selected and may write to the
    // bar.
    m_selectedType = layout.ownType;
}

HoldingsTab::~HoldingsTab()
{
    // The id is still -1 when StartQuery never ran.
    if (m_timerId != -1)
        killTimer(m_timerId);
    HoldingsTradeCalls& calls = HoldingsTradeCalls::current();
    calls.ReleaseServerAccounts(m_accounts);
    calls.ReleaseFundResponse(m_answer);
}

void HoldingsTab::StartQuery()
{
    // Runs while m_started is still false, so that an account found at start-up is also made the
    // bar's current one.
    if (FindAccount())
        QueryFund();
    m_started = true;
    // The timer starts even when no account was found: QueryFund repeats the search on later ticks
    // and so picks up a later login.
    m_timerId = startTimer(kQueryMs);
}

bool HoldingsTab::FindAccount()
{
    HoldingsTradeCalls& calls = HoldingsTradeCalls::current();
    calls.ReleaseServerAccounts(m_accounts);
    // Reset before the call, so that a failed search leaves the server id at -1 and the next query
    // searches again.
    m_accountCount = 0;
    m_serverId = -1;
    if (calls.GetServerAccounts(m_accounts, m_accountCount) != 0 || !m_accounts || m_accountCount <= 0)
        return false;
    for (int i = 0; i < m_accountCount; ++i) {
        const CTZDCTradeServerAccountInfo& item = m_accounts[i];
        // An entry of the right type without a logged-in account is passed over; the first usable
        // entry wins, and its first account is the one taken.
        if (item.accountType != m_layout.ownType || !item.accounts || item.accountCount <= 0)
            continue;
        m_serverId = item.serverId;
        // A copy, because the list it comes from is released at the next search.
        std::memcpy(&m_account, item.accounts, sizeof m_account);
        NavigationMainTab* bar = NavigationMainTab::instance();
        if (bar) {
            const QString text = win32::fromGbk(m_account.fundAccount, int(sizeof m_account.fundAccount));
            QComboBox* list = bar->accountList();
            list->addItem(text, QString());
            // A module's login of its own type lists its account beside the one the user logged
            // in with, which stays shown; the list reports a selection change to the bar.
            const bool shown = !m_started || list->count() == 1
                || QByteArray(m_account.fundAccount, int(strnlen(m_account.fundAccount, sizeof m_account.fundAccount)))
                    == QByteArray::fromStdString(calls.FrameLoginAccount());
            // If the list already held one account, a start-up find is still selected, while a
            // later one makes the count 2 and is selected only when its bytes equal the frame's
            // login account.
            if (shown)
                list->setCurrentText(text);
        }
        return true;
    }
    return false;
}

// False means only that no account was found; a failed or empty fund answer still returns true,
// after the figures were cleared if this type is selected.
bool HoldingsTab::QueryFund()
{
    if (m_serverId == -1 && !FindAccount())
        return false;
    HoldingsTradeCalls& calls = HoldingsTradeCalls::current();
    calls.ReleaseFundResponse(m_answer);
    m_answerCount = 0;
    const int result = calls.GetFundResponse(m_serverId, m_account, m_layout.functionId, m_answer, m_answerCount);
    const bool answered = result == 0 && m_answer && m_answerCount > 0;
    // figures of an earlier answer must not stand for an account whose query gives none
    if (!(answered && WriteFigures(m_answer, m_answerCount)) && m_selectedType == m_layout.ownType)
        ClearFigures();
    return true;
}

bool HoldingsTab::WriteFigures(const char* records, int count)
{
    for (int i = 0; i < count; ++i) {
        // Records lie back to back: with a recordSize of 200, record 2 starts at byte 400.
        const char* record = records + std::size_t(i) * std::size_t(m_layout.recordSize);
        if (record[kCurrencyOffset] != kRenminbi)
            continue;
        NavigationMainTab* bar = NavigationMainTab::instance();
        // The renminbi record was found but is not to be shown now, which still counts as success.
        if (m_selectedType != m_layout.ownType || !bar)
            return true;
        for (int pair = 0; pair < 4; ++pair) {
            const HoldingsLayout::Pair& p = m_layout.pairs[pair];
            QString figure;
            // With an offset of -1 the figure stays empty, so the label is blanked and does not
            // show "-".
            if (p.offset >= 0) {
                double value = 0;
                // Copied bytewise, since the offset need not be aligned for a double.
                std::memcpy(&value, record + p.offset, sizeof value);
                // Two decimals, so 1234.5 is shown as "1234.50".
                figure = QString::number(value, 'f', 2);
            }
            // a label is touched only when its text changes: a redraw of the bar repaints the
            // menu window's drop shadow, every 1.5 s on an idle terminal otherwise
            setTextIfChanged(barLabel(bar, titleLabels[pair]), QString::fromUtf8(p.title));
            setTextIfChanged(barLabel(bar, valueLabels[pair]), figure);
        }
        return true;
    }
    return false;
}

void HoldingsTab::ClearFigures()
{
    NavigationMainTab* bar = NavigationMainTab::instance();
    if (!bar)
        return;
    // The titles stay as they are.
    for (const char* name : valueLabels)
        setTextIfChanged(barLabel(bar, name), QStringLiteral("-"));
}

void HoldingsTab::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId && NavigationMainTab::instance())
        QueryFund();
}

bool HoldingsTab::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType != "windows_generic_MSG")
        return QWidget::nativeEvent(eventType, message, result);
    if (!message)
        return false;
    auto* msg = static_cast<MSG*>(message);
    if (msg->message == WM_TRADE_ANSWER)
        return OnMsgTZTradeCenter(msg);
    // Messages other than the trade answer keep Qt's normal handling.
    return QWidget::nativeEvent(eventType, message, result);
}

// The tabs send no request; an answer that reaches them is taken and dropped.
bool HoldingsTab::OnMsgTZTradeCenter(MSG* msg)
{
    AnswerHead head;
    std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
    return true;
}
