/*
 * Sets up the shared CMaintianServerLogin with Hong Kong log texts, log levels and market class 3.
 */
#include "quotefeed/maintain/CMaintianHKStockLogin.h"

#include "quotefeed/MarketLog.h"

namespace {
const CMaintianServerLogin::LoginTexts loginTexts = {"MaintianHKStockLogin", "港股行情", MLOG_TRACE, MLOG_FATAL, MLOG_INFO};
}

CMaintianHKStockLogin::CMaintianHKStockLogin() : CMaintianServerLogin(loginTexts)
{
    m_marketClass = 3;
}
