/*
 * Fetches the code lists of several markets and publishes them as caller records. OnTimer asks for
 * the markets that are served and still empty, OnRspData collects the answer's groups and merges
 * them into m_received, and PublishAnswer converts them, using m_index to spare known entries a
 * new conversion. The raw lists then go to the MarketSingleton table chosen by m_texts. Clearing
 * touches the raw lists alone, so GetData can still return the last published records during a
 * refresh.
 */
#include "quotefeed/maintain/CMaintianCodeList.h"

#include "include/WindowMessageIds.h"
#include "platform/baseutil/ReadLockGuard.h"
#include "platform/baseutil/WriteLockGuard.h"
#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiReference.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/maintain/MaintianAnswerGroups.h"

#include <algorithm>
#include <cstring>

namespace {

} // namespace

// The base takes its values from the parameter, as m_texts is not yet built when it runs. The
// texts are copied as pointers, so the strings behind them must outlive the object.
CMaintianCodeList::CMaintianCodeList(const CodeListTexts& texts)
    : ListCacheMaintian(texts.tag, MDAPI_KIND_CODE_LIST, texts.marketClass, texts.dataType, DeadWindows::Dropped),
      m_texts(texts)
{
    for (int market : m_texts.markets)
        m_received[market];
}

bool CMaintianCodeList::OwnsMarket(int market) const
{
    return std::find(m_texts.markets.begin(), m_texts.markets.end(), market) != m_texts.markets.end();
}

std::string CMaintianCodeList::AnswerWho() const
{
    if (m_texts.answerPrefix)
        return m_texts.answerPrefix;
    return std::string("账户[") + LoginAccount().userId + "]";
}

bool CMaintianCodeList::AnyReceivedEmpty()
{
    util::ReadLockGuard guard(m_receivedLock);
    for (int market : m_texts.markets) {
        auto it = m_received.find(market);
        if (it == m_received.end() || it->second.empty())
            return true;
    }
    return false;
}

std::vector<int> CMaintianCodeList::MarketsToAsk()
{
    const std::string user = LoginAccount().userId;
    std::vector<int> markets;
    util::ReadLockGuard guard(m_receivedLock);
    for (int market : m_texts.markets) {
        auto it = m_received.find(market);
        // Asks only for the gaps: with markets 0 and 1 both served and 0 already filled, the
        // result is 1 alone.
        if (ServedMarket(market) <= 0 || (it != m_received.end() && !it->second.empty()))
            continue;
        markets.push_back(market);
        // Each market of the class needs an entry in marketNames, since at() throws for a missing
        // key.
        MARKET_LOG(MLOG_INFO, m_texts.tag, "%s账户[%s]请求代码列表，市场类型:%s", m_texts.word, user.c_str(),
                   m_texts.marketNames.at(market));
    }
    return markets;
}

void CMaintianCodeList::OnTimer(int)
{
    // A pending refresh empties the lists at each tick, so MarketsToAsk names all served markets
    // again.
    if (m_reUpdate.load() == 1) {
        util::WriteLockGuard guard(m_receivedLock);
        for (auto& entry : m_received)
            entry.second.clear();
    } else if (!AnyReceivedEmpty()) {
        return;
    }
    const std::int64_t now = ClockNow();
    const std::int64_t passed = now - m_clockStamp;
    if (passed < 0 || passed <= m_requestInterval)
        return;

    const std::vector<int> markets = MarketsToAsk();
    // Also reached when some lists are filled and the empty ones belong to markets not served.
    // Such a round adds 500 ms up to LIST_INTERVAL_MS: 1000 becomes 1500 if the limit allows.
    if (markets.empty()) {
        MARKET_LOG(MLOG_INFO, m_texts.tag, "%s账户[%s]请求代码列表，%s", m_texts.word, LoginAccount().userId,
                   m_texts.noneServed);
        m_requestInterval = std::min(m_requestInterval + BACKOFF_STEP_MS, LIST_INTERVAL_MS);
    } else if (MDApi_ReqSecurityCode(m_serviceHandle, markets.data(), static_cast<int>(markets.size())) == 0) {
        MARKET_LOG(MLOG_TRACE, m_texts.tag, "调用API接口函数 MDApi_ReqSecurityCode() 成功");
        m_requestInterval = LIST_INTERVAL_MS;
    } else {
        MARKET_LOG(MLOG_FATAL, m_texts.tag, "调用API接口函数 MDApi_ReqSecurityCode() 失败");
    }
    // All three outcomes restart the wait, a refused call with its interval unchanged.
    m_clockStamp = now;
}

void CMaintianCodeList::ReadGroups(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                   CodeLists& lists)
{
    for (const MDAPI_AnsSecurityCode& group : MaintianAnswerGroups::Read<MDAPI_AnsSecurityCode>(head, layout, data,
                                                                                                 m_texts.tag)) {
        if (group.nAnsResult != 0) {
            // One byte longer than the field, so text that fills Info completely still ends in a
            // zero.
            char info[sizeof(group.Info) + 1] = {};
            std::memcpy(info, group.Info, sizeof(group.Info));
            MARKET_LOG(MLOG_ERROR, m_texts.tag, "代码请求失败：eMarketType = %d, nAnsResult = %d, Info = %s",
                       group.eMarketType, group.nAnsResult, MarketLog::Text(info, sizeof(info)).c_str());
            continue;
        }
        if (!MaintianAnswerGroups::RecordsFit(m_texts.tag, "代码", group.eMarketType, group.count, group.size,
                                              group.records, sizeof(MarketCodeItem)))
            continue;
        if (group.count > 0) {
            // A later group of the same market replaces the earlier one instead of adding to it. A
            // group of count 0 leaves the list as it was.
            std::vector<MarketCodeItem>& list = lists[group.eMarketType];
            list.resize(static_cast<std::size_t>(group.count));
            std::memcpy(list.data(), group.records, list.size() * sizeof(MarketCodeItem));
        }
        MARKET_LOG(MLOG_INFO, m_texts.tag, "接收代码应答：eMarketType = %d, count=%d", group.eMarketType, group.count);
    }
}

