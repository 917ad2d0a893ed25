/*
 * Supplies what the concrete maintainers share: do-nothing defaults for the optional operations,
 * the login account, the served-market table, the notify post, and static helpers for market
 * numbers, dates and code keys. The account is copied under a mutex and the table entries are
 * atomics, so both can be set while other threads read them. Record keys and request keys both end
 * in AppendMarket, so the same code and market number give the same text from either side.
 */
#include "quotefeed/CTZ_MarketMaintian.h"

#include "include/WindowMessageIds.h"
#include "platform/win32/Clock.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketNotifyRecords.h"
#include "quotefeed/PinyinInitials.h"

#include <chrono>
#include <cstddef>
#include <cstring>

CTZ_MarketMaintian::CTZ_MarketMaintian()
{
    std::memset(&m_loginAccount, 0, sizeof(m_loginAccount));
    // Before C++20 a default-constructed atomic holds no defined value, so each entry starts at 0
    // explicitly, meaning not served.
    for (auto& served : m_servedMarkets)
        served.store(0);
    m_clockStamp = ClockNow();
    SetDataType(0);
}

CTZ_MarketMaintian::~CTZ_MarketMaintian() = default;

void CTZ_MarketMaintian::OnTimer(int) {}
void CTZ_MarketMaintian::PublishAnswer() {}
void CTZ_MarketMaintian::Reserve() {}
void CTZ_MarketMaintian::NotifyWnd(HWND) {}
void CTZ_MarketMaintian::CheckWnd() {}
void CTZ_MarketMaintian::UpdateETFList() {}
void CTZ_MarketMaintian::SetMarketMode(int) {}
void CTZ_MarketMaintian::OnRspSubscribe(const MDAPI_AnsSubscription*) {}

int CTZ_MarketMaintian::ReqData(int, int, MarketRequestHead*, char*, char*, char*, char*, char*)
{
    return 0;
}

int CTZ_MarketMaintian::ReSubscribeWnd(HWND, char*, int)
{
    return 0;
}

int CTZ_MarketMaintian::GetData(int, char*&, int&, int, char*, int, TZ_ENUM_TICKDATA)
{
    return 0;
}

int CTZ_MarketMaintian::GetETFInfo(int, char*&, char*&, int, char*, int)
{
    return 0;
}

void CTZ_MarketMaintian::ReUpdateBasic(int) {}
void CTZ_MarketMaintian::ReUpdateCode(int) {}

int CTZ_MarketMaintian::OnStart()
{
    return 0;
}

std::size_t CTZ_MarketMaintian::RequestCodeBytes(const MarketRequestHead& head) const
{
    return RecordBytes(head.codeCount, sizeof(STTZ_SecurityCode));
}

bool CTZ_MarketMaintian::NeedsCodeTable() const
{
    return false;
}

// The count is widened before the multiplication, so a large one does not overflow int, and a
// negative one gives 0 instead of a huge size.
std::size_t CTZ_MarketMaintian::RecordBytes(int count, std::size_t stride)
{
    return count > 0 ? static_cast<std::size_t>(count) * stride : 0;
}

MarketLoginAccount CTZ_MarketMaintian::LoginAccount() const
{
    std::lock_guard<std::mutex> guard(m_accountMutex);
    return m_loginAccount;
}

void CTZ_MarketMaintian::SetLoginAccount(const MarketLoginAccount& account)
{
    std::lock_guard<std::mutex> guard(m_accountMutex);
    m_loginAccount = account;
}

// A null table leaves the earlier values in place. Each entry is atomic by itself, not the table
// as a whole.
void CTZ_MarketMaintian::SetServedMarkets(const std::int32_t* table)
{
    if (!table)
        return;
    for (int i = 0; i < SERVED_MARKET_COUNT; ++i) {
        std::int32_t value;
        std::memcpy(&value, table + i, sizeof(value));
        m_servedMarkets[i].store(value);
    }
}

std::int32_t CTZ_MarketMaintian::ServedMarket(int market) const
{
    if (market < 0 || market >= SERVED_MARKET_COUNT)
        return 0;
    return m_servedMarkets[market].load();
}

// Sets the type and its notify record together; PostNotify sends the record, so the two must not
// drift apart.
void CTZ_MarketMaintian::SetDataType(int dataType)
{
    m_dataType = dataType;
    m_notifyRecord = MarketNotifyRecords::ForDataType(dataType);
}

bool CTZ_MarketMaintian::PostNotify(HWND hwnd) const
{
    if (hwnd == 0)
        return false;
    // The message carries only the pointer and is read after this call returns, so the record must
    // outlive the post.
    return PostMessage(hwnd, WM_MARKET_ANSWER, reinterpret_cast<WPARAM>(m_notifyRecord), 0) != FALSE;
}

