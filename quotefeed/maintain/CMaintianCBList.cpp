/*
 * Fetches one bond list from the stock server and hands it out converted. OnTimer requests the
 * list while none is held, OnRspData stores the raw bonds in m_received[0], and PublishAnswer
 * converts the listed ones, groups them by their own market and tells the windows. GetData reads
 * the published records alone, so emptying the raw list for a refresh does not take the last
 * published one from callers. The raw list and the record index have separate locks, which are not
 * held together.
 */
#include "quotefeed/maintain/CMaintianCBList.h"

#include "include/WindowMessageIds.h"
#include "platform/baseutil/ReadLockGuard.h"
#include "platform/baseutil/WriteLockGuard.h"
#include "platform/quotewire/MDApi.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/maintain/MaintianAnswerGroups.h"

#include <QTextCodec>

#include <cstring>

namespace {

const char* const TAG = "MaintianCBList";
constexpr int SHANGHAI = 1;
constexpr std::size_t PREFIX_LENGTH = 2;   // the exchange prefix of the delivered codes, "SH"

// A UTF-8 name into a GBK field; false (field empty) when it is no valid UTF-8.
bool nameOf(const char* utf8, std::size_t size, char* field, int fieldSize)
{
    // Zeroed first, so each failed return below leaves an empty field.
    std::memset(field, 0, static_cast<std::size_t>(fieldSize));
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    if (!codec)
        return false;
    QTextCodec::ConverterState state;
    // strnlen stops at the field's end if the name fills it without a terminator. The state
    // exposes cut text: a two-byte character that lost its second byte leaves remainingChars at 1,
    // and the name is refused.
    const QString text = codec->toUnicode(utf8, static_cast<int>(::strnlen(utf8, size)), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return false;
    win32::copyGbk(field, fieldSize, text);
    return true;
}

// The code without its exchange prefix: the 14 bytes behind the first two.
void codeOf(const char (&delivered)[16], char (&field)[16])
{
    // 16 bytes less the 2 of the prefix leave 14, so the last two bytes stay zero and end the
    // text: "SH110000" becomes "110000".
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, delivered + PREFIX_LENGTH, sizeof(delivered) - PREFIX_LENGTH);
}

} // namespace

CMaintianCBList::CMaintianCBList()
    : ListCacheMaintian(TAG, MDAPI_KIND_CONVERTIBLE_BONDS, 0, DATATYPE_CB_LIST, DeadWindows::Dropped)
{
    m_received[0];
    m_received[1];
}

bool CMaintianCBList::ListMissing()
{
    // Key 0 alone decides, because OnRspData puts the whole answer there whatever market a bond
    // has.
    util::ReadLockGuard guard(m_receivedLock);
    auto it = m_received.find(0);
    return it == m_received.end() || it->second.empty();
}

void CMaintianCBList::OnTimer(int)
{
    // While the flag is set, each tick drops the raw bonds and goes on to the interval check even
    // if a list was held; OnRspData resets the flag.
    if (m_reUpdate.load() == 1) {
        util::WriteLockGuard guard(m_receivedLock);
        for (auto& entry : m_received)
            entry.second.clear();
    } else if (!ListMissing()) {
        return;
    }
    const std::int64_t now = ClockNow();
    const std::int64_t passed = now - m_clockStamp;
    if (passed < 0 || passed <= m_requestInterval)
        return;
    const std::int32_t markets[] = {SHANGHAI};
    if (MDApi_ReqCB(m_serviceHandle, markets, 1) == 0) {
        MARKET_LOG(MLOG_TRACE, TAG, "调用API接口函数 MDApi_ReqCB() 成功");
        m_requestInterval = LIST_INTERVAL_MS;
    } else {
        MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_ReqCB() 失败");
    }
    // Stamped after a refused call too, so the retry waits again; its interval is unchanged, since
    // only success sets LIST_INTERVAL_MS.
    m_clockStamp = now;
}

