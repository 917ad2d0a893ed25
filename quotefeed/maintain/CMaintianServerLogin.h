#pragma once

#include "quotefeed/CTZ_MarketMaintian.h"

#include <atomic>

// What the four login maintainers share: they keep their server logged in with the
// market-data account, trying at the first pass of each new link and then no more often
// than every 3 s until the server accepts it,
// and hand the login answer's served-market table to every maintainer of the server.
class CMaintianServerLogin : public CTZ_MarketMaintian
{
public:
    static constexpr int LOGIN_RETRY_MS = 3000;

    // Where the four differ: the word of their log texts and the levels of three lines.
    struct LoginTexts
    {
        const char* tag;         // source tag of the log lines
        const char* word;        // "现货", "期货", "期权", "港股行情"
        int callSucceededLevel;
        int callFailedLevel;
        int emptyAnswerLevel;
    };

    void OnTimer(int reserved) override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;

    bool IsLoggedIn() const { return m_loggedIn.load() == 1; }

protected:
    explicit CMaintianServerLogin(const LoginTexts& texts);

private:
    LoginTexts m_texts;
    std::atomic<int> m_loggedIn{0};
    std::atomic<bool> m_newLink{true};   // the next OnTimer is the first pass of a link
};