int CTZ_MarketMaintian::ConvertApiMarket(int apiMarket)
{
    return (apiMarket >= -1 && apiMarket <= 8) ? apiMarket : -1;
}

// For example, index 0 gives -1 and 9 gives 8, while 10 leaves out as the caller set it.
void CTZ_MarketMaintian::ConvertApiMarket(int index, int& out)
{
    if (index >= 0 && index <= 9)
        out = index - 1;
}

int CTZ_MarketMaintian::ConvertReqMarket(int market)
{
    return (market >= 0 && market <= 8) ? market : -1;
}

void CTZ_MarketMaintian::ConvertReqMarket(int market, int& out)
{
    out = ConvertReqMarket(market);
}

void CTZ_MarketMaintian::GetCurDateTime(int& date, int& time)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    DateTimeOfUtc(std::chrono::duration_cast<std::chrono::seconds>(now).count(), date, time);
}

// Worked example: 0 becomes local second 28800 of day 0, which gives date 19700101 and time 80000
// (08:00:00, the leading zero lost in the int).
void CTZ_MarketMaintian::DateTimeOfUtc(std::int64_t utcSeconds, int& date, int& time)
{
    // The exchanges keep UTC+8 all year.
    const std::int64_t local = utcSeconds + 8 * 3600;
    std::int64_t days = local / 86400;
    std::int64_t seconds = local % 86400;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder: local
    // second -1 becomes second 86399 of day -1.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Civil date of a day number counted from 1970-01-01 (proleptic Gregorian calendar).
    const std::int64_t z = days + 719468;
    // Days now count from 1 March of year 0, in eras of 400 years (146097 days). The subtraction
    // makes the division round down for negative z.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Years here start in March, which puts the leap day last; mp is 0 for March and 11 for
    // February. Day 0 of 1970 has dayOfYear 306, hence mp 10, day 1, month 1.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next civil year: 369
    // + 4 * 400 + 1 = 1970.
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    date = static_cast<int>(year * 10000 + month * 100 + day);
    time = static_cast<int>((seconds / 3600) * 10000 + (seconds / 60 % 60) * 100 + seconds % 60);
}

void CTZ_MarketMaintian::GetPinyinInitials(const char* name, char out[32])
{
    PinyinInitials::Of(name, out);
}

// A null code counts as empty text. Code "600000" with market 1 gives "6000001"; there is no
// separator.
std::string CTZ_MarketMaintian::CodeKey(const char* code, int market)
{
    std::string key(code ? code : "");
    AppendMarket(key, market);
    return key;
}

void CTZ_MarketMaintian::RecordKeyInto(const char* record, std::string& key)
{
    constexpr std::size_t CODE_OFFSET = 4;
    constexpr std::size_t CODE_SIZE = 16;
    std::int32_t market = 0;
    std::memcpy(&market, record, sizeof(market));
    const char* code = record + CODE_OFFSET;
    // A code that fills all 16 bytes has no terminator, so its length is bounded by the field.
    // Assigning replaces the old key and can reuse its buffer.
    key.assign(code, FieldLength(code, CODE_SIZE));
    AppendMarket(key, market);
}

// The index is not checked, so the caller keeps it within its list. A market outside 0 to 8 gives
// a key ending in "-1".
void CTZ_MarketMaintian::RequestKeyInto(const char* codes, int index, std::string& key)
{
    const char* record = codes + static_cast<std::size_t>(index) * sizeof(STTZ_SecurityCode);
    const char* code = record + offsetof(STTZ_SecurityCode, code);
    std::int32_t market = 0;
    std::memcpy(&market, record + offsetof(STTZ_SecurityCode, market), sizeof(market));
    key.assign(code, FieldLength(code, sizeof(STTZ_SecurityCode::code)));
    AppendMarket(key, ConvertReqMarket(market));
}

void CTZ_MarketMaintian::AppendMarket(std::string& key, int market)
{
    if (market >= 0 && market <= 9) {
        key.push_back(static_cast<char>('0' + market));
        return;
    }
    // Room for ten digits and a sign of a 32-bit int; the text is built backwards from the end.
    char digits[12];
    char* end = digits + sizeof(digits);
    char* at = end;
    // Negating as unsigned keeps the smallest int defined, whose magnitude does not fit in an int.
    unsigned magnitude = market < 0 ? 0u - static_cast<unsigned>(market) : static_cast<unsigned>(market);
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (market < 0)
        *--at = '-';
    key.append(at, static_cast<std::size_t>(end - at));
}

std::int64_t CTZ_MarketMaintian::ClockNow()
{
    return static_cast<std::int64_t>(win32::tickCount64());
}
