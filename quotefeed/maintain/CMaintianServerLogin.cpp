#include "quotefeed/maintain/CMaintianServerLogin.h"

#include "platform/quotewire/MDApi.h"
#include "quotefeed/MarketAccountSetting.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"

#include <cstring>

namespace {
constexpr int SERVED_TABLE_OFFSET = 64;   // of the login answer's data
}

CMaintianServerLogin::CMaintianServerLogin(const LoginTexts& texts) : m_texts(texts)
{
    m_apiKind = MDAPI_KIND_LOGIN;
    SetDataType(DATATYPE_LOGIN);
    SetLoginAccount(MarketAccountSetting::Load());
}

void CMaintianServerLogin::OnTimer(int)
{
    if (m_loggedIn.load() == 1)
        return;
    const std::int64_t now = ClockNow();
    const std::int64_t passed = now - m_clockStamp;
    // The first attempt of a link goes at its first fast pass: the 3 s pace is for attempts
    // on one link.
    const bool newLink = m_newLink.exchange(false);
    if (!newLink && (passed < 0 || passed <= LOGIN_RETRY_MS))
        return;
    const MarketLoginAccount account = LoginAccount();
    if (const char* missing = MarketAccountSetting::MissingKey(account)) {
        // Once per attempt interval, not at every fast tick.
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "[%s]行情账户设置[%s]缺少[Account]%s,不登录行情服务器", m_texts.word,
                   MarketAccountSetting::FileName().c_str(), missing);
        m_clockStamp = now;
        return;
    }
    if (MDApi_LoginServiceBC(m_serviceHandle, &account))
        MARKET_LOG(m_texts.callSucceededLevel, m_texts.tag, "[%s]调用API接口函数 MDApi_LoginService() 成功",
                   m_texts.word);
    else
        MARKET_LOG(m_texts.callFailedLevel, m_texts.tag, "[%s]调用API接口函数 MDApi_LoginService() 失败",
                   m_texts.word);
    // Whatever the call gave, the next attempt waits its 3 s.
    m_clockStamp = now;
}

void CMaintianServerLogin::ClearCache()
{
    m_loggedIn = 0;
}

void CMaintianServerLogin::ReUpdate()
{
    m_loggedIn = 0;
    // A new link: its login goes at its first pass, as the first link's did. The stamp itself
    // belongs to the fast worker; this runs on the API's event thread.
    m_newLink = true;
}

void CMaintianServerLogin::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                     const char* msg, int)
{
    const MarketLoginAccount account = LoginAccount();
    const char* user = account.userId;
    if (!head) {
        MARKET_LOG(m_texts.emptyAnswerLevel, m_texts.tag, "%s账户[%s]登录,返回MDAPI_Data数据为空！", m_texts.word,
                   user);
        return;
    }
    if (head->result != 0) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "%s账户[%s]登录失败, msg = %s", m_texts.word, user,
                   MarketLog::Text(msg).c_str());
        return;
    }
    m_loggedIn = 1;
    MARKET_LOG(MLOG_INFO, m_texts.tag, "%s账户[%s]登录成功", m_texts.word, user);
    // Without blocks the maintainers keep the table they had.
    if (head->count == 0 || !layout || !data)
        return;
    std::int32_t serverNumber = 0;
    std::memcpy(&serverNumber, data, sizeof(serverNumber));
    MARKET_LOG(MLOG_INFO, m_texts.tag, "返回参数：szServerName = %d", serverNumber);
    MarketSingleton::GetInstance()->SetServedMarkets(
        m_serviceHandle, reinterpret_cast<const std::int32_t*>(data + SERVED_TABLE_OFFSET));
}
