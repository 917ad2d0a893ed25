#pragma once

#include "include/MarketRecords.h"
#include "include/MarketTypes.h"
#include "platform/quotewire/MDApiRecords.h"
#include "platform/win32/Win32Types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// Base of every cache of the market-data library (a "maintainer"): one per kind of data and
// market, created by its server, driven by the server's workers and the API's callbacks, and
// telling windows by a posted WM_MARKET_ANSWER when its data changed.
class CTZ_MarketMaintian
{
public:
    static constexpr int SERVED_MARKET_COUNT = 32;

    CTZ_MarketMaintian();
    virtual ~CTZ_MarketMaintian();
    CTZ_MarketMaintian(const CTZ_MarketMaintian&) = delete;
    CTZ_MarketMaintian& operator=(const CTZ_MarketMaintian&) = delete;

    // The eighteen operations, in slot order.
    virtual void OnTimer(int reserved);
    virtual void PublishAnswer();
    virtual void Reserve();
    virtual void NotifyWnd(HWND hwnd);
    virtual void CheckWnd();
    virtual void ClearCache() = 0;
    virtual void ReUpdate() = 0;
    virtual void UpdateETFList();
    virtual void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                           const char* msg, int msgLen) = 0;
    virtual void SetMarketMode(int mode);
    virtual void OnRspSubscribe(const MDAPI_AnsSubscription* answer);
    virtual int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3,
                        char* list4, char* list5);
    virtual int ReSubscribeWnd(HWND hwnd, char* codes, int count);
    virtual int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                        TZ_ENUM_TICKDATA tick);
    virtual int GetETFInfo(int apiKind, char*& head, char*& list, int reserved, char* code, int market);
    virtual void ReUpdateBasic(int reserved);
    virtual void ReUpdateCode(int reserved);
    virtual int OnStart();

    // Bytes of the caller's code list that ReqData reads for this head: a request kept until
    // its server is ready is copied by it. By default the head's count of STTZ_SecurityCode.
    virtual std::size_t RequestCodeBytes(const MarketRequestHead& head) const;
    // Whether ReqData refuses while the market's code table is empty (it looks the codes up).
    virtual bool NeedsCodeTable() const;
    // count records of stride bytes; 0 for a count below 1.
    static std::size_t RecordBytes(int count, std::size_t stride);

    // What the server reads and writes of every maintainer.
    int ApiKind() const { return m_apiKind; }
    int DataType() const { return m_dataType; }
    int MarketClass() const { return m_marketClass; }
    int ServiceHandle() const { return m_serviceHandle; }
    void SetServiceHandle(int service) { m_serviceHandle = service; }
    MarketLoginAccount LoginAccount() const;
    void SetLoginAccount(const MarketLoginAccount& account);
    // Copies the 32 values of a login answer's served-market table.
    void SetServedMarkets(const std::int32_t* table);
    // Entry of the served-market table; > 0 when the server serves that market.
    std::int32_t ServedMarket(int market) const;
    // The constant record that every WM_MARKET_ANSWER of this maintainer points to.
    const AnswerHead* NotifyRecord() const { return m_notifyRecord; }

    // Market number delivered by the API -> TZ_ENUM_MARKET: -1 to 8 keep their number, else -1.
    static int ConvertApiMarket(int apiMarket);
    // The same for a market passed as market + 1: out = index - 1 for 0 to 9, else unchanged.
    static void ConvertApiMarket(int index, int& out);
    // Market number given by a caller -> TZ_ENUM_MARKET: 0 to 8 keep their number, else -1.
    static int ConvertReqMarket(int market);
    static void ConvertReqMarket(int market, int& out);
    // Exchange date yyyymmdd and time hhmmss (UTC+8) of now, or of a UTC time in seconds.
    static void GetCurDateTime(int& date, int& time);
    static void DateTimeOfUtc(std::int64_t utcSeconds, int& date, int& time);
    // Lower-case pinyin initials of a GBK name into 32 zero-filled bytes (no terminator when full).
    static void GetPinyinInitials(const char* name, char out[32]);
    // The code key "%s%d" of a code text and its market number.
    static std::string CodeKey(const char* code, int market);
    // Appends the market's decimal digits to a key, without a temporary.
    static void AppendMarket(std::string& key, int market);
    // The code key of an API record with the market at 0 and the code (16 bytes) at 4, as
    // every snapshot record lays them out; written into key without a temporary.
    static void RecordKeyInto(const char* record, std::string& key);
    // The code key of the index-th caller code record (STTZ_SecurityCode, the caller's market
    // converted), written into key without a temporary.
    static void RequestKeyInto(const char* codes, int index, std::string& key);
    // The length of a text field of a record: up to its first zero, at most size. Inline:
    // codes and names are a few bytes, shorter than a call to the library's strnlen.
    static std::size_t FieldLength(const char* field, std::size_t size)
    {
        std::size_t length = 0;
        while (length < size && field[length] != '\0')
            ++length;
        return length;
    }
    // Milliseconds of the process clock, the one that tests replace.
    static std::int64_t ClockNow();

protected:
    // The data type of the maintainer, which also picks its notify record.
    void SetDataType(int dataType);
    // Posts WM_MARKET_ANSWER with the notify record to one window; false when it is not alive.
    bool PostNotify(HWND hwnd) const;

    int m_apiKind = 0;                 // kind under which the API delivers this data
    int m_serviceHandle = 0;           // API service of the owning server
    int m_marketClass = -1;            // 0 stock, 1 futures, 2 options, 3 Hong Kong
    MarketLoginAccount m_loginAccount; // guarded by m_accountMutex
    std::atomic<int> m_reUpdate{0};    // set by ReUpdate: fetch or subscribe everything again
    std::int64_t m_clockStamp = 0;     // clock of the last request, send or login attempt
    int m_requestInterval = 250;       // ms that OnTimer keeps between two requests
    std::atomic<int> m_retry{0};       // codes wait to be sent again
    int m_marketMode = 0;              // only the Level2 snapshot stores a mode

private:
    int m_dataType = 0;
    const AnswerHead* m_notifyRecord = nullptr;
    std::atomic<std::int32_t> m_servedMarkets[SERVED_MARKET_COUNT];
    mutable std::mutex m_accountMutex;
};
