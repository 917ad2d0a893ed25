#pragma once

#include "platform/tradelink/TradeLinkRecords.h"
#include "platform/tradelink/TradeServerLink.h"

#include <array>
#include <cstdint>
#include <string>
#include <mutex>
#include <vector>

// One trade server: the link of one account type to the broker, on the first site of its
// list that answers, with the accounts logged in over it.
class CTradeServer
{
public:
    using AccountRecord = std::array<char, TRADE_ACCOUNT_RECORD_SIZE>;

    CTradeServer(int id, int accountType);
    ~CTradeServer();

    int id() const { return m_id; }
    int accountType() const { return m_accountType; }

    // Replaces the site list and links to entry start; a link that stands on that very
    // site already is kept, so its login survives. A server with a logged-in account keeps
    // its link and sites whatever it is given (false then).
    bool setSites(const CTZDCTradeServerInfo* sites, int count, int start);
    // Drops the link and the logged-in accounts; the server does nothing afterwards.
    void end();

    int state() const;
    // The site linked to (or being linked to).
    CTZDCTradeServerInfo linkedSite() const;
    bool connected() const;
    tradelink::LinkId link() const;
    tradelink::SessionId session() const;

    void setLoggedIn(tradelink::SessionId session, const char* account, const tradelink::LoginCredentials* credentials);
    void addAccount(const char* account);
    std::vector<AccountRecord> accounts() const;
    bool hasAccounts() const;

    void setAutoRefresh(const int* functionIds, int count);

    // The connection manager's turn: relinks a failed link and runs the automatic refresh.
    void onTimer(std::uint64_t nowMs);

private:
    void connectCurrent(std::uint64_t nowMs);
    void dropLink();
    void onLinkEvent(tradelink::LinkId link);
    void onConnected(tradelink::LinkId link);
    void relogin(tradelink::LinkId link);
    void onReloginAnswer(tradelink::LinkId link, int result, tradelink::SessionId session, const std::string& text);
    void logOutLocked();
    void refresh();
    bool hasAccountLocked(const char* account) const;

    const int m_id;
    const int m_accountType;

    mutable std::mutex m_lock;
    std::vector<CTZDCTradeServerInfo> m_sites;
    int m_current = 0;
    tradelink::LinkId m_link = 0;
    int m_state = -1;
    bool m_moveOn = false;              // the last connect failed: try the next site
    bool m_outageTold = false;          // the failed connects since the last link are logged
    std::uint64_t m_relinkAt = 0;       // 0: no relink due
    bool m_ended = false;
    tradelink::SessionId m_session = 0;
    std::vector<AccountRecord> m_accounts;
    tradelink::LoginCredentials m_credentials;   // empty when the account cannot be logged in again
    bool m_reloginDue = false;          // the link broke under a logged-in account
    std::vector<int> m_refreshIds;
    std::uint64_t m_lastRefresh = 0;
};
