/*
 * Keeps one trade server linked to one of its sites and its account logged in across link losses.
 * setSites() connects, onConnected() makes the link usable or starts a new login, and
 * onLinkEvent() schedules the next attempt, which onTimer() carries out. State, link, session and
 * accounts are shared between the caller, the timer and the link's callbacks, all under m_lock.
 * Callbacks carry the id of their link and are ignored once m_link has changed. end() is final:
 * after it no new link is kept.
 */
#include "platform/tradelink/CTradeServer.h"

#include "platform/tradelink/CTradeLinkManager.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"

#include <cstring>

namespace {

// The address may fill its array without a terminator, so its length is bounded by the array size.
std::string siteAddress(const CTZDCTradeServerInfo& site)
{
    return win32::gbkToUtf8(std::string(site.address, strnlen(site.address, sizeof site.address)));
}

// Decides whether a link may be kept. Other fields of the record don't count, so a site that
// differs only there is treated as the same.
bool sameSite(const CTZDCTradeServerInfo& a, const CTZDCTradeServerInfo& b)
{
    return a.port == b.port && a.accountType == b.accountType &&
           strncmp(a.address, b.address, sizeof a.address) == 0 && strncmp(a.name, b.name, sizeof a.name) == 0;
}

} // namespace

CTradeServer::CTradeServer(int id, int accountType)
    : m_id(id)
    , m_accountType(accountType)
{
}

// The callbacks given to the link capture this, so the link has to be closed before the object
// goes. After an earlier end() there is no link left to close.
CTradeServer::~CTradeServer()
{
    end();
}

// Returns true when the list was taken, which doesn't mean that the connection succeeded. A start
// outside the list falls back to the first site: with three sites, 3 becomes 0.
bool CTradeServer::setSites(const CTZDCTradeServerInfo* sites, int count, int start)
{
    if (!sites || count < 1)
        return false;
    if (start < 0 || start >= count)
        start = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_ended)
            return false;
        // Trading goes on over this link: a login dialog's site choice must not end it.
        if (!m_accounts.empty()) {
            CTradeLinkManager::log(3, "交易服务器[%d]上有已登录账户, 保留当前站点", m_id);
            return false;
        }
        // Compared before the list is replaced, because the linked site is known only through the
        // old list and m_current.
        const bool keepLink = m_link != 0 && !m_sites.empty() && sameSite(m_sites[m_current], sites[start]);
        m_sites.assign(sites, sites + count);
        m_current = start;
        if (keepLink)
            return true;
    }
    dropLink();
    connectCurrent(win32::tickCount64());
    return true;
}

void CTradeServer::end()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set before the link is dropped, so that a connect still under way sees it when it
        // returns and gives its new link back.
        m_ended = true;
        logOutLocked();
    }
    dropLink();
}

// The account is no longer logged in here: nothing of it, its refresh or its password stays.
void CTradeServer::logOutLocked()
{
    m_accounts.clear();
    m_refreshIds.clear();
    m_session = 0;
    m_reloginDue = false;
    tradelink::wipe(m_credentials.account);
    tradelink::wipe(m_credentials.password);
}

// Closes the link outside the lock: the exchange waits for the link's running callbacks,
// which take the lock themselves.
void CTradeServer::dropLink()
{
    // The id is cleared under the lock before the disconnect. Callbacks that still arrive for the
    // old link then fail their comparison and change nothing.
    tradelink::LinkId link = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        link = m_link;
        m_link = 0;
        m_session = 0;
        m_state = TZDCTRADE_STATE_LOST;
    }
    const auto far = tradelink::serverLink();
    if (link && far)
        far->disconnect(link);
}

