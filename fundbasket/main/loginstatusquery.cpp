/*
 * Loads the trade account list once, at construction, and judges a login by whether the current
 * index points at an entry with accounts.
 */
#include "fundbasket/main/loginstatusquery.h"

LoginStatusQuery::LoginStatusQuery()
{
    GetTradeAccountInfo();
}

bool LoginStatusQuery::isLoggedIn() const
{
    if (!m_pAccountInfo || m_nAccountInfoCount <= 0 || m_nCurAccountIndex < 0
        || m_nCurAccountIndex >= m_nAccountInfoCount)
        return false;
    const CTZTradeAccountEntry& entry = m_pAccountInfo[m_nCurAccountIndex];
    return entry.account != nullptr && entry.accountCount > 0;
}
