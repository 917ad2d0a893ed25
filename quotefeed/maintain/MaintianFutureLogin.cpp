/*
 * Sets up the shared login base with the futures texts, log levels and market class.
 */
#include "quotefeed/maintain/MaintianFutureLogin.h"

#include "quotefeed/MarketLog.h"

namespace {
const CMaintianServerLogin::LoginTexts loginTexts = {"MaintianFutureLogin", "期货", MLOG_TRACE, MLOG_FATAL, MLOG_ERROR};
}

MaintianFutureLogin::MaintianFutureLogin() : CMaintianServerLogin(loginTexts)
{
    m_marketClass = 1;
}
