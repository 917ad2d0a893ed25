#pragma once

#include "quotefeed/CTZ_MarketMaintian.h"
#include "quotefeed/maintain/ApiBatch.h"
#include "quotefeed/maintain/engine/SubscriptionEngine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <mutex>
#include <string>
#include <vector>

// The mechanism of the request-only minute caches (stock 1200, index 1201, futures 1202,
// option 1203, Hong Kong 1204): the codes a window asks for that the cache does not hold are
// requested in one call, those it holds are refreshed from their first minute on, every
// answered point is kept per code and minute, and the window is told. A series holds one
// trading day unless the profile keeps every day. After a reconnect every window's codes are
// requested again. A cache gives its records, its code table, its texts and its rules.
class MinuteSeriesMaintian : public CTZ_MarketMaintian
{
public:
    // Room for the largest API point of the family (a stock minute: 104 bytes).
    static constexpr std::size_t POINT_CAPACITY = 104;
    using Point = std::array<char, POINT_CAPACITY>;

    struct Profile
    {
        const char* tag;
        int dataType;
        int apiKind;
        int marketClass;
        ApiBatch::Series call;
        int codeStride;             // distance of the callers' code records
        int marketOffset;           // of the market in a code record; the code text lies before it
        int firstMarket;            // markets a request may name
        int lastMarket;
        bool lineShowsCode2;        // the request line shows the item's second code, else its code
        const char* notLoggedIn;
        const char* noWindow;           // null: a null window is taken (told with every window)
        const char* requestLine;        // code, market, date, start, end
        const char* timerRequestLine;
        const char* requestOk;
        const char* requestFailed;
        const char* timerOk;
        const char* timerFailed;
        const char* answerFailed;       // msg
        const char* answerOk;
        const char* answerEmpty;
        const char* clearLine;          // null: none
        const char* reUpdateLine;       // null: none

        // Where the futures cache keeps its older rules; the others take the defaults.
        int codeWidth = 0;              // bytes of the code text in a code record; 0: all before the market
        bool newDayRestarts = true;     // the day rule of SavePoint; false: points of any day are kept
        bool failedCallFails = true;    // false: only a request that could not be sent fails ReqData
        bool emptySeriesFails = false;  // GetData answers an empty series as an unknown code

        // Bytes of the API's point and of the caller's point, as the cache's record types give them.
        std::size_t recordSize = 0;
        std::size_t outSize = 0;
    };

    explicit MinuteSeriesMaintian(const Profile& profile);
    ~MinuteSeriesMaintian() override;

    void OnTimer(int reserved) override;
    void NotifyWnd(HWND hwnd) override;
    void CheckWnd() override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3, char* list4,
                char* list5) override;
    std::size_t RequestCodeBytes(const MarketRequestHead& head) const override;
    bool NeedsCodeTable() const override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

protected:
    // The cache's code table.
    virtual bool FindCode(const std::string& key, MarketCodeItem* item) const = 0;
    // Stores one answered point (through the cache's SaveAnswer).
    virtual void StoreAnswer(const Point& point) = 0;
    // One point's debug line.
    virtual void LogPoint(const Point& point) const = 0;
    // Fills one zeroed caller point; found tells whether the code table knows the code and
    // item is its entry.
    virtual void FillOut(const Point& point, bool found, const MarketCodeItem& item, char* out) = 0;

    // The family's rule: a point of a stored minute replaces it, another is appended; a point
    // of a later trading day starts the series anew and one of an earlier day is dropped.
    // Called by StoreAnswer only, while the walk of an answer holds the cache lock.
    void SavePoint(const Point& point);

private:
    using Series = std::vector<Point>;

    // The engine's rules of a request-only cache: the markets of the profile, the cache's code
    // table, and after a reconnect one request per live window for the codes it watches.
    class Policy : public SubscriptionPolicy
    {
    public:
        explicit Policy(MinuteSeriesMaintian& cache);
        bool AcceptsMarket(int market) const override;
        bool FindTableCode(const std::string& key, MarketCodeItem* item) const override;
        bool ResendsBySubscription() const override { return false; }
        int SendAll(const std::vector<MarketCodeItem>& items) override;
        // Codes an answer had no minutes of yet are asked for again, for the windows that watch them.
        int SendRetry(int subType, const std::vector<MarketCodeItem>& items) override;

    private:
        MinuteSeriesMaintian& m_cache;
    };

    int Request(HWND hwnd, int start, const std::vector<MarketCodeItem>& items, bool fromTimer);
    // One request per live window for the codes of its last request (only: those of the keys
    // alone, and no window without one of them); 0, or the result of a failed call.
    int RequestForWindows(const std::vector<std::string>* only);
    bool MarketHandled(int market) const;
    void ReadCode(const char* codes, int index, std::string& code, int& market) const;

    Profile m_profile;
    Policy m_policy;
    SubscriptionEngine m_engine;            // window -> known codes of its last request
    std::unordered_map<std::string, Series> m_cache;  // code key -> points in order of first arrival
    mutable std::mutex m_cacheLock;
    // The series the walk of an answer stored into last, its key and the place after the point
    // stored last (under the cache lock).
    std::string m_storeKey;
    std::string m_keyScratch;
    Series* m_storeSeries = nullptr;
    std::size_t m_storeAt = 0;
};
