#pragma once

#include "include/MarketRecords.h"
#include "platform/baseutil/CRWLock.h"
#include "quotefeed/CTZ_MarketMaintian.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

// The Level2 entitlement of member accounts (data type 1108 on the stock server): passes the
// frame's request on to the API, sends it again every 3 s until the API has taken it, and
// keeps the result of each answer under the account that the answer names. Posts nothing:
// the frame polls the result with GetData.
class CMaintianStkAuthLevel2 : public CTZ_MarketMaintian
{
public:
    static constexpr int RESEND_MS = 3000;

    CMaintianStkAuthLevel2();

    void OnTimer(int reserved) override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    // codes is the 377-byte Level2AuthPayload.
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3,
                char* list4, char* list5) override;
    std::size_t RequestCodeBytes(const MarketRequestHead& head) const override;
    // codes is the payload whose account is looked up; out gets one int32 (0 when unknown).
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

    bool IsSent() const { return m_sent.load() == 1; }
    // A text of the member's identification for the log: all but its last four characters hidden.
    static std::string Masked(const char* text, std::size_t size);

private:
    Level2AuthPayload Payload() const;
    bool Send(const Level2AuthPayload& payload);

    std::atomic<int> m_sent{0};        // 1 once the API took the request or an answer arrived
    Level2AuthPayload m_payload;       // the last request; payload lock
    mutable std::mutex m_payloadLock;
    std::map<std::string, std::int32_t> m_results;   // account -> result; result lock
    util::CRWLock m_resultLock;
};