// Tries one site and either installs the link or schedules the next attempt. The site is copied
// because the connect runs without the lock and setSites() may replace the list meanwhile.
void CTradeServer::connectCurrent(std::uint64_t nowMs)
{
    CTZDCTradeServerInfo site;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_ended || m_sites.empty())
            return;
        // Set only after a failed connect, so the next attempt goes to the next site and wraps
        // round: with three sites, index 2 is followed by 0. A link that breaks later doesn't set
        // it and returns to the same site.
        if (m_moveOn)
            m_current = (m_current + 1) % static_cast<int>(m_sites.size());
        m_moveOn = false;
        // 0 means that nothing is scheduled, which keeps onTimer() from starting a second attempt
        // while this one runs.
        m_relinkAt = 0;
        m_state = TZDCTRADE_STATE_CONNECTING;
        site = m_sites[static_cast<size_t>(m_current)];
    }
    const auto far = tradelink::serverLink();
    const tradelink::ConnectOutcome result =
        tradelink::connectThrough(far.get(), siteAddress(site), site.port, [this](tradelink::LinkId link) { onLinkEvent(link); });
    std::unique_lock<std::mutex> lock(m_lock);
    if (result.ok && (m_ended || m_link != 0)) {
        // Ended or linked by another turn meanwhile: this link is not wanted.
        lock.unlock();
        far->disconnect(result.link);
        return;
    }
    if (!result.ok) {
        // Told once per outage: the server tries again every few seconds.
        if (!m_outageTold)
            CTradeLinkManager::log(4, "交易服务器[%d]连接站点失败[%s:%d]: %s", m_id, siteAddress(site).c_str(),
                                   site.port, result.text.c_str());
        m_outageTold = true;
        m_state = TZDCTRADE_STATE_LOST;
        m_moveOn = true;
        m_relinkAt = nowMs + tradelink::relinkIntervalMs;
        return;
    }
    m_outageTold = false;
    // Installed before deliver() is called, because onConnected() ignores a link that isn't the
    // current one.
    m_link = result.link;
    // m_lock is still held here and onConnected() takes it, so deliver() must run the callback
    // after this call and not inside it.
    const tradelink::LinkId link = result.link;
    // The link is usable once the site has answered, after its delay.
    far->deliver(link, [this, link] { onConnected(link); });
}

void CTradeServer::onConnected(tradelink::LinkId link)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (link != m_link || m_ended)
            return;
        CTradeLinkManager::log(2, "交易服务器[%d]已连接站点[%s:%d]", m_id, siteAddress(m_sites[m_current]).c_str(),
                               m_sites[m_current].port);
        // The mark is taken and cleared in one step, so one reconnect leads to one login. If the
        // link is lost again, onLinkEvent() sets it anew as long as accounts are listed.
        const bool reloginDue = m_reloginDue;
        m_reloginDue = false;
        if (!reloginDue || m_accounts.empty()) {
            m_state = TZDCTRADE_STATE_CONNECTED;
            return;
        }
        // Without a kept password the login can't be repeated. The accounts are dropped, but the
        // link stays usable for a new login.
        if (m_credentials.password.empty()) {
            CTradeLinkManager::log(4, "交易服务器[%d]连接恢复, 账户无法自动重新登录, 已登出", m_id);
            logOutLocked();
            m_state = TZDCTRADE_STATE_CONNECTED;
            return;
        }
        // In this state link() gives 0 and connected() is false, so callers can't use the link
        // before the account is back.
        m_state = TZDCTRADE_STATE_RELOGGING;
    }
    relogin(link);
}

// The link came back under a logged-in account: log it in again with what the first login
// gave, so that trading goes on without a new dialog.
void CTradeServer::relogin(tradelink::LinkId link)
{
    tradelink::LoginCredentials credentials;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Copied so that the login is sent without holding the lock. The copied password is wiped
        // once login() has returned.
        credentials = m_credentials;
    }
    CTradeLinkManager::log(2, "交易服务器[%d]连接恢复, 重新登录账号[%s]", m_id, credentials.account.c_str());
    const auto far = tradelink::serverLink();
    const bool sent = far && far->login(link, m_accountType, credentials.account, credentials.password,
                                        [this, link](int result, tradelink::SessionId session, const std::string& text) {
                                            onReloginAnswer(link, result, session, text);
                                        });
    tradelink::wipe(credentials.password);
    // Not sent: the link died meanwhile, and its loss brings the next attempt.
    if (!sent)
        CTradeLinkManager::log(3, "交易服务器[%d]重新登录未能发送", m_id);
}

void CTradeServer::onReloginAnswer(tradelink::LinkId link, int result, tradelink::SessionId session,
                                   const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // An answer counts only for the current link and while a login is awaited; a late one must not
    // bring back an old session.
    if (link != m_link || m_ended || m_state != TZDCTRADE_STATE_RELOGGING)
        return;
    // The link is usable again whether or not the login was accepted. A refusal only removes the
    // accounts.
    m_state = TZDCTRADE_STATE_CONNECTED;
    if (result != 0) {
        CTradeLinkManager::log(4, "交易服务器[%d]重新登录被拒绝, 账户已登出: %s", m_id, text.c_str());
        logOutLocked();
        return;
    }
    m_session = session;
    // Makes a refresh due at the next timer turn, since the condition in onTimer() is then only
    // that the tick count has reached one interval.
    m_lastRefresh = 0;
    CTradeLinkManager::log(2, "交易服务器[%d]重新登录成功", m_id);
}

// A broken link loses its session; the same site is tried again after a while and the
// account logged in again there. Answers of the lost session say nothing of the new one.
void CTradeServer::onLinkEvent(tradelink::LinkId link)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (link != m_link || m_ended)
        return;
    CTradeLinkManager::log(4, "交易服务器[%d]链接断开", m_id);
    m_link = 0;
    // A session of 0 also stops the automatic refresh until a login succeeds.
    m_session = 0;
    // An earlier mark is kept, so a second loss before the login was repeated doesn't cancel it.
    m_reloginDue = m_reloginDue || !m_accounts.empty();
    m_state = TZDCTRADE_STATE_LOST;
    m_relinkAt = win32::tickCount64() + tradelink::relinkIntervalMs;
}

