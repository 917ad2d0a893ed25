/*
 * Gives the shared server login the options tag, label and log levels, and sets market class 2.
 */
#include "quotefeed/maintain/CMaintianOptionLogin.h"

#include "quotefeed/MarketLog.h"

namespace {
const CMaintianServerLogin::LoginTexts loginTexts = {"MaintianOptionLogin", "期权", MLOG_TRACE, MLOG_FATAL, MLOG_INFO};
}

CMaintianOptionLogin::CMaintianOptionLogin() : CMaintianServerLogin(loginTexts)
{
    m_marketClass = 2;
}
