/*
 * Sets up the shared server login for stocks, with its log texts, log levels and market class 0.
 */
#include "quotefeed/maintain/CMaintianStockLogin.h"

#include "quotefeed/MarketLog.h"

namespace {
const CMaintianServerLogin::LoginTexts loginTexts = {"MaintianStockLogin", "现货", MLOG_INFO, MLOG_FATAL, MLOG_INFO};
}

CMaintianStockLogin::CMaintianStockLogin() : CMaintianServerLogin(loginTexts)
{
    m_marketClass = 0;
}