void CMaintianCodeList::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                  const char* msg, int)
{
    static const AnswerLines lines{"%s获取代码列表失败, msg=%s", "%s获取代码列表成功", "%s获取代码列表pHead和pData数据为空"};
    if (!ListAnswerCarriesData(lines, AnswerWho(), head, layout, data, msg))
        return;

    CodeLists arrived;
    for (int market : m_texts.markets)
        arrived[market];
    ReadGroups(head, layout, data, arrived);

    bool changed = false;
    std::size_t total = 0;
    {
        util::WriteLockGuard guard(m_receivedLock);
        changed = MoveFilledLists(m_received, arrived);
        for (int market : m_texts.markets)
            total += m_received[market].size();   // entries of the class's markets exist from construction
    }
    // Only the class's own markets were counted. While they are all empty the refresh flag keeps
    // its value and the timer goes on asking.
    if (total == 0)
        return;

    m_reUpdate.exchange(0);
    if (changed) {
        // PublishAnswer takes m_receivedLock itself, so it runs after the write guard's block has
        // closed.
        PublishAnswer();
        // Held during the call because the table function gets m_received by reference.
        util::ReadLockGuard guard(m_receivedLock);
        (MarketSingleton::GetInstance()->*m_texts.storeTable)(m_received);
    }
    MARKET_LOG(MLOG_INFO, m_texts.tag, "账户[%s]设置%s代码列表,个数[%d]", LoginAccount().userId, m_texts.totalWord,
               static_cast<int>(total));
}

STTZ_SecurityCode CMaintianCodeList::SecurityCodeOf(const MarketCodeItem& item, bool keepsSecondCode)
{
    STTZ_SecurityCode record;
    std::memset(&record, 0, sizeof(record));
    // The code field takes the item's code and the 8 bytes behind it.
    const char* bytes = reinterpret_cast<const char*>(&item);
    // Read from the item's bytes because the copy runs past the end of its code member.
    std::memcpy(record.code, bytes + offsetof(MarketCodeItem, code), sizeof(record.code));
    if (keepsSecondCode)
        std::memcpy(record.code2, bytes + offsetof(MarketCodeItem, code2), sizeof(record.code2));
    std::memcpy(record.name, item.name, sizeof(record.name));
    char name[sizeof(item.name) + 1] = {};
    std::memcpy(name, item.name, sizeof(item.name));
    GetPinyinInitials(name, record.pinyin);
    record.market = item.market;
    record.kind = item.kind;
    record.decimals = item.decimals;
    return record;
}

void CMaintianCodeList::PublishAnswer()
{
    CodeLists received;
    {
        util::ReadLockGuard guard(m_receivedLock);
        received = m_received;
    }
    RecordIndex index;
    {
        // The index is copied once, and each new record below goes into both the copy and m_index.
        // A code listed twice with the same name is thus converted once, though it is still added
        // to the candidates twice.
        util::ReadLockGuard guard(m_indexLock);
        index = m_index;
    }

    std::map<int, std::vector<STTZ_SecurityCode>> candidates;
    for (int market : m_texts.markets)
        candidates[market];
    for (const auto& list : received) {
        std::map<std::string, STTZ_SecurityCode>& records = index[list.first];
        for (const MarketCodeItem& item : list.second) {
            char code[sizeof(item.code) + 1] = {};
            std::memcpy(code, item.code, sizeof(item.code));
            auto known = records.find(code);
            // Only new codes and codes whose name changed are converted again.
            if (known == records.end() || std::memcmp(known->second.name, item.name, sizeof(item.name)) != 0) {
                const STTZ_SecurityCode record = SecurityCodeOf(item, m_texts.keepsSecondCode);
                known = records.insert_or_assign(code, record).first;
                util::WriteLockGuard guard(m_indexLock);
                m_index[list.first][code] = record;
            }
            // An entry of a market outside the class is indexed but left out of the publication.
            auto candidate = candidates.find(list.first);
            if (candidate != candidates.end())
                candidate->second.push_back(known->second);
        }
    }

    if (m_published.Publish(candidates))
        NotifyWnd(0);
}

bool CMaintianCodeList::HoldsData()
{
    return m_published.HoldsAny(m_texts.markets);
}

int CMaintianCodeList::GetData(int apiKind, char*& out, int& count, int, char*, int, TZ_ENUM_TICKDATA)
{
    // Released even for a wrong kind, so out must be null or come from new[].
    delete[] out;
    out = nullptr;
    if (apiKind != m_apiKind)
        return -1;
    // Sorts a copy, because m_texts.markets has to keep the order MarketsToAsk requests in: {1, 0}
    // stays so there and is read here as {0, 1}.
    std::vector<int> markets = m_texts.markets;
    std::sort(markets.begin(), markets.end());
    return m_published.CopyOut(markets, m_texts.tag, out, count);
}

void CMaintianCodeList::ClearCache()
{
    util::WriteLockGuard guard(m_receivedLock);
    for (auto& entry : m_received)
        entry.second.clear();
}

void CMaintianCodeList::ReUpdate()
{
    ClearCache();
    // No request goes out here: the flag and the reset interval leave it to OnTimer, while the
    // windows are notified at once.
    m_reUpdate.exchange(1);
    m_requestInterval = FIRST_INTERVAL_MS;
    NotifyWnd(0);
}

void CMaintianCodeList::ReUpdateCode(int)
{
    ReUpdate();
}
