#pragma once

#include "quotefeed/CTZ_MarketMaintian.h"
#include "quotefeed/maintain/engine/SubscriptionEngine.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The mechanism of the stock server's subscribe-only series caches (stock ticks 1113,
// trade-by-trade 1110): a window's new codes are subscribed at once, the latest records that
// the API pushes are kept per code and the windows of the changed codes are told. Failed
// subscriptions are retried at most every 10 s, codes of dead windows are cancelled every 5 s,
// and after a reconnect every code is subscribed again from its last record's time, its
// records kept: the series goes on across the outage without a hole or a repeat. A cache
// gives its record, its rule of keeping records and its texts.
class SubscribedSeriesMaintian : public CTZ_MarketMaintian
{
public:
    // Room for the largest API record of the family (a trade: 88 bytes).
    static constexpr std::size_t RECORD_CAPACITY = 88;
    using Record = std::array<char, RECORD_CAPACITY>;

    struct Profile
    {
        const char* tag;
        int dataType;
        int apiKind;
        int subDataType;
        int codeStride;             // distance of the callers' code records when the head gives none
        std::size_t recordLimit;    // latest records kept per code
        const char* notLoggedIn;
        const char* tableEmpty;
        const char* notRegistered;          // code, market
        const char* subscribeNoMemory;
        const char* subscribeLine;          // sub type, data kind, time, market, code
        const char* answeredAtOnce;         // window
        const char* answerFailed;           // msg
        const char* answerOk;
        const char* answerEmpty;
        const char* recordLine;             // code, market
        const char* subscribeAnswerLine;
        const char* failedCodeLine;         // code, market
        const char* resubscribeNoMemory;
        const char* resubscribeOk;
        const char* resubscribeFailed;
        const char* retryOk;
        const char* retryFailed;
        const char* cancelNoMemory;
        const char* cancelLine;             // sub type, data kind, time, market, code
        const char* clearLine;
        const char* reUpdateLine;
        const char* copyNoMemory;

        // Bytes of the API's record and of the caller's record, as the cache's record types give them.
        std::size_t recordSize = 0;
        std::size_t outSize = 0;
    };

    explicit SubscribedSeriesMaintian(const Profile& profile);
    ~SubscribedSeriesMaintian() override;

    void OnTimer(int reserved) override;
    void CheckWnd() override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    void OnRspSubscribe(const MDAPI_AnsSubscription* answer) override;
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3, char* list4,
                char* list5) override;
    std::size_t RequestCodeBytes(const MarketRequestHead& head) const override;
    bool NeedsCodeTable() const override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

    // Posts WM_MARKET_ANSWER: to hwnd when given; else once to each live window of the keys
    // (every live window that asked when the list is empty).
    void NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd);
    // Sends the failed subscriptions again, at most every 10 s.
    void RetrySubscribe();

    // What the tests look at.
    std::int64_t Identity() const { return m_engine.Identity(); }
    bool IsSubscribed() const { return m_engine.Subscribed(); }
    std::vector<std::string> RetryKeys() const { return m_engine.RetryKeys(); }

protected:
    // Stores one record of the code with the cache's rule.
    virtual void StoreRecord(const std::string& key, const Record& record) = 0;
    // Fills one zeroed caller record; found tells whether the code table knows the code and
    // item is its entry.
    virtual void FillOut(const Record& record, bool found, const MarketCodeItem& item, char* out) = 0;

    // The rule of keeping records, bounded by the profile's limit: in time order, records of
    // one time in arrival order, without exact repeats (a subscription again from the last
    // record's time brings the records from that time again, possibly after the first live ones).
    void InsertLatestInTimeOrder(const std::string& key, const Record& record);

private:
    using Series = std::vector<Record>;

    // The series' start times: a code with records is subscribed again from its last record's
    // time (a reconnect, a retry), so that what was traded meanwhile comes; a code without
    // from now on.
    class Policy : public SubscriptionPolicy
    {
    public:
        Policy(const Texts& texts, SubscribedSeriesMaintian& cache);
        int StartTime(const MarketCodeItem& item) const override;

    private:
        SubscribedSeriesMaintian& m_cache;
    };

    // The time of the code's last record, or -1 without one.
    int LastRecordTime(const std::string& key) const;

    Profile m_profile;
    Policy m_policy;
    SubscriptionEngine m_engine;          // the codes, every window that asked, the subscription
    std::map<std::string, Series> m_cache;   // code key -> its latest records
    mutable std::mutex m_cacheLock;
};
