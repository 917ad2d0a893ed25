#pragma once

#include "include/SeriesRecords.h"
#include "platform/quotewire/MDApiDataBlock.h"
#include "platform/quotewire/MDApiSeries.h"
#include "quotefeed/CTZ_MarketMaintian.h"
#include "quotefeed/maintain/ApiBatch.h"
#include "quotefeed/maintain/SeriesFamily.h"
#include "quotefeed/maintain/engine/SubscriptionEngine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>
#include <mutex>
#include <string>
#include <vector>

// The mechanism of the request-and-subscribe series caches (the tick caches 1113, index ticks
// 1114, order-by-order data 1111): a window's new codes are asked for in one series request,
// each answered code is then subscribed from its last record's time on, every record is kept
// in the code's series and the windows are told. Failed requests and subscriptions are
// retried at most every 10 s, codes of dead windows are cancelled every 5 s, and after a
// reconnect the day is asked for again. A market's cache gives its record, its code table and
// its texts, and the kind of data when it is not ticks.
class TickSeriesMaintian : public CTZ_MarketMaintian
{
public:
    // The part of a tick record that is stored: market at 0, code at 4, date at 20, time at 24.
    static constexpr std::size_t TICK_SIZE = 72;
    using Tick = std::array<char, TICK_SIZE>;

    // What differs between the markets' tick caches.
    struct Profile
    {
        const char* tag;
        int marketClass;
        int firstMarket;              // markets a request may name
        int lastMarket;
        int newStart, newEnd;         // times of a window's request of new codes
        int fullStart, fullEnd;       // times of the request of every code after a reconnect
        int retryStart, retryEnd;     // times of a retry request
        const char* notLoggedIn;
        const char* requestLine;      // market class, date, start, end, market, code
        const char* fullRequestLine;  // the same for the request after a reconnect
        const char* answerOk;
        const char* answerFailed;     // msg
        const char* answerEmpty;
        const char* resubscribeLine;  // tag, window alive
        const char* noDataLine;       // code
        const char* subscribeLine;    // type, data kind, time, market, code
        const char* subscribeAnswerLine;
        const char* failedCodeLine;   // code, market
        const char* cancelLine;       // type, data kind, time, market, code
        const char* clearLine;        // null: none
        const char* reUpdateLine;     // null: none
    };

    // The data a cache of this mechanism carries and how callers name its codes; ticks unless
    // the cache says otherwise.
    struct SeriesKind
    {
        int dataType = DATATYPE_TICK;
        int apiKind = 3;
        int subDataType = MDAPI_SUBDATA_TICK;        // of its subscriptions (eSubDataType)
        ApiBatch::Series call = ApiBatch::Series::Tick;
        int recordLimit = 0;                         // sent with every request (ApiBatch::SeriesAsk)
        int codeOffset = 16;                         // code text in the callers' code records
        int codeWidth = 24;
        int codeStride = 88;                         // distance of the callers' code records
        bool strideFromHead = false;                 // the head's record size, when it holds code and market, wins
        const char* requestOk = nullptr;             // the cache's own texts of the request call's
        const char* requestFailed = nullptr;         //   outcome; null: the API's name
        const char* fullRequestOk = nullptr;         // the same for the request after a reconnect
        const char* fullRequestFailed = nullptr;
    };

    explicit TickSeriesMaintian(const Profile& profile);
    TickSeriesMaintian(const Profile& profile, const SeriesKind& kind);
    ~TickSeriesMaintian() override;

    void OnTimer(int reserved) override;
    void NotifyWnd(HWND hwnd) override;
    void CheckWnd() override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    void OnRspSubscribe(const MDAPI_AnsSubscription* answer) override;
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3, char* list4,
                char* list5) override;
    std::size_t RequestCodeBytes(const MarketRequestHead& head) const override;
    int ReSubscribeWnd(HWND hwnd, char* codes, int count) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

    // Requests the retry set again, at most every 10 s.
    virtual int SendRequest();

    // The identity of the tick subscription, as the answers gave it (tests).
    std::int64_t Identity() const { return m_engine.Identity(); }

protected:
    // The market's code table.
    virtual bool FindCode(const std::string& key, MarketCodeItem* item) const = 0;
    // Stores one tick (72 bytes) with the market's rule.
    virtual void StoreTick(const Tick& tick) = 0;
    // One tick's debug line.
    virtual void LogTick(const Tick& tick) const = 0;
    // The caller record of one tick; found tells whether the code table knows the code and
    // item is its entry.
    virtual void FillRecord(const Tick& tick, bool found, const MarketCodeItem& item, CTZDCM_struTickTransData* out);
    // The zeroed caller record of one record, of OutRecordSize bytes: FillRecord's unless a
    // cache hands out records of its own.
    virtual void FillOut(const Tick& tick, bool found, const MarketCodeItem& item, char* out);
    virtual std::size_t OutRecordSize() const;

    // Series rules: in time order without exact repeats (the oldest dropped beyond a limit
    // above 0); appended unless earlier than the last tick or an exact repeat; appended in
    // arrival order unless an exact repeat of the last ticks of its time. Called by StoreTick
    // only, while the walk of an answer holds the cache lock.
    void InsertInTimeOrder(const Tick& tick, std::size_t limit = 0);
    void AppendIfLater(const Tick& tick);
    void Append(const Tick& tick);

    // An API record as a stored tick (zero beyond the record), and a stored tick as the record.
    template <class Api>
    static Tick TickOf(const Api& record)
    {
        return seriesfamily::StoredOf<Tick>(record);
    }
    template <class Api>
    static Api RecordOf(const Tick& tick)
    {
        return seriesfamily::RecordIn<Api>(tick);
    }

    static std::string KeyOfTick(const Tick& tick);
    static int TimeOfTick(const Tick& tick);

private:
    using Series = std::vector<Tick>;

    // The series rules of the engine: the markets of the profile, the cache's code table, the
    // start time in each item, and series requests for the re-request and the retry.
    class Policy : public SubscriptionPolicy
    {
    public:
        explicit Policy(TickSeriesMaintian& cache);
        bool AcceptsMarket(int market) const override;
        bool FindTableCode(const std::string& key, MarketCodeItem* item) const override;
        std::string LogCode(const MarketCodeItem& item) const override;
        int StartTime(const MarketCodeItem& item) const override;
        bool ResendsBySubscription() const override { return false; }
        int SendAll(const std::vector<MarketCodeItem>& items) override;
        int SendRetry(int subType, const std::vector<MarketCodeItem>& items) override;

    private:
        TickSeriesMaintian& m_cache;
    };

    bool MarketHandled(int market) const;
    int Request(std::int64_t tag, int start, int end, const std::vector<MarketCodeItem>& items, int successLevel,
                int failureLevel, const char* itemLine, bool full);
    void CollectGroup(const MDAPI_DataBlock& block, std::map<std::string, MarketCodeItem>& resubscribe,
                      bool& ticksReceived, std::int64_t& notifyTag);

    // The series of a tick's code; the caller holds the cache lock. The ticks of one code lie
    // together in an answer: the next tick of the same code needs no look-up.
    Series& SeriesOfLocked(const Tick& tick);

    Profile m_profile;
    SeriesKind m_kind;
    Policy m_policy;
    SubscriptionEngine m_engine;        // the codes, window -> keys of its last request, the subscription
    std::unordered_map<std::string, Series> m_cache;   // code key -> the code's ticks
    mutable std::mutex m_cacheLock;
    // The series the walk of an answer stored into last, and its key (under the cache lock).
    std::string m_storeKey;
    std::string m_keyScratch;
    Series* m_storeSeries = nullptr;
};