void CMaintianCBList::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                const char* msg, int)
{
    static const AnswerLines lines{"账户[%s]获取转债列表失败, msg=%s", "账户[%s]获取转债列表成功",
                                   "账户[%s]获取转债列表pHead和pData数据为空"};
    const std::string user = LoginAccount().userId;
    if (!ListAnswerCarriesData(lines, user, head, layout, data, msg))
        return;

    // Every group adds its bonds: an answer may split the list over several groups.
    std::vector<MDAPI_CBItem> arrived;
    for (const MDAPI_AnsCB& group : MaintianAnswerGroups::Read<MDAPI_AnsCB>(head, layout, data, TAG)) {
        if (!MaintianAnswerGroups::RecordsFit(TAG, "转债", 0, group.count, group.size, group.items,
                                              sizeof(MDAPI_CBItem)))
            continue;
        const std::size_t at = arrived.size();
        // With 300 bonds already read, a group of 200 grows the vector to 500 and is copied in
        // from index 300. An empty group skips memcpy, which must not get a null pointer even for
        // zero bytes.
        arrived.resize(at + static_cast<std::size_t>(group.count));
        if (group.count > 0)
            std::memcpy(arrived.data() + at, group.items, static_cast<std::size_t>(group.count) * sizeof(MDAPI_CBItem));
        MARKET_LOG(MLOG_INFO, TAG, "接收代码应答 count=%d", group.count);
    }

    bool changed = false;
    std::size_t total = 0;
    {
        util::WriteLockGuard guard(m_receivedLock);
        if (!arrived.empty()) {
            m_received[0] = std::move(arrived);
            changed = true;
        }
        total = m_received[0].size() + m_received[1].size();
    }
    if (total == 0)
        return;
    // Reset before publishing, so that a ReUpdate arriving while the windows are told keeps its
    // flag.
    m_reUpdate.exchange(0);
    if (changed)
        PublishAnswer();
    MARKET_LOG(MLOG_INFO, TAG, "账户[%s]设置代码列表,个数[%d]", user.c_str(), static_cast<int>(total));
}

CTZMD_struCBInfo CMaintianCBList::RecordOf(const MDAPI_CBItem& item)
{
    CTZMD_struCBInfo record;
    std::memset(&record, 0, sizeof(record));
    codeOf(item.code, record.code);
    codeOf(item.stockCode, record.stockCode);
    // A name that is no valid UTF-8 stays empty; the bond is still listed.
    const bool named = nameOf(item.name, sizeof(item.name), record.name, sizeof(record.name));
    // Both names are converted before the test; joining the calls with && would skip the stock
    // name when the bond name fails.
    const bool stockNamed = nameOf(item.stockName, sizeof(item.stockName), record.stockName, sizeof(record.stockName));
    if (!named || !stockNamed)
        MARKET_LOG(MLOG_ERROR, TAG, "转债[%s]名称转换失败", MarketLog::Text(record.code, sizeof(record.code)).c_str());
    record.conversionPrice = item.conversionPrice;
    record.conversionStart = item.conversionStart;
    record.market = item.market;
    return record;
}

void CMaintianCBList::PublishAnswer()
{
    std::map<int, std::vector<MDAPI_CBItem>> received;
    {
        util::ReadLockGuard guard(m_receivedLock);
        received = m_received;
    }
    std::map<int, std::vector<CTZMD_struCBInfo>> candidates{{0, {}}, {1, {}}};
    for (const auto& list : received) {
        for (const MDAPI_CBItem& item : list.second) {
            if (item.kind != LISTED_BOND)
                continue;
            const CTZMD_struCBInfo record = RecordOf(item);
            {
                util::WriteLockGuard guard(m_indexLock);
                // The key keeps the exchange prefix that record.code has lost. A bond of a market
                // other than 0 and 1 is indexed but not published.
                m_index[item.market][std::string(item.code, ::strnlen(item.code, sizeof(item.code)))] = record;
            }
            auto candidate = candidates.find(item.market);
            if (candidate != candidates.end())
                candidate->second.push_back(record);
        }
    }
    if (m_published.Publish(candidates))
        NotifyWnd(0);
}

bool CMaintianCBList::HoldsData()
{
    return m_published.HoldsAny({0, 1});
}

int CMaintianCBList::GetData(int apiKind, char*& out, int& count, int, char*, int, TZ_ENUM_TICKDATA)
{
    // out must be null or come from new[]. It is released even for a wrong kind, which returns -1
    // and leaves count as it was.
    delete[] out;
    out = nullptr;
    if (apiKind != m_apiKind)
        return -1;
    return m_published.CopyOut({0, 1}, TAG, out, count);
}

void CMaintianCBList::ClearCache()
{
    util::WriteLockGuard guard(m_receivedLock);
    for (auto& entry : m_received)
        entry.second.clear();
}

void CMaintianCBList::ReUpdate()
{
    ClearCache();
    // Sends no request itself: the flag makes OnTimer ask again once FIRST_INTERVAL_MS has passed
    // since the old clock stamp.
    m_reUpdate.exchange(1);
    m_requestInterval = FIRST_INTERVAL_MS;
    NotifyWnd(0);
}

void CMaintianCBList::ReUpdateCode(int)
{
    ReUpdate();
}
