/*
 * Relays an entitlement request to the API and files the results by account. ReqData saves the
 * payload and sends it, OnTimer repeats the saved payload while m_sent is 0, and OnRspData sets
 * that flag and stores the result that GetData looks up. Only the latest payload is kept, while
 * results of several accounts can stand side by side. Payload and results have separate locks, and
 * neither is held during the API call.
 */
#include "quotefeed/maintain/CMaintianStkAuthLevel2.h"

#include "platform/baseutil/ReadLockGuard.h"
#include "platform/baseutil/WriteLockGuard.h"
#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiReference.h"
#include "quotefeed/MarketLog.h"

#include <cstring>
#include <new>

namespace {

const char* const TAG = "MaintianStkAuthLevel2";
constexpr std::size_t SHOWN_CHARACTERS = 4;

std::string accountOf(const char* field, std::size_t size)
{
    // The length is bounded by the field, which may be full and have no terminator. OnRspData and
    // GetData both build their map key here, so the same account text gives the same key.
    return std::string(field, ::strnlen(field, size));
}

} // namespace

CMaintianStkAuthLevel2::CMaintianStkAuthLevel2()
{
    m_apiKind = MDAPI_KIND_LEVEL2_AUTH;
    m_marketClass = 0;
    // The server files maintainers by data type; the notify record itself is never posted.
    SetDataType(DATATYPE_LEVEL2_AUTH);
    // A zero first byte of the account is how OnTimer recognises that there is nothing to repeat.
    std::memset(&m_payload, 0, sizeof(m_payload));
}

std::string CMaintianStkAuthLevel2::Masked(const char* text, std::size_t size)
{
    std::string masked = accountOf(text, size);
    // Texts of four characters or fewer are hidden entirely, since showing the last four would
    // reveal all of them: "12345678" becomes "****5678", "1234" becomes "****".
    const std::size_t hidden = masked.size() > SHOWN_CHARACTERS ? masked.size() - SHOWN_CHARACTERS : masked.size();
    for (std::size_t i = 0; i < hidden; ++i)
        masked[i] = '*';
    return masked;
}

Level2AuthPayload CMaintianStkAuthLevel2::Payload() const
{
    // Returns a copy, so OnTimer can send it without keeping the lock through the API call.
    std::lock_guard<std::mutex> guard(m_payloadLock);
    return m_payload;
}

bool CMaintianStkAuthLevel2::Send(const Level2AuthPayload& payload)
{
    const bool taken = MDApi_Level2AuthService(m_serviceHandle, &payload);
    m_sent.exchange(taken ? 1 : 0);
    return taken;
}

std::size_t CMaintianStkAuthLevel2::RequestCodeBytes(const MarketRequestHead&) const
{
    // ReqData copies exactly this many bytes from codes, so the two sizes have to agree.
    return sizeof(Level2AuthPayload);
}

int CMaintianStkAuthLevel2::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char*, char*,
                                    char*, char*)
{
    // Refused before the payload is saved, so a request made while logged out is not sent later by
    // OnTimer.
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "Level2鉴权，行情服务器未登陆！");
        return -1;
    }
    if (apiKind != m_apiKind || !head || !codes)
        return -1;
    Level2AuthPayload payload;
    std::memcpy(&payload, codes, sizeof(payload));
    {
        // Saved before sending: if the call fails, ReqData returns -1 but OnTimer can still repeat
        // the request. A newer request replaces the older one.
        std::lock_guard<std::mutex> guard(m_payloadLock);
        m_payload = payload;
    }
    // The member's phone numbers and account only go to the log masked.
    MARKET_LOG(MLOG_INFO, TAG, "Level2鉴权, 详细请求信息为[phone]:%s, [oldphone]:%s, [account]:%s",
               Masked(payload.phone, sizeof(payload.phone)).c_str(),
               Masked(payload.oldPhone, sizeof(payload.oldPhone)).c_str(),
               Masked(payload.account, sizeof(payload.account)).c_str());
    if (Send(payload)) {
        MARKET_LOG(MLOG_INFO, TAG, "Level2鉴权, 调用API接口函数MDApi_Level2AuthService成功");
        return 0;
    }
    MARKET_LOG(MLOG_ERROR, TAG, "Level2鉴权, 调用API接口函数MDApi_Level2AuthService失败");
    return -1;
}