int CTradeServer::state() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_state;
}

bool CTradeServer::connected() const
{
    return state() == TZDCTRADE_STATE_CONNECTED;
}

// Gives the chosen site even while the link is down. Without any sites the record is all zeros.
CTZDCTradeServerInfo CTradeServer::linkedSite() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    CTZDCTradeServerInfo site;
    std::memset(&site, 0, sizeof site);
    if (!m_sites.empty())
        site = m_sites[static_cast<size_t>(m_current)];
    return site;
}

tradelink::LinkId CTradeServer::link() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // While connecting or logging in again m_link may already be set, but callers get 0 until the
    // link is ready.
    return m_state == TZDCTRADE_STATE_CONNECTED ? m_link : 0;
}

tradelink::SessionId CTradeServer::session() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_session;
}

// The caller holds m_lock. Bytes before the text offset are ignored, so records that differ only
// there are the same account.
bool CTradeServer::hasAccountLocked(const char* account) const
{
    for (const auto& listed : m_accounts) {
        if (strncmp(listed.data() + TRADE_ACCOUNT_TEXT_OFFSET, account + TRADE_ACCOUNT_TEXT_OFFSET,
                    TRADE_ACCOUNT_RECORD_SIZE - TRADE_ACCOUNT_TEXT_OFFSET) == 0)
            return true;
    }
    return false;
}

// Takes over the session of a successful login. account must point to a whole AccountRecord, as
// its full size is copied. With null credentials no password is kept, so the next link loss ends
// in a logout instead of a new login.
void CTradeServer::setLoggedIn(tradelink::SessionId session, const char* account,
                               const tradelink::LoginCredentials* credentials)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_session = session;
    // The old password is wiped first, so it doesn't stay behind when no new credentials are
    // given.
    tradelink::wipe(m_credentials.password);
    m_credentials.account.clear();
    if (credentials)
        m_credentials = *credentials;
    if (account && !hasAccountLocked(account)) {
        AccountRecord record;
        std::memcpy(record.data(), account, record.size());
        m_accounts.push_back(record);
    }
}

// Lists a further account under the present session; session and credentials stay as they are.
// Null and accounts already listed are ignored.
void CTradeServer::addAccount(const char* account)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!account || hasAccountLocked(account))
        return;
    AccountRecord record;
    std::memcpy(record.data(), account, record.size());
    m_accounts.push_back(record);
}

std::vector<CTradeServer::AccountRecord> CTradeServer::accounts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_accounts;
}

bool CTradeServer::hasAccounts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return !m_accounts.empty();
}

void CTradeServer::setAutoRefresh(const int* functionIds, int count)
{
    const auto far = tradelink::serverLink();
    std::lock_guard<std::mutex> lock(m_lock);
    // The new list replaces the old one, so a null pointer or a count of 0 turns the refresh off.
    // Numbers that can't be refreshed are logged and left out.
    m_refreshIds.clear();
    for (int i = 0; functionIds && i < count; ++i) {
        if (far && far->canRefresh(functionIds[i]))
            m_refreshIds.push_back(functionIds[i]);
        else
            CTradeLinkManager::log(3, "交易服务器[%d]不能自动刷新功能号%d", m_id, functionIds[i]);
    }
}

void CTradeServer::onTimer(std::uint64_t nowMs)
{
    bool relink = false;
    bool refreshDue = false;
    {
        // Only the decisions are made under the lock. connectCurrent() and refresh() lock it
        // themselves and would block forever if it were still held.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_ended)
            return;
        relink = m_link == 0 && m_relinkAt != 0 && nowMs >= m_relinkAt;
        refreshDue = m_session != 0 && !m_refreshIds.empty() && nowMs >= m_lastRefresh + tradelink::refreshIntervalMs;
        // Stamped before the refresh is sent, so the interval runs from one start to the next.
        if (refreshDue)
            m_lastRefresh = nowMs;
    }
    if (relink)
        connectCurrent(nowMs);
    if (refreshDue)
        refresh();
}

void CTradeServer::refresh()
{
    tradelink::SessionId session = 0;
    std::vector<int> ids;
    {
        // Session and numbers are copied together, so the requests go out without the lock and
        // belong to one session.
        std::lock_guard<std::mutex> lock(m_lock);
        session = m_session;
        ids = m_refreshIds;
    }
    const auto far = tradelink::serverLink();
    if (!far)
        return;
    for (int functionId : ids)
        far->refresh(m_id, session, functionId);
}