void CMaintianStkAuthLevel2::OnTimer(int)
{
    if (m_sent.load() == 1)
        return;
    const Level2AuthPayload payload = Payload();
    if (payload.account[0] == 0)
        return;   // no request was ever made
    const std::int64_t now = ClockNow();
    const std::int64_t passed = now - m_clockStamp;
    // More than 3000 ms must have passed: at 3000 it still waits, at 3001 it sends. ReqData does
    // not set the stamp, so the first repeat may come at the next pass.
    if (passed < 0 || passed <= RESEND_MS)
        return;
    if (Send(payload))
        MARKET_LOG(MLOG_INFO, TAG, "调用API接口函数MDApi_Level2AuthService成功");
    else
        MARKET_LOG(MLOG_INFO, TAG, "调用API接口函数MDApi_Level2AuthService失败");
    m_clockStamp = now;
}

void CMaintianStkAuthLevel2::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                       const char* msg, int)
{
    if (!head)
        return;
    if (head->result != 0) {
        // Lowering the flag makes OnTimer send the saved payload again; results already stored are
        // kept.
        m_sent.exchange(0);
        MARKET_LOG(MLOG_ERROR, TAG, "level2鉴权失败, msg=%s", MarketLog::Text(msg).c_str());
        return;
    }
    m_sent.exchange(1);
    MARKET_LOG(MLOG_INFO, TAG, "level2鉴权成功");
    if (head->count == 0 || !layout || !data)
        return;
    // The result goes under the account the answer names, not under the latest request's.
    if (layout->groupStride < sizeof(MDAPI_AnsLevel2Auth)) {
        MARKET_LOG(MLOG_ERROR, TAG, "level2鉴权应答未标明账户，结果不予保存");
        return;
    }
    // The stride check above ensures a group is large enough to hold the account and result read
    // here.
    MDAPI_AnsLevel2Auth answer;
    std::memcpy(&answer, data, sizeof(answer));
    const std::string account = accountOf(answer.account, sizeof(answer.account));
    {
        util::WriteLockGuard guard(m_resultLock);
        m_results[account] = answer.result;
    }
    MARKET_LOG(MLOG_INFO, TAG, "level2鉴权成功, 标识:%s", Masked(answer.account, sizeof(answer.account)).c_str());
}

int CMaintianStkAuthLevel2::GetData(int, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    // Bad arguments are refused before out is released, so the caller's buffer and count stay as
    // they were.
    if (!codes || codeCount <= 0)
        return -1;
    delete[] out;
    out = nullptr;
    count = 0;
    out = new (std::nothrow) char[sizeof(std::int32_t)];
    if (!out) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败!");
        return -1;
    }
    // An unknown account still gets a buffer holding 0, with count 0 and return value -1, so the
    // caller has to free it in that case too. A stored result of 0 differs only by count 1 and
    // return value 0.
    std::int32_t value = 0;
    Level2AuthPayload payload;
    std::memcpy(&payload, codes, sizeof(payload));
    {
        util::ReadLockGuard guard(m_resultLock);
        auto it = m_results.find(accountOf(payload.account, sizeof(payload.account)));
        if (it != m_results.end()) {
            value = it->second;
            count = 1;
        }
    }
    std::memcpy(out, &value, sizeof(value));
    return count == 1 ? 0 : -1;
}

void CMaintianStkAuthLevel2::ClearCache()
{
    // The payload is kept, so after a clear OnTimer sends the last request again and its answer
    // can refill the emptied map.
    m_sent.exchange(0);
    util::WriteLockGuard guard(m_resultLock);
    m_results.clear();
}

void CMaintianStkAuthLevel2::ReUpdate()
{
    ClearCache();
}
