/*
 * Runs the market side of the ETF window as a cycle: it requests ETF snapshots, then the arbitrage
 * monitor figures, computes the list rows and emits them together with the figures of the basket
 * shown. cycleTick sends the requests and gives up on late answers; newMarketMessage fetches the
 * data once an answer is announced and moves the state on. Code tables and the ETF list are
 * replaced as whole objects behind shared pointers, while snapshots, monitor answer, rows and
 * entries have a lock each. Where locks nest, the monitor lock comes before the row lock, and the
 * row lock before those of ETF snapshots and entries.
 */
#include "fundbasket/workers/marketoperate.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/logcategories.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/settings/oemsetmanager.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "include/AnswerHead.h"
#include "include/MarketTypes.h"
#include "include/WindowMessageIds.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QDateTime>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// One number names a kind of data in the request, in the read of the held data and in the head of
// the answer, so newMarketMessage can switch on the same constants that the requests use.
constexpr int TypeStockCodeTable = 1010;
constexpr int TypeHkCodeTable = 1013;
constexpr int TypeEtfListChanged = 1031;
constexpr int TypeSnapshot = 1101;
constexpr int TypeHkSnapshot = 1106;
constexpr int TypeEtfMonitor = 6302;
constexpr int SnapshotSize = static_cast<int>(sizeof(CTZDCM_struStockMarketData));
constexpr int CodeRecordSize = static_cast<int>(sizeof(STTZ_SecurityCode));
constexpr std::uint64_t InitRetryMs = 400;

// Shared by all instances and read just before a timer is started. Switching it off keeps later
// starts from happening but does not stop a timer that already runs.
std::atomic<bool> timersEnabled{true};

using RecursiveLock = std::lock_guard<std::recursive_mutex>;

// The code fields have a fixed width and may lack a terminator when full. Keys of the maps here
// are made this way, so two fields with the same text match whatever bytes follow their NUL.
std::string codeText(const char* code, size_t width = 24)
{
    return std::string(code, strnlen(code, width));
}

// The pointer is taken by reference and set to null, so the null checks of the readers hold after
// a release. Callers also come here with a buffer that was never filled.
void release(char*& buffer)
{
    void* block = buffer;
    TZ_MarketReleaseData(block, true);
    buffer = nullptr;
}

// Clearing the record first leaves the fields not set here at zero and keeps a terminator after
// the 23 characters that strncpy may copy.
STTZ_SecurityCode codeRecord(const char* code, int market)
{
    STTZ_SecurityCode record;
    std::memset(&record, 0, sizeof record);
    std::strncpy(record.code, code, 23);
    record.market = market;
    return record;
}

} // namespace

// Empty tables are published at once, so a reader that comes before the first initMarket finds
// nothing instead of dereferencing null. The timers are children of this object: they move with it
// to the worker thread and are deleted with it.
MarketOperate::MarketOperate(HWND replyWindow)
    : m_hReplyWnd(replyWindow)
    , m_spStockCodes(std::make_shared<CodeTable>())
    , m_spHkCodes(std::make_shared<CodeTable>())
    , m_spEtfList(std::make_shared<EtfList>())
    , m_spSnapshotCopies(std::make_shared<SnapshotPool>())
    , m_nLastEmission(win32::tickCount64())
    , m_pStateTimer(new QTimer(this))
    , m_pBasketTimer(new QTimer(this))
{
    m_pStateTimer->setInterval(CycleIntervalMs);
    connect(m_pStateTimer, &QTimer::timeout, this, &MarketOperate::cycleTick);
    m_pBasketTimer->setSingleShot(true);
    m_pBasketTimer->setInterval(300);
    // Reads the constituents' snapshots first and computes from them afterwards. The timer is
    // single-shot and a new start begins its 300 ms again, so several basket changes in quick
    // succession end in one run.
    connect(m_pBasketTimer, &QTimer::timeout, this, [this] {
        getEtfMarketData();
        computeBasket();
    });
}

MarketOperate::~MarketOperate()
{
    qCDebug(logMarket) << "delete MarketOperate";
    // The timer is stopped before the buffers go, so no further tick starts a fetch into them.
    m_pStateTimer->stop();
    // other threads read under these locks until the window closes: each is taken once, so that
    // what they read is over before the buffers and the worker go
    {
        RecursiveLock lock(m_mtxComponentSnapshots);
        release(m_pComponentSnapshots);
    }
    {
        RecursiveLock lock(m_mtxEtfSnapshots);
        release(m_pEtfSnapshots);
    }
    {
        RecursiveLock lock(m_mtxMonitor);
        release(m_pMonitorAnswer);
    }
    for (std::recursive_mutex* other : {&m_mtxRows, &m_mtxEntries})
        std::lock_guard<std::recursive_mutex>{*other};
    for (std::mutex* other : {&m_mtxTables, &m_mtxPanel, &m_mtxHk, &m_mtxMissing, &m_mtxHandedOver})
        std::lock_guard<std::mutex>{*other};
}

void MarketOperate::setTimersEnabled(bool enabled)
{
    timersEnabled.store(enabled);
}

// The id is looked up once and kept as soon as it is positive; until then each call asks the
// library again. The same walk stores the Hong Kong id, which is why initMarket reads
// m_nHkServerId only after it has come through here. Callers take a result of zero or less as no
// server.
int MarketOperate::marketServerId()
{
    if (m_nStockServerId.load() > 0)
        return m_nStockServerId.load();
    CTZDCMarketServerAccountInfo* list = nullptr;
    int count = 0;
    if (TZ_DCMarketGetServerAccoutInfo(list, count, 0) == 0) {
        for (int i = 0; list && i < count; ++i) {
            if (list[i].marketType == TZDCMARKET_STOCK)
                m_nStockServerId.exchange(list[i].serverId);
            else if (list[i].marketType == TZDCMARKET_HKSTOCK)
                m_nHkServerId.exchange(list[i].serverId);
        }
    }
    void* buffer = list;
    TZ_MarketReleaseData(buffer, true);
    return m_nStockServerId.load();
}

// The window registered last becomes the one that receives the stock snapshots, while the indices
// of earlier windows stay in the map. panelIndexOf gives -1 for a window that was never
// registered.
void MarketOperate::registerPanelWindow(HWND panelWindow, int panelIndex)
{
    std::lock_guard<std::mutex> lock(m_mtxPanel);
    m_hPanelWnd = panelWindow;
    m_mapPanelIndex[panelWindow] = panelIndex;
}

HWND MarketOperate::panelWindow() const
{
    std::lock_guard<std::mutex> lock(m_mtxPanel);
    return m_hPanelWnd;
}

int MarketOperate::panelIndexOf(HWND panelWindow) const
{
    std::lock_guard<std::mutex> lock(m_mtxPanel);
    const auto found = m_mapPanelIndex.find(panelWindow);
    return found == m_mapPanelIndex.end() ? -1 : found->second;
}

// ---- shared tables ----

std::shared_ptr<const MarketOperate::CodeTable> MarketOperate::stockCodes() const
{
    // The lock covers just the copy of the pointer. The caller's copy keeps the table alive even
    // if initMarket publishes another meanwhile, so code that makes several lookups should take
    // the pointer once and see one consistent table.
    std::lock_guard<std::mutex> lock(m_mtxTables);
    return m_spStockCodes;
}

std::shared_ptr<const MarketOperate::CodeTable> MarketOperate::hkCodes() const
{
    std::lock_guard<std::mutex> lock(m_mtxTables);
    return m_spHkCodes;
}

std::shared_ptr<const MarketOperate::EtfList> MarketOperate::etfList() const
{
    std::lock_guard<std::mutex> lock(m_mtxTables);
    return m_spEtfList;
}

// An unlisted code gives -1 and not 0, because 0 is the Shenzhen market. requestMonitor relies on
// this to leave out securities that are not listed ETFs.
int MarketOperate::EtfList::marketOf(const std::string& code) const
{
    const auto found = headOfCode.find(code);
    return found == headOfCode.end() ? -1 : found->second->market;
}

// Two views come out of one answer: records keeps the server's order and its repeated codes, which
// requestMonitor walks, while byCode holds one record per code for the lookups.
std::shared_ptr<const MarketOperate::CodeTable> MarketOperate::makeCodeTable(const char* records, int count)
{
    auto table = std::make_shared<CodeTable>();
    table->records.resize(static_cast<size_t>(count));
    std::memcpy(table->records.data(), records, static_cast<size_t>(count) * sizeof(STTZ_SecurityCode));
    // Shanghai's index codes 000xxx are Shenzhen's share codes too (000001 is both the Shanghai
    // composite and 平安银行): a code means the traded security, so an index never takes the
    // place of one; otherwise a later record replaces an earlier one.
    const auto isIndex = [](const STTZ_SecurityCode& record) { return record.kind >= 0 && record.kind < 16; };
    for (const STTZ_SecurityCode& record : table->records) {
        // If a share of kind 17 is held and an index of kind 5 follows under the same code, the
        // share stays. In the opposite order the share replaces the index, and of two shares the
        // later one is kept.
        auto [entry, added] = table->byCode.try_emplace(codeText(record.code), record);
        if (!added && !(isIndex(record) && !isIndex(entry->second)))
            entry->second = record;
    }
    // A hashed copy of the markets alone, for buildEtfEntries, which looks up the constituents of
    // many ETFs in one run.
    table->marketOf.reserve(table->byCode.size());
    for (const auto& entry : table->byCode)
        table->marketOf.emplace(entry.first, entry.second.market);
    return table;
}

// A null code counts as not found. out may be null when the caller just wants to know whether the
// code exists, as addComponentCodes does; it is left untouched when nothing is found.
bool MarketOperate::findIn(const CodeTable& table, const char* code, STTZ_SecurityCode* out)
{
    const auto found = code ? table.byCode.find(codeText(code)) : table.byCode.end();
    if (found == table.byCode.end())
        return false;
    if (out)
        *out = found->second;
    return true;
}

// The result is ordered by code and has one record per code, unlike the server's own list. An
// empty table gives false and an empty vector.
bool MarketOperate::copyOut(const CodeTable& table, std::vector<STTZ_SecurityCode>& records)
{
    records.clear();
    for (const auto& entry : table.byCode)
        records.push_back(entry.second);
    return !records.empty();
}

bool MarketOperate::findStockCode(const char* code, STTZ_SecurityCode* out) const
{
    return findIn(*stockCodes(), code, out);
}

bool MarketOperate::findHKCode(const char* code, STTZ_SecurityCode* out) const
{
    return findIn(*hkCodes(), code, out);
}

// The record's name is GBK text in a fixed field, so its length is bounded before the conversion.
// A code not in the table gives a null string, which displays as empty.
QString MarketOperate::stockName(const char* code) const
{
    STTZ_SecurityCode record;
    if (!findStockCode(code, &record))
        return QString();
    return win32::fromGbk(record.name, static_cast<int>(strnlen(record.name, sizeof record.name)));
}

bool MarketOperate::stockCodeTable(std::vector<STTZ_SecurityCode>& table) const
{
    return copyOut(*stockCodes(), table);
}

bool MarketOperate::hkCodeTable(std::vector<STTZ_SecurityCode>& table) const
{
    return copyOut(*hkCodes(), table);
}

bool MarketOperate::isEtfCode(const char* code) const
{
    if (!code)
        return false;
    const auto list = etfList();
    return list->headOfCode.count(codeText(code)) > 0;
}

bool MarketOperate::isFundCodeRecord(const STTZ_SecurityCode& record)
{
    // The class of a security sits in bits 4 to 7 of its kind: 0x31 gives 3 and 0x42 gives 4, both
    // accepted here. isFundCode is narrower and accepts 3 alone, on the Shanghai market.
    const int nibble = (record.kind >> 4) & 0xF;
    return nibble == 3 || nibble == 4;
}

bool MarketOperate::findSnapshot(const char* code, CTZDCM_struStockMarketData* out) const
{
    if (!code)
        return false;
    const std::string wanted = codeText(code);
    // The record is copied out while the lock is held, since the next fetch may rewrite or release
    // the buffer. A lookup walks the constituents one by one; for a whole basket snapshotIndex
    // does the same with a map and must keep the same order of preference.
    RecursiveLock lock(m_mtxComponentSnapshots);
    // the current stock (the basket's ETF, or the order panel's stock) first
    for (const CTZDCM_struStockMarketData* kept : {&m_basketEtfSnapshot, &m_currentSnapshot}) {
        if (kept->code[0] != '\0' && codeText(kept->code) == wanted) {
            if (out)
                std::memcpy(out, kept, sizeof *out);
            return true;
        }
    }
    for (int i = 0; m_pComponentSnapshots && i < m_nComponentSnapshots; ++i) {
        const auto* record = reinterpret_cast<const CTZDCM_struStockMarketData*>(m_pComponentSnapshots) + i;
        if (codeText(record->code) == wanted) {
            if (out)
                std::memcpy(out, record, sizeof *out);
            return true;
        }
    }
    return false;
}

std::map<std::string, CTZDCM_struStockMarketData> MarketOperate::snapshotsOf(const std::vector<std::string>& codes)
{
    // Works on a buffer of its own, so the constituents' shared snapshots stay as they are. Codes
    // missing from the stock table are not asked for, and codes without an answer are missing from
    // the map, so a caller has to expect fewer entries than codes.
    std::vector<STTZ_SecurityCode> entries;
    for (const std::string& code : codes) {
        STTZ_SecurityCode entry{};
        if (findStockCode(code.c_str(), &entry))
            entries.push_back(entry);
    }
    char* buffer = nullptr;
    int count = 0;
    int capacity = 0;
    fetchSnapshots(entries, buffer, count, capacity);
    std::map<std::string, CTZDCM_struStockMarketData> out;
    for (int i = 0; buffer && i < count; ++i) {
        const auto* record = reinterpret_cast<const CTZDCM_struStockMarketData*>(buffer) + i;
        out.emplace(codeText(record->code), *record);
    }
    release(buffer);
    return out;
}

bool MarketOperate::getEtfInfo(const char* etfCode, CTZMD_struETFRedemptionHead* head,
                               std::vector<CTZMD_struETFRedemptionCodeList>& list) const
{
    // Both outputs are cleared before anything can fail, so a caller that reuses one structure for
    // many ETFs, as buildEtfEntries does, does not see the constituents of the ETF before.
    if (head)
        std::memset(head, 0, sizeof *head);
    list.clear();
    const auto etfs = etfList();
    if (!etfCode || !*etfCode || etfs->heads.empty())
        return false;
    const int market = etfs->marketOf(codeText(etfCode));
    char code[24] = {};
    std::strncpy(code, etfCode, 23);
    char* headBuffer = nullptr;
    char* listBuffer = nullptr;
    TZ_DCMarketETFInfo(m_nStockServerId.load(), code, market, headBuffer, listBuffer, 0);
    int count = 0;
    if (headBuffer && listBuffer) {
        CTZMD_struETFRedemptionHead read;
        std::memcpy(&read, headBuffer, sizeof read);
        // The head decides how many constituents are read from the second buffer, and a negative
        // count is taken as none. An ETF with a head but no constituents still fills head, yet the
        // result is false.
        count = std::max(0, read.componentCount);
        if (head)
            *head = read;
        const auto* components = reinterpret_cast<const CTZMD_struETFRedemptionCodeList*>(listBuffer);
        list.assign(components, components + count);
    }
    release(headBuffer);
    release(listBuffer);
    return count > 0;
}

bool MarketOperate::isCrossMarketBasket(const EtfFullInfo& info) const
{
    return EtfListFigures::isCrossMarketBasket(info, stockCodes()->byCode);
}

// ---- requests and fetches ----

int MarketOperate::usableServerId()
{
    // A known server is not enough: one of the two low bits of its state must be set. State 2
    // passes, state 4 does not, and a failed state query counts as unusable. The result is then 0.
    const int id = marketServerId();
    int state = 0;
    if (id <= 0 || TZ_DCMarketGetServerState(id, state) != 0 || (state & 3) == 0)
        return 0;
    return id;
}

int MarketOperate::sendMarketRequest(int dataType, int count, int recordSize, char* codes)
{
    // The library takes up to five blocks of codes; only the first is used, the others have count
    // and size zero. The result 0 says that the request was sent, not that data came: the answer
    // reaches m_hReplyWnd as WM_MARKET_ANSWER and the data is read after that.
    int counts[5] = {count, 0, 0, 0, 0};
    int sizes[5] = {recordSize, 0, 0, 0, 0};
    int flagOut = 0;
    const int sent = CTZ_MarketManager::SendMarketRequset(usableServerId(), m_hReplyWnd, dataType, counts, 5, sizes,
                                                          5, 1, codes, nullptr, nullptr, nullptr, nullptr, 0, &flagOut,
                                                          WM_MARKET_ANSWER);
    return sent != 0 ? -1 : 0;
}

bool MarketOperate::initMarket()
{
    // Set before the outcome is known, so a failed attempt also waits InitRetryMs before cycleTick
    // makes the next one.
    m_nLastInitAttempt = win32::tickCount64();
    bool ready = false;
    const int id = usableServerId();
    if (id > 0) {
        char* buffer = nullptr;
        int count = 0;
        if (TZ_DCMarketGetMaintianData(id, TypeStockCodeTable, buffer, count, 0, nullptr, 0, TZ_ENUM_TICKDATA(0)) == 0
            && buffer && count > 0) {
            // The table is built completely before the lock is taken. Readers wait for the
            // exchange of a pointer, not for the indexing of the whole code list.
            auto table = makeCodeTable(buffer, count);
            std::lock_guard<std::mutex> lock(m_mtxTables);
            m_spStockCodes = std::move(table);
            ready = true;
        }
        release(buffer);
        // Buffer and count serve a second read for the Hong Kong table, so the first result is
        // released and its count reset before.
        count = 0;
        const int hkId = m_nHkServerId.load();
        if (hkId > 0
            && TZ_DCMarketGetMaintianData(hkId, TypeHkCodeTable, buffer, count, 0, nullptr, 0, TZ_ENUM_TICKDATA(0)) == 0
            && buffer && count > 0) {
            const HWND panel = panelWindow();
            GetMarketAccountInfo();
            ReqMarketCodeTable(panel);
            GetMarketCodeTable();
            GetHKStockBasioInfo(hkId);
            ReqMarketSnapShot(panel);
            auto table = makeCodeTable(buffer, count);
            std::lock_guard<std::mutex> lock(m_mtxTables);
            m_spHkCodes = std::move(table);
            ready = true;
        }
        release(buffer);
    }
    if (!ready)
        qCDebug(logMarket) << "ETFTrade::MarketOperate::initMarkt failed. server id" << m_nStockServerId.load();
    // One table is enough to count as ready, and once set the flag stays set even if a later
    // attempt brings nothing. cycleTick stops its retries on this flag.
    m_bMarketReady = m_bMarketReady || ready;
    ++m_nInitAttempts;
    return ready;
}

bool MarketOperate::reloadEtfList()
{
    const int id = marketServerId();
    if (id <= 0)
        return false;
    char* buffer = nullptr;
    int count = 0;
    // A read that fails or brings no heads is not the same as an unchanged list: it publishes an
    // empty list and clears the codes, and the function then returns false without a request.
    const bool listed = TZ_DCMarketAllETFInfo(id, buffer, count, 0) == 0 && buffer && count > 0;
    const auto* heads = reinterpret_cast<const CTZMD_struETFRedemptionHead*>(buffer);
    const auto current = etfList();
    // the list rarely changes during the day: the same heads keep the published list, its
    // index and the code list built from it
    const bool same = listed && current->heads.size() == static_cast<size_t>(count)
                      && std::memcmp(current->heads.data(), heads, current->heads.size() * sizeof *heads) == 0;
    if (!same) {
        m_vEtfCodes.clear();
        auto list = std::make_shared<EtfList>();
        if (listed) {
            list->heads.assign(heads, heads + count);
            list->headOfCode.reserve(list->heads.size());
            m_vEtfCodes.reserve(list->heads.size());
            for (const CTZMD_struETFRedemptionHead& head : list->heads) {
                // The index points into list->heads, so the vector has to be complete before this
                // loop and must not grow afterwards. Publishing moves only the shared pointer,
                // which leaves these addresses valid.
                list->headOfCode[codeText(head.code, 23)] = &head;
                m_vEtfCodes.push_back(codeRecord(head.code, head.market));
            }
        }
        std::lock_guard<std::mutex> lock(m_mtxTables);
        m_spEtfList = std::move(list);
    }
    release(buffer);
    if (m_vEtfCodes.empty())
        return false;
    // Sent for an unchanged list as well, because this request is what brings fresh ETF prices in
    // each round of the cycle. The answer is handled in newMarketMessage.
    return sendMarketRequest(TypeSnapshot, static_cast<int>(m_vEtfCodes.size()), CodeRecordSize,
                             reinterpret_cast<char*>(m_vEtfCodes.data()))
           == 0;
}

void MarketOperate::buildEtfEntries()
{
    // Table and list are compared by pointer, which works because reloadEtfList keeps the
    // published object while the heads are equal. The pointers kept here also hold the old objects
    // alive, so a new one cannot turn up at the same address and pass for unchanged. Setting
    // m_spEntriesList to null forces a rebuild.
    const auto table = stockCodes();
    const auto etfs = etfList();
    if (!table || !etfs || table != m_spEntriesCodes || etfs != m_spEntriesList) {
        m_bEntriesBothMarkets = buildEtfEntries(table, etfs);
        m_spEntriesCodes = table;
        m_spEntriesList = etfs;
    }
    if (m_bEntriesBothMarkets)
        requestMonitor();
}

bool MarketOperate::buildEtfEntries(const std::shared_ptr<const CodeTable>& table,
                                    const std::shared_ptr<const EtfList>& etfs)
{
    // An ETF is taken when it is in the list and the code table has it under the same market. The
    // record kept is that of the code table, since the configuration needs its other fields too.
    std::vector<STTZ_SecurityCode> collected[2];
    for (int market : {0, 1}) {
        for (const CTZMD_struETFRedemptionHead& head : etfs->heads) {
            if (head.market != market)
                continue;
            const auto found = table->byCode.find(codeText(head.code, 23));
            if (found != table->byCode.end() && found->second.market == market)
                collected[market].push_back(found->second);
        }
    }
    ConfigManager::instance()->setSzEtfCodes(collected[0]);
    ConfigManager::instance()->setShEtfCodes(collected[1]);
    std::unordered_map<std::string, EtfListFigures::EtfEntry> entries;
    entries.reserve(collected[0].size() + collected[1].size());
    EtfFullInfo info;   // one buffer of constituents for the whole run
    for (int market : {0, 1}) {
        for (const STTZ_SecurityCode& record : collected[market]) {
            EtfListFigures::EtfEntry entry;
            std::memset(&entry, 0, sizeof entry);
            std::strncpy(entry.code, record.code, 23);
            std::string code = codeText(entry.code);
            if (market == 1) {
                // a Shanghai entry needs the creation unit alone: the listed head is the one the
                // ETF's information brings (none without constituents), so those are not copied
                const auto listed = etfs->headOfCode.find(code);
                const bool known = listed != etfs->headOfCode.end() && listed->second->componentCount > 0;
                entry.creationUnit = known ? listed->second->unit : 0;
                entry.arbitrageable = 1;
            } else {
                // The constituents are needed here to tell whether the basket is a cross-market
                // one. If it is, the flag becomes 0 and applyEntry later sets both profits of the
                // row to zero. If nothing could be read, the creation unit is 0.
                getEtfInfo(record.code, &info.head, info.components);
                entry.creationUnit = info.head.unit;
                entry.arbitrageable = !EtfListFigures::isCrossMarketBasket(info, table->marketOf);
            }
            entries[std::move(code)] = entry;
        }
    }
    {
        // The map is filled outside the lock and swapped in. Readers see either the old entries or
        // the new ones, and the old map is freed only after the lock is released.
        RecursiveLock lock(m_mtxEntries);
        m_mapEtfEntries.swap(entries);
    }
    // the monitor is asked for outside the entry lock: the monitor lock is never taken inside it
    return !collected[0].empty() && !collected[1].empty();
}

bool MarketOperate::requestMonitor()
{
    // Building the request means a walk over the whole code table, so the last request is sent
    // again as long as it was built from the same two objects.
    const auto table = stockCodes();
    const auto etfs = etfList();
    bool built = false;
    {
        RecursiveLock lock(m_mtxMonitor);
        built = table && etfs && table == m_spMonitorCodes && etfs == m_spMonitorList;
    }
    if (built)
        return sendMonitorRequest();
    std::vector<MonitorCodeRecord> request;
    if (table && etfs) {
        // each record's code text once, then the two passes of the markets
        std::vector<int> listedMarket(table->records.size());
        // A code that is not a listed ETF gets -1 here and therefore matches neither market in the
        // passes below.
        for (size_t i = 0; i < table->records.size(); ++i)
            listedMarket[i] = etfs->marketOf(codeText(table->records[i].code));
        // Two passes put the Shenzhen codes before the Shanghai ones, each in the order of the
        // code table. A record is taken only if table and ETF list agree on its market, so a share
        // that has the code of an ETF of the other market is left out.
        for (int market : {0, 1}) {
            for (size_t i = 0; i < table->records.size(); ++i) {
                const STTZ_SecurityCode& record = table->records[i];
                if (record.market != market || listedMarket[i] != market)
                    continue;
                MonitorCodeRecord entry;
                std::memset(&entry, 0, sizeof entry);
                entry.market = market;
                std::memcpy(entry.code, record.code, strnlen(record.code, 23));
                request.push_back(entry);
            }
        }
    }
    {
        // The lock keeps getMonitorData from reading the request while it is replaced. The two
        // pointers are set together with it, because they say what the request was built from.
        RecursiveLock lock(m_mtxMonitor);
        // nothing to ask keeps the last request for the fetch, and builds again next time
        m_spMonitorCodes = request.empty() ? nullptr : table;
        m_spMonitorList = request.empty() ? nullptr : etfs;
        if (request.empty())
            return false;
        m_vMonitorRequest = std::move(request);
    }
    return sendMonitorRequest();
}

bool MarketOperate::sendMonitorRequest()
{
    return sendMarketRequest(TypeEtfMonitor, static_cast<int>(m_vMonitorRequest.size()),
                             static_cast<int>(sizeof(MonitorCodeRecord)),
                             reinterpret_cast<char*>(m_vMonitorRequest.data()))
           == 0;
}

void MarketOperate::fetchSnapshots(const std::vector<STTZ_SecurityCode>& codes, char*& buffer, int& count,
                                   int& capacity)
{
    // The buffer is kept from call to call and capacity, counted in bytes, tells the library how
    // much it holds. With no codes the library is not called, but the failure path below still
    // runs.
    const int result = codes.empty() ? -1
                                     : TZ_DCMarketGetMaintianData(marketServerId(), TypeSnapshot, buffer, count, capacity,
                                                                  const_cast<char*>(reinterpret_cast<const char*>(codes.data())),
                                                                  static_cast<int>(codes.size()), TZ_ENUM_TICKDATA(0));
    if (result != 0 || !buffer || count <= 0) {
        // A failed or empty read drops the former snapshots as well. Buffer, count and capacity
        // have to go together: a count left over would send the readers into released memory.
        release(buffer);
        count = 0;
        capacity = 0;
        return;
    }
    // The capacity does not shrink: after 100 records and then 80 it still stands for 100,
    // provided no failure came between.
    capacity = std::max(capacity, count * SnapshotSize);
}

void MarketOperate::getEtfListMarketData()
{
    // Held during the whole fetch, because the library may write into the buffer that
    // computeEtfRows reads under the same lock.
    RecursiveLock lock(m_mtxEtfSnapshots);
    fetchSnapshots(m_vEtfCodes, m_pEtfSnapshots, m_nEtfSnapshots, m_nEtfCapacity);
    qCDebug(logMarket) << "[*] getEtfListMarketData" << m_nEtfSnapshots << m_vEtfCodes.size();
}

void MarketOperate::getEtfMarketData()
{
    RecursiveLock lock(m_mtxComponentSnapshots);
    fetchSnapshots(m_vComponentCodes, m_pComponentSnapshots, m_nComponentSnapshots, m_nComponentCapacity);
    qCDebug(logMarket) << "[*] getEtfMarketData" << m_nComponentSnapshots << m_vComponentCodes.size();
}

void MarketOperate::getStockMarketData()
{
    // The stock is fetched into a local buffer and the lock is taken just for the copy, so
    // findSnapshot in other threads does not wait for the library. Without a current stock the
    // result stays -1 and the snapshot is cleared.
    char* buffer = nullptr;
    int count = 0;
    int result = -1;
    if (m_currentStock.code[0] != '\0')
        result = TZ_DCMarketGetMaintianData(marketServerId(), TypeSnapshot, buffer, count, 0,
                                            reinterpret_cast<char*>(&m_currentStock), 1, TZ_ENUM_TICKDATA(0));
    if (result == 0 && buffer && count > 0) {
        {
            RecursiveLock lock(m_mtxComponentSnapshots);
            std::memcpy(&m_currentSnapshot, buffer, sizeof m_currentSnapshot);
        }
        // Posted after the lock is released, and only when the fetch succeeded, so the panel does
        // not receive a cleared record.
        postStockSnapshot();
    } else {
        // Clearing the record keeps findSnapshot from giving the figures of a stock that is no
        // longer current or no longer answered.
        RecursiveLock lock(m_mtxComponentSnapshots);
        std::memset(&m_currentSnapshot, 0, sizeof m_currentSnapshot);
    }
    qCDebug(logMarket) << "[*] getStockMarketData "
                       << QStringLiteral("[%1] [%2]").arg(m_currentStock.code, m_currentSnapshot.code) << "nRet"
                       << result << "nAnsData" << count;
    release(buffer);

    // the basket's ETF: a fetch that brings nothing keeps its last figures
    char* etfBuffer = nullptr;
    int etfCount = 0;
    STTZ_SecurityCode etf{};
    {
        // watchBasketEtf may be called from another thread, so the code is copied under the lock
        // and the fetch works on the copy.
        RecursiveLock lock(m_mtxComponentSnapshots);
        etf = m_basketEtf;
    }
    if (etf.code[0] != '\0'
        && TZ_DCMarketGetMaintianData(marketServerId(), TypeSnapshot, etfBuffer, etfCount, 0,
                                      reinterpret_cast<char*>(&etf), 1, TZ_ENUM_TICKDATA(0)) == 0
        && etfBuffer && etfCount > 0) {
        RecursiveLock lock(m_mtxComponentSnapshots);
        // The basket may have changed while the fetch ran. The answer is stored only if it belongs
        // to the ETF watched now; otherwise the figures of the old ETF would stand under the new
        // one.
        if (codeText(reinterpret_cast<const CTZDCM_struStockMarketData*>(etfBuffer)->code) == codeText(m_basketEtf.code))
            std::memcpy(&m_basketEtfSnapshot, etfBuffer, sizeof m_basketEtfSnapshot);
    }
    release(etfBuffer);
}

void MarketOperate::postStockSnapshot()
{
    // the panel copies the record when it handles the message, maybe long after this fetch;
    // a copy is used again only after its message was handled or dropped
    std::shared_ptr<SnapshotPool> pool = m_spSnapshotCopies;
    for (SnapshotCopy& copy : *pool) {
        bool idle = false;
        // The exchange from false to true claims a slot in one step. A slot that is still with the
        // panel is passed over, and if all are taken this snapshot is dropped.
        if (!copy.inUse.compare_exchange_strong(idle, true))
            continue;
        std::memcpy(&copy.record, &m_currentSnapshot, sizeof copy.record);
        SnapshotCopy* slot = &copy;
        // The message carries the address of the slot's record, so the slot has to outlive the
        // message. The callback holds the pool's shared pointer for that, even past the end of
        // this object, and frees the slot for the next snapshot.
        win32::postMessageUntilHandled(panelWindow(), WM_STOCK_SNAPSHOT, reinterpret_cast<WPARAM>(&copy.record), 0,
                                       [pool, slot] { slot->inUse.store(false); });
        return;
    }
    qCDebug(logMarket) << "the order panel has not handled the last snapshots; this one is not posted";
}

int MarketOperate::snapshotCopiesInUse() const
{
    int inUse = 0;
    for (const SnapshotCopy& copy : *m_spSnapshotCopies)
        inUse += copy.inUse.load() ? 1 : 0;
    return inUse;
}

void MarketOperate::getMonitorData()
{
    // Both locks are held over the fetch and the filling, the monitor lock first. Another place
    // that needs both must take them in the same order, or two threads can block each other.
    RecursiveLock monitorLock(m_mtxMonitor);
    RecursiveLock rowsLock(m_mtxRows);
    const int result = m_vMonitorRequest.empty()
                           ? -1
                           : TZ_DCMarketGetMaintianData(marketServerId(), TypeEtfMonitor, m_pMonitorAnswer,
                                                        m_nMonitorAnswers, 0,
                                                        reinterpret_cast<char*>(m_vMonitorRequest.data()),
                                                        static_cast<int>(m_vMonitorRequest.size()), TZ_ENUM_TICKDATA(0));
    if (result != 0 || !m_pMonitorAnswer || m_nMonitorAnswers <= 0) {
        // No answer empties the rows too, and newMarketMessage reads that as a reason to ask
        // again: state 3 then goes back to 2 and not on to 4. The request itself is kept for that.
        release(m_pMonitorAnswer);
        m_nMonitorAnswers = 0;
        m_vEtfRows.clear();
        return;
    }
    EtfListFigures::fillRows(m_vEtfRows, reinterpret_cast<const CTZDCM_struETFArbMonitorData*>(m_pMonitorAnswer),
                             m_nMonitorAnswers);
}

void MarketOperate::computeEtfRows()
{
    const ConfigManager* store = ConfigManager::instance();
    EtfListFigures::MarketFees fees[2];
    for (int market : {0, 1}) {
        // The fee table lists the Shenzhen rates first and the Shanghai rates twelve places later:
        // the ETF sell rate is index 5 for one and 12 + 5 = 17 for the other.
        const unsigned base = market == 0 ? 0 : 12;
        fees[market].etfSellRate = store->feeRate(base + 5);
        fees[market].componentBuyRate = store->feeRate(base + 0);
        fees[market].etfBuyRate = store->feeRate(base + 4);
        fees[market].componentSellRate = store->feeRate(base + 1);
        fees[market].componentSellRate2 = store->feeRate(base + 3);
    }
    // The row lock spans all the steps, so etfRows in another thread does not return rows with new
    // fees and old prices.
    RecursiveLock rowsLock(m_mtxRows);
    {
        RecursiveLock snapshotLock(m_mtxEtfSnapshots);
        // The pointers lead into the snapshot buffer and are valid only while snapshotLock is
        // held. With the map each row finds its snapshot without a walk over the whole buffer; for
        // a repeated code the first record counts.
        std::unordered_map<std::string, const CTZDCM_struStockMarketData*> snapshotOf;
        snapshotOf.reserve(static_cast<size_t>(std::max(0, m_nEtfSnapshots)));
        const auto* snapshots = reinterpret_cast<const CTZDCM_struStockMarketData*>(m_pEtfSnapshots);
        for (int i = 0; snapshots && i < m_nEtfSnapshots; ++i)
            snapshotOf.emplace(codeText(snapshots[i].code), &snapshots[i]);
        const std::string currentCode = codeText(m_currentSnapshot.code);
        // A row without a snapshot is given this zeroed one. Its prices, change and premium rate
        // become 0, where skipping the row would leave the figures of an earlier round in it.
        CTZDCM_struStockMarketData none;
        std::memset(&none, 0, sizeof none);
        for (ETFMonitor& row : m_vEtfRows) {
            EtfListFigures::computeFees(row, fees[0], fees[1]);
            const std::string code = codeText(row.code);
            const CTZDCM_struStockMarketData* snapshot = &none;
            if (!currentCode.empty() && currentCode == code) {
                // The order panel's stock has a record of its own, which is preferred to the one
                // in the list when both carry the code.
                snapshot = &m_currentSnapshot;
            } else {
                const auto found = snapshotOf.find(code);
                if (found != snapshotOf.end())
                    snapshot = found->second;
            }
            EtfListFigures::applySnapshot(row, *snapshot);
        }
    }
    // This pass comes last because applyEntry needs the last price set above and overrides the
    // profits from computeFees. A row without an entry keeps both as they are.
    RecursiveLock entriesLock(m_mtxEntries);
    for (ETFMonitor& row : m_vEtfRows) {
        const auto found = m_mapEtfEntries.find(codeText(row.code));
        if (found != m_mapEtfEntries.end())
            EtfListFigures::applyEntry(row, found->second);
    }
}

void MarketOperate::emitEtfLists()
{
    // Works on a copy, so the receivers of the signal run without the row lock held. With no rows
    // nothing is emitted and the GUI keeps the lists it has.
    std::vector<ETFMonitor> rows = etfRows();
    if (rows.empty())
        return;
    QList<ETFMonitor> shenzhen;
    QList<ETFMonitor> shanghai;
    EtfListFigures::splitLists(rows, shenzhen, shanghai);
    emit etfListDataUpdated(shenzhen, shanghai);
}

std::vector<ETFMonitor> MarketOperate::etfRows() const
{
    RecursiveLock lock(m_mtxRows);
    return m_vEtfRows;
}

int MarketOperate::etfSnapshotCount() const
{
    RecursiveLock lock(m_mtxEtfSnapshots);
    return m_nEtfSnapshots;
}

bool MarketOperate::onWorkerThread() const
{
    return QThread::currentThread() == thread();
}

void MarketOperate::handOver(std::function<void()> work)
{
    // On the worker thread the work runs at once and is finished on return. From another thread it
    // is merely queued, so the caller must not expect its effect yet, and whatever the work needs
    // has to be captured by value.
    if (onWorkerThread()) {
        work();
        return;
    }
    // the list under a lock of ours orders the work before its run on the worker thread; the
    // queued call only wakes the worker
    {
        std::lock_guard<std::mutex> lock(m_mtxHandedOver);
        m_vHandedOver.push_back(std::move(work));
    }
    QMetaObject::invokeMethod(this, "runHandedOver", Qt::QueuedConnection);
}

void MarketOperate::runHandedOver()
{
    // The list is swapped out, so the work runs without the lock and other threads can go on
    // adding. One wake-up may run the work of several calls; the later wake-ups then find the list
    // empty.
    std::vector<std::function<void()>> changes;
    {
        std::lock_guard<std::mutex> lock(m_mtxHandedOver);
        changes.swap(m_vHandedOver);
    }
    for (const auto& change : changes)
        change();
}

int MarketOperate::buildComponentCodes(const CTZMD_struETFRedemptionHead& head, const CTZMD_struETFRedemptionCodeList* list)
{
    // list must hold at least head.componentCount items, since the count comes from the head. The
    // result 0 covers a sent request, a change handed over and nothing to ask; only a failed send
    // gives -1.
    if (!list)
        return 0;
    if (!onWorkerThread()) {
        // the fetches read the list on the worker thread: another thread hands the change over
        std::vector<CTZMD_struETFRedemptionCodeList> copy(list, list + std::max(0, head.componentCount));
        handOver([this, head, copy] { buildComponentCodes(head, copy.data()); });
        return 0;
    }
    const auto table = stockCodes();
    std::vector<STTZ_SecurityCode> codes;
    {
        // findSnapshot and the tests read the list from other threads
        RecursiveLock lock(m_mtxComponentSnapshots);
        // New codes are added to those already watched, not put in their place; loadBasket clears
        // the list when another ETF is shown. The request goes out from a copy, so the lock is not
        // held while the library is called.
        addComponentCodes(head, list, *table);
        codes = m_vComponentCodes;
    }
    // a list of Hong Kong stocks alone asks the stock server for nothing
    if (codes.empty())
        return 0;
    return sendMarketRequest(TypeSnapshot, static_cast<int>(codes.size()), CodeRecordSize,
                             reinterpret_cast<char*>(codes.data()));
}

void MarketOperate::addComponentCodes(const CTZMD_struETFRedemptionHead& head, const CTZMD_struETFRedemptionCodeList* list,
                                      const CodeTable& table)
{
    for (int i = 0; i < head.componentCount; ++i) {
        const std::string code = codeText(list[i].code);
        const auto found = table.byCode.find(code);
        // a Hong Kong constituent is asked of the Hong Kong server alone (getHKSnapshot)
        if (found == table.byCode.end() && findHKCode(code.c_str(), nullptr))
            continue;
        // A code that neither table knows is still requested, as market 0. A code in both tables
        // is treated as one of the stock server, because the Hong Kong test applies only to codes
        // missing from the stock table.
        STTZ_SecurityCode record = codeRecord(code.c_str(), 0);
        if (found != table.byCode.end())
            record.market = found->second.market;
        // A code can repeat within a basket or be left from an earlier load of the same ETF. It is
        // compared by its text and kept once, so the request does not grow with each reload.
        const bool known = std::any_of(m_vComponentCodes.begin(), m_vComponentCodes.end(),
                                       [&](const STTZ_SecurityCode& held) { return codeText(held.code) == code; });
        if (!known)
            m_vComponentCodes.push_back(record);
    }
}

std::vector<STTZ_SecurityCode> MarketOperate::componentCodeList() const
{
    RecursiveLock lock(m_mtxComponentSnapshots);
    return m_vComponentCodes;
}

bool MarketOperate::setCurrentStock(const char* code)
{
    STTZ_SecurityCode entry;
    // The lookup runs in the calling thread, so the caller learns at once whether the code is
    // known, even when the change itself is handed over to the worker.
    const bool found = findStockCode(code, &entry);
    if (!onWorkerThread()) {
        // the snapshot fetch reads the current stock on the worker thread
        const std::string text = code ? codeText(code) : std::string();
        handOver([this, text] { setCurrentStock(text.c_str()); });
        return found;
    }
    // An unknown or null code leaves no current stock. The next getStockMarketData then fetches
    // nothing for it and clears the snapshot too.
    std::memset(&m_currentStock, 0, sizeof m_currentStock);
    if (!found)
        return false;
    m_currentStock = entry;
    sendMarketRequest(TypeSnapshot, 1, CodeRecordSize, reinterpret_cast<char*>(&m_currentStock));
    return true;
}

void MarketOperate::watchBasketEtf(const char* code)
{
    STTZ_SecurityCode entry{};
    const bool found = findStockCode(code, &entry);
    RecursiveLock lock(m_mtxComponentSnapshots);
    // The order of the test matters: a null code is not found, so codeText is not reached with it.
    // For the ETF already watched the snapshot stays, and the basket keeps its figures until the
    // next fetch.
    if (!found || codeText(m_basketEtfSnapshot.code) != codeText(code))
        std::memset(&m_basketEtfSnapshot, 0, sizeof m_basketEtfSnapshot);
    if (!found) {
        std::memset(&m_basketEtf, 0, sizeof m_basketEtf);
        return;
    }
    m_basketEtf = entry;
    // the current stock's snapshot is the ETF's until the order panel takes another code
    if (codeText(m_currentSnapshot.code) == codeText(code))
        std::memcpy(&m_basketEtfSnapshot, &m_currentSnapshot, sizeof m_basketEtfSnapshot);
}

void MarketOperate::loadBasket(QByteArray etfCode, bool fromImport)
{
    // The code is expected as the whole 24-byte field, padding included; anything else is ignored.
    // The text without padding is cut from it below for the lookups.
    if (etfCode.size() != 24)
        return;
    EtfFullInfo info;
    const QByteArray code = etfCode.left(static_cast<int>(strnlen(etfCode.constData(), 24)));
    if (!fromImport)
        getEtfInfo(code.constData(), &info.head, info.components);
    else if (!importedBasket(code, info))
        return;
    // The basket is stored before the check for constituents, so an ETF without any also replaces
    // the one shown, and computeBasket then empties the rows. A failed import has returned before
    // this point and leaves the old basket.
    if (m_pUiDataManager)
        m_pUiDataManager->setCurrentEtfInfo(info, fromImport);
    if (info.components.empty()) {
        askUser(QStringLiteral("未获取到ETF信息！"), QMessageBox::Ok);
        return;
    }
    {
        // a new basket subscribes its Hong Kong stocks again
        std::lock_guard<std::mutex> lock(m_mtxHk);
        m_setHkSubscribed.clear();
        m_setHkWithoutData.clear();
    }
    // another ETF: the constituents of the one no longer shown are no longer fetched
    if (codeText(info.head.code) != m_sComponentsEtf) {
        // Loading the same ETF again keeps the watched codes and their snapshots. The ETF's code
        // is remembered together with the clearing, so the list and the code it belongs to do not
        // drift apart.
        RecursiveLock lock(m_mtxComponentSnapshots);
        m_vComponentCodes.clear();
        m_sComponentsEtf = codeText(info.head.code);
    }
    setCurrentStock(info.head.code);
    watchBasketEtf(info.head.code);
    if (!fromImport) {
        buildComponentCodes(info.head, info.components.data());
        return;
    }
    // an imported basket watches the ETF's whole list, as the list itself would
    EtfFullInfo whole;
    getEtfInfo(code.constData(), &whole.head, whole.components);
    buildComponentCodes(whole.head, whole.components.data());
}

int MarketOperate::askUser(const QString& text, int buttons)
{
    // Without a trade worker there is nobody to ask, and the answer is Cancel. A question such as
    // the one before an import is then taken as declined.
    if (!m_pTradeOperate)
        return QMessageBox::Cancel;
    return m_pTradeOperate->messageBox(text, QMessageBox::StandardButtons(buttons));
}

void MarketOperate::updateImportBasket(QList<QString> filePaths)
{
    // The documents are read before anything else is decided, and the checks that follow change
    // nothing. Up to the user's OK the basket shown and the last imported list stay as they were.
    BasketImport::Documents documents = BasketImport::readFiles(filePaths);
    if (!m_pUiDataManager)
        return;
    const QByteArray etfCode = m_pUiDataManager->currentEtfCode();
    if (etfCode.size() != 24 || etfCode.at(0) == '\0')
        return;
    // documents that give no constituent never replace the basket shown
    if (documents.entries.empty()) {
        const QString notes = documents.notes();
        askUser(QStringLiteral("导入失败，文件中没有可导入的成分股！") + (notes.isEmpty() ? QString() : QLatin1Char('\n') + notes),
                QMessageBox::Ok);
        return;
    }
    const QByteArray code = etfCode.left(static_cast<int>(strnlen(etfCode.constData(), 24)));
    // the question has a Cancel: a user who chose the wrong documents can still decline
    const QString question = QStringLiteral("是否替换【%1  %2】成分股").arg(win32::fromGbk(code), stockName(code.constData()));
    if (askUser(question, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // The list and its notes are set before loadBasket, which takes no import data as an argument:
    // it gets them through importedBasket from these members.
    m_vImportList = std::move(documents.entries);
    m_importNotes = documents.notes();
    loadBasket(etfCode, true);
    if (m_pTradeOperate)
        m_pTradeOperate->clearSellHistory();
    // the rows show the imported quantities at once, and again once the snapshots came
    computeBasket();
    if (timersEnabled.load())
        m_pBasketTimer->start();
}

bool MarketOperate::importedBasket(const QByteArray& etfCode, EtfFullInfo& info)
{
    if (m_vImportList.empty())
        return false;
    // The match is made in a local object and moved to info only at the end. Each way out before
    // that gives false with info untouched, and loadBasket then stops.
    EtfFullInfo matched;
    std::vector<QByteArray> notFound;
    matchImport(etfCode, matched, notFound);
    if (matched.components.empty()) {
        askUser(QStringLiteral("导入成导入失败，未找到该ETF成分股！") +
                    (m_importNotes.isEmpty() ? QString() : QLatin1Char('\n') + m_importNotes),
                QMessageBox::Ok);
        return false;
    }
    if (!resolveDuplicates(matched))
        return false;
    askUser(BasketImport::resultMessage(notFound, m_importNotes), QMessageBox::Ok);
    info = std::move(matched);
    return true;
}

void MarketOperate::matchImport(const QByteArray& etfCode, EtfFullInfo& result, std::vector<QByteArray>& notFound)
{
    // The ETF's own list is read again, so the imported codes are compared with its current
    // constituents; those without a match go to notFound for the message.
    EtfFullInfo etf;
    getEtfInfo(etfCode.constData(), &etf.head, etf.components);
    result = BasketImport::match(m_vImportList, etf, &notFound);
}

bool MarketOperate::resolveDuplicates(EtfFullInfo& info)
{
    if (info.components.empty())
        return false;
    BasketImport::Duplicates sorted = BasketImport::sortOutDuplicates(info.components);
    if (!sorted.repeatedCodes.empty()) {
        std::vector<QByteArray> codes;
        for (const std::string& code : sorted.repeatedCodes)
            codes.emplace_back(code.data(), int(code.size()));
        askUser(BasketImport::codesMessage(codes, QStringLiteral("\n重复代码仅保留一个")), QMessageBox::Ok);
    }
    if (sorted.tooManyQuantities()) {
        askUser(QStringLiteral("导入篮子成分股重复太多，请重新检查后再导入！"), QMessageBox::Ok);
        return false;
    }
    // The head's count is rewritten with the list, because other code walks the constituents by
    // that count: 52 lines with 2 removed must leave a count of 50, or such a walk would run past
    // the end.
    info.components = std::move(sorted.components);
    info.head.componentCount = static_cast<std::int32_t>(info.components.size());
    return true;
}


// ---- the cycle ----

void MarketOperate::setCycleState(int state)
{
    // State and time are set together, since the timeouts in cycleTick measure from m_nStateSince.
    // A state stored without the time could expire at once.
    m_nCycleState.store(state);
    m_nStateSince = win32::tickCount64();
}

void MarketOperate::startOperate()
{
    // The first attempt is made before the timer starts. If it fails, cycleTick repeats it, so the
    // start does not depend on the server being there.
    initMarket();
    applySideSettings();
    m_nLastEmission = win32::tickCount64();
    if (timersEnabled.load())
        m_pStateTimer->start();
}

void MarketOperate::cycleTick()
{
    const std::uint64_t now = win32::tickCount64();
    qCDebug(logMarket) << "[Timeout] State" << m_nCycleState.load();
    // the market data is asked for again every 400 ms until the code tables came
    if (!m_bMarketReady && now - m_nLastInitAttempt >= InitRetryMs)
        initMarket();
    // State 0 asks for list and snapshots, 1 waits for the snapshots, 2 asks for the monitor
    // figures, 3 waits for them and 4 publishes. Ticks lead from 0 to 1, from 2 to 3 and from 4
    // back to 0; answers in newMarketMessage lead from 1 to 2 and from 3 to 4.
    switch (m_nCycleState.load()) {
    case 0:
        if (marketServerId() > 0) {
            const bool sent = reloadEtfList();
            buildEtfEntries();
            // nothing asked (no usable server, no ETF list yet): ask again at the next tick
            if (sent)
                setCycleState(1);
        }
        break;
    case 1:
        // A lost answer sends the cycle back to the state that makes the request, here from 1 to 0
        // and below from 3 to 2. Without it the cycle would wait for good.
        if (now - m_nStateSince >= AnswerTimeoutMs)
            setCycleState(0);
        break;
    case 2:
        if (requestMonitor())
            setCycleState(3);
        break;
    case 3:
        if (now - m_nStateSince >= AnswerTimeoutMs)
            setCycleState(2);
        break;
    case 4:
        // Answers can come faster than the GUI should be refreshed, so the cycle rests here until
        // more than one interval has passed since the last emission.
        if (now - m_nLastEmission > static_cast<std::uint64_t>(CycleIntervalMs)) {
            m_nLastEmission = now;
            emitEtfLists();
            computeBasket();
            setCycleState(0);
        }
        break;
    default:
        setCycleState(0);
        break;
    }
}

void MarketOperate::newMarketMessage(QByteArray msg)
{
    AnswerHead head;
    if (!DataManager::readAnswer(msg, head))
        return;
    ++m_nMarketMessages;
    qCDebug(logMarket) << "[Win Msg] State" << m_nCycleState.load() << " Type" << head.id
                       << QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    // An answer that reports an error changes no state. If the cycle was waiting for it, the
    // timeout in cycleTick repeats the request.
    if (head.result != 0)
        return;
    switch (head.id) {
    case TypeEtfListChanged:
        reloadEtfList();
        // the ETFs' constituents may have changed under the same heads
        m_spEntriesList = nullptr;
        buildEtfEntries();
        break;
    case TypeHkSnapshot: {
        // Hong Kong data came: the codes that had none are fetched again
        std::lock_guard<std::mutex> lock(m_mtxHk);
        m_setHkWithoutData.clear();
        break;
    }
    case TypeSnapshot:
        // The request for the ETF list, the one for the current stock and the one for the
        // constituents all come back under this type, so each answer refreshes all three. The
        // state moves only if the cycle was waiting, since a snapshot answer may belong to a
        // basket just loaded.
        getEtfListMarketData();
        getStockMarketData();
        getEtfMarketData();
        if (m_nCycleState.load() == 1)
            setCycleState(etfSnapshotCount() > 0 ? 2 : 0);
        break;
    case TypeEtfMonitor:
        getMonitorData();
        // the fees and profits always go with the book values they were computed from, also
        // when a monitor answer comes outside the cycle's wait for it
        if (!etfRows().empty())
            computeEtfRows();
        if (m_nCycleState.load() == 3)
            setCycleState(etfRows().empty() ? 2 : 4);
        break;
    default:
        break;
    }
}

bool MarketOperate::waitOnClock(std::uint64_t ms, const std::function<bool()>& done)
{
    // The wait is measured on the tick count, while the steady clock sets a limit of ten seconds
    // in case the tick count does not advance as expected. done is asked at most every 10 ms and
    // once more at the end, so a condition met in the last moment still counts.
    const std::uint64_t start = win32::tickCount64();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto nextAsk = std::chrono::steady_clock::now();
    while (win32::tickCount64() - start < ms && std::chrono::steady_clock::now() < giveUp) {
        if (done && std::chrono::steady_clock::now() >= nextAsk) {
            if (done())
                return true;
            nextAsk = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done && done();
}

void MarketOperate::manualGetEtfListData()
{
    if (marketServerId() <= 0)
        return;
    // Goes through a whole round without the state machine. The waits put this thread to sleep, so
    // its event loop handles no answer meanwhile; the data is therefore fetched directly after
    // each wait. The order has to stay: entries and snapshots first, then the monitor rows, then
    // the figures computed from both.
    reloadEtfList();
    buildEtfEntries();
    waitOnClock(300);
    getEtfListMarketData();
    getStockMarketData();
    getEtfMarketData();
    requestMonitor();
    waitOnClock(200);
    getMonitorData();
    computeEtfRows();
    emitEtfLists();
}

void MarketOperate::manualGetBasketData()
{
    if (marketServerId() <= 0 || !m_pUiDataManager)
        return;
    const QByteArray code = m_pUiDataManager->currentEtfCode();
    if (code.isEmpty() || code.at(0) == '\0')
        return;
    // loadBasket sends the requests, the wait gives the server time to answer, and the fetch then
    // reads what has come. Computed without the wait, a new basket would find few of its prices.
    loadBasket(code, false);
    waitOnClock(200);
    getEtfMarketData();
    computeBasket();
}

// ---- the basket figures ----

bool MarketOperate::getHKSnapshot(const char* code, CTZDCM_struHKStockMarketData* out)
{
    if (!code)
        return false;
    STTZ_SecurityCode entry;
    if (!findHKCode(code, &entry))
        return false;
    // Held until the record is copied, because each GetMarketSnapShot works on the same shared
    // buffer and count. It also guards the two sets below.
    std::lock_guard<std::mutex> lock(m_mtxHk);
    // the library answers every subscription with a message to the window: a code is
    // subscribed once per basket, and its held record is read afterwards
    if (m_setHkSubscribed.insert(codeText(code)).second)
        ReqMarketSnapShot(m_hReplyWnd, code, entry.market, 0);
    // A code that brought nothing is not asked again for each row of each computation. The mark is
    // lifted when Hong Kong data is announced or a basket is loaded.
    if (m_setHkWithoutData.count(codeText(code)))
        return false;
    if (GetMarketSnapShot(code, entry.market) <= 0 || !m_pSnapShot || m_nSnapShotCount <= 0) {
        m_setHkWithoutData.insert(codeText(code));
        return false;
    }
    const auto* records = snapshots();
    for (int i = 0; i < m_nSnapShotCount; ++i) {
        if (codeText(records[i].code, sizeof records[i].code) == codeText(code)) {
            if (out)
                std::memcpy(out, &records[i], sizeof *out);
            return true;
        }
    }
    return false;
}

bool MarketOperate::isFundCode(const char* code, int market) const
{
    // Only Shanghai codes can qualify; a Shenzhen fund gives false here whatever its kind.
    if (!code || !*code || market != 1)
        return false;
    STTZ_SecurityCode entry;
    return findStockCode(code, &entry) && ((entry.kind >> 4) & 0xF) == 3;
}

bool MarketOperate::hasOtherMarketComponent(const EtfFullInfo& info, bool* has159900) const
{
    // The walk ends at the first Shanghai stock, so has159900 covers just the lines before it. It
    // speaks for the whole list only when the result is false. An ETF that is not of Shenzhen
    // gives false for both.
    if (has159900)
        *has159900 = false;
    if (info.head.market != 0)
        return false;
    const auto table = stockCodes();
    for (const auto& item : info.components) {
        const std::string code = codeText(item.code);
        if (code == "159900" && has159900)
            *has159900 = true;
        const auto found = table->byCode.find(code);
        if (found != table->byCode.end() && found->second.market == 1)
            return true;
    }
    return false;
}

bool MarketOperate::hasUnknownComponent(const EtfFullInfo& info) const
{
    // Concerns Shanghai ETFs alone. A constituent counts if the stock table lacks it, and equally
    // if the table has it as a Shenzhen stock.
    if (info.head.market != 1)
        return false;
    const auto table = stockCodes();
    return std::any_of(info.components.begin(), info.components.end(), [&](const CTZMD_struETFRedemptionCodeList& item) {
        const auto found = table->byCode.find(codeText(item.code));
        return found == table->byCode.end() || found->second.market == 0;
    });
}

void MarketOperate::classifyComponents(const std::vector<CTZMD_struETFRedemptionCodeList>& components,
                                       int* hasMissing, int* hasBothMarkets) const
{
    const auto table = stockCodes();
    // The outputs are set to 1 but not reset, so the caller has to start them at 0 and may collect
    // over several lists. Stocks of a market other than 0 and 1 enter none of the counts.
    int missing = 0, shenzhen = 0, shanghai = 0;
    for (const auto& item : components) {
        const auto found = table->byCode.find(codeText(item.code));
        if (found == table->byCode.end())
            ++missing;
        else if (found->second.market == 0)
            ++shenzhen;
        else if (found->second.market == 1)
            ++shanghai;
    }
    if (missing > 0 && hasMissing)
        *hasMissing = 1;
    if (shenzhen > 0 && shanghai > 0 && hasBothMarkets)
        *hasBothMarkets = 1;
}

BasketFigures::ComponentMarket MarketOperate::lookupComponent(const char* code)
{
    // Meant for single lookups: it fills in market data and leaves holdings, sales and the
    // untraded mark at their defaults. The fund test needs the market from the snapshot, so
    // without a snapshot isFund is false.
    BasketFigures::ComponentMarket c;
    c.hasHkSnapshot = getHKSnapshot(code, &c.hkSnapshot);
    c.hasSnapshot = findSnapshot(code, &c.snapshot);
    c.isFund = c.hasSnapshot && isFundCode(code, c.snapshot.market);
    return c;
}

MarketOperate::SnapshotIndex MarketOperate::snapshotIndex() const
{
    SnapshotIndex index;
    // emplace does not replace, so the order of insertion is the order of preference: the basket's
    // ETF, the current stock, then the constituents, as in findSnapshot. The records are copied,
    // and the computation can use them after the lock is gone.
    RecursiveLock lock(m_mtxComponentSnapshots);
    if (m_basketEtfSnapshot.code[0] != '\0')
        index.emplace(codeText(m_basketEtfSnapshot.code), m_basketEtfSnapshot);
    if (m_currentSnapshot.code[0] != '\0')
        index.emplace(codeText(m_currentSnapshot.code), m_currentSnapshot);
    for (int i = 0; m_pComponentSnapshots && i < m_nComponentSnapshots; ++i) {
        const auto* record = reinterpret_cast<const CTZDCM_struStockMarketData*>(m_pComponentSnapshots) + i;
        index.emplace(codeText(record->code), *record);   // the first record of a code wins
    }
    return index;
}

BasketFigures::ComponentMarket MarketOperate::componentMarket(const char* code, const SnapshotIndex& snapshots,
                                                              const std::map<std::string, std::vector<int>>& sells)
{
    BasketFigures::ComponentMarket c;
    const std::string text = codeText(code);
    // The Hong Kong record is looked up for each constituent, and a code missing from the Hong
    // Kong table returns at once. The other snapshot comes from the index, so all rows of one run
    // share the same state of the market.
    c.hasHkSnapshot = getHKSnapshot(code, &c.hkSnapshot);
    const auto snapshot = snapshots.find(text);
    c.hasSnapshot = snapshot != snapshots.end();
    if (c.hasSnapshot)
        c.snapshot = snapshot->second;
    c.isFund = c.hasSnapshot && isFundCode(code, c.snapshot.market);
    if (m_pUiDataManager) {
        // the pane marks a code by its text or by its whole 24-byte field
        char field[24] = {};
        std::strncpy(field, code, 23);
        c.untraded = m_pUiDataManager->isUntradedCode(QByteArray(text.data(), int(text.size())))
            || m_pUiDataManager->isUntradedCode(QByteArray(field, 24));
    }
    CTZStockAnsFun0302 holding;
    // The trade functions are optional. Without them, or without a holding, the quantities keep
    // the defaults of ComponentMarket.
    if (m_tradeSource.findHolding && m_tradeSource.findHolding(code, &holding)) {
        c.holdQty = holding.shareBalance;
        c.usableQty = holding.sellable;
        c.redeemableQty = holding.redeemable;
    }
    const auto found = sells.find(text);
    if (found != sells.end())
        c.earlierSells = found->second;
    return c;
}

void MarketOperate::fillMarketInputs(BasketFigures::BasketInputs& in)
{
    in.hasEtfSnapshot = findSnapshot(in.info.head.code, &in.etfSnapshot);
    // The rate goes by the market of the ETF, not by that of the constituent. An ETF of a third
    // market gets 0.
    in.exchangeRate = in.info.head.market == 0 ? m_rateShenzhen.rate.load()
                    : in.info.head.market == 1 ? m_rateShanghai.rate.load() : 0.0;
}

std::int64_t MarketOperate::priceAt(const char* code, int kind, int ticks, int side, std::int64_t qty)
{
    return BasketFigures::priceAt(lookupComponent(code), kind, ticks, side, qty);
}

std::int64_t MarketOperate::levelPrice(const char* code, int kind, int side, int decimals)
{
    return BasketFigures::levelPrice(lookupComponent(code), kind, side, decimals);
}

double MarketOperate::amountAt(const char* code, int kind, int ticks, int side, std::int64_t qty)
{
    // Returns before the lookup, as a null code must not get as far as the snapshot index or the
    // tables.
    if (!code || !*code)
        return 0;
    return BasketFigures::amountAt(lookupComponent(code), kind, ticks, side, qty);
}

BasketFigures::BasketInputs MarketOperate::estimateInputs(const EtfFullInfo& info)
{
    // Each constituent gets one entry, in the order of info.components, also when nothing was
    // found for it. Units, side settings and the user's untraded marks are not set here, so an
    // estimate does not depend on the pane.
    BasketFigures::BasketInputs in;
    in.info = info;
    fillMarketInputs(in);
    in.components.reserve(info.components.size());
    for (const auto& item : info.components)
        in.components.push_back(lookupComponent(item.code));
    return in;
}

void MarketOperate::calculateArbitrage(int units, const EtfFullInfo& info, const double etfPrices[2], FeeRateSet sz,
                                       FeeRateSet sh, double* premiumProfit, double* discountProfit, bool shAlt,
                                       bool szAlt, double* premiumCost, double* discountCost, double* details)
{
    // The market data is gathered anew for each call, while the fees come from the caller and not
    // from the settings. The output pointers are passed on as they are.
    BasketFigures::BasketInputs in = estimateInputs(info);
    in.shenzhenFees = sz;
    in.shanghaiFees = sh;
    BasketFigures::calculateArbitrage(units, in, etfPrices, shAlt, szAlt, premiumProfit, discountProfit, premiumCost,
                                      discountCost, details);
}

BasketFigures::MissingPrices MarketOperate::missingPrices(const EtfFullInfo& info)
{
    return BasketFigures::missingPrices(estimateInputs(info));
}

std::vector<std::string> MarketOperate::basketMissingPrices() const
{
    std::lock_guard<std::mutex> lock(m_mtxMissing);
    return m_vMissingPrices;
}

double MarketOperate::hkExchangeRate(int market) const
{
    // Market 8 selects the Shenzhen rate; any other value gives the Shanghai one, so a caller has
    // to pass 8 explicitly.
    return market == 8 ? m_rateShenzhen.rate.load() : m_rateShanghai.rate.load();
}

void MarketOperate::stockHKrateQuery(CTZStockAnsFun0805* AnsFun0805, int stockAnsFun0805)
{
    if (!AnsFun0805 || stockAnsFun0805 <= 0)
        return;
    for (int i = 0; i < stockAnsFun0805; ++i) {
        const CTZStockAnsFun0805& record = AnsFun0805[i];
        // Exchange 14 fills the Shenzhen slot and 13 the Shanghai one; other records are skipped.
        // The slots are atomic because the rates are read while baskets are computed, without a
        // lock.
        RateSlot* slot = record.exchange == 14 ? &m_rateShenzhen : record.exchange == 13 ? &m_rateShanghai : nullptr;
        if (!slot)
            continue;
        slot->market.store(record.exchange);
        slot->rate.store(record.rate);
        slot->date.store(record.date);
    }
}

void MarketOperate::applySideSettings()
{
    // The side settings are derived from the basket set, so this has to run again after each
    // change of that set. computeBasket reads the derived ones only.
    if (m_pUiDataManager)
        m_pUiDataManager->setStockTradeSets(BasketFigures::sideSettings(m_pUiDataManager->basketSet()));
}

void MarketOperate::computeBasket()
{
    if (!m_pUiDataManager || m_pUiDataManager->currentEtfCode().size() != 24)
        return;
    BasketFigures::BasketInputs in;
    in.info = m_pUiDataManager->currentEtfInfo();
    if (in.info.components.empty()) {
        {
            // The list of missing prices belongs to the basket shown, so it is emptied with it.
            // The empty rows are emitted to clear the pane, which would otherwise keep the former
            // basket.
            std::lock_guard<std::mutex> lock(m_mtxMissing);
            m_vMissingPrices.clear();
        }
        emit basketDataUpdated({});
        return;
    }
    in.units = m_pUiDataManager->basketSet().units;
    in.sides = m_pUiDataManager->stockTradeSets();
    ConfigManager& config = *ConfigManager::instance();
    in.priceEnhance = config.functionSwitch(13);
    in.validPrice = OemSetManager::instance()->validPrice() != 0;
    // the rows read the cross-market switch as the previous fund run took it
    in.crossMarketSwitch = m_bCrossMarket.load();
    in.otherMarket = hasOtherMarketComponent(in.info, nullptr);
    in.unknownComponent = hasUnknownComponent(in.info);
    in.crossMarketBasket = isCrossMarketBasket(in.info);
    // The comparison reads the ETF's list from the library, and the order of the test spares that
    // for a basket that was not imported. An import with the same shares as the list counts as
    // whole.
    in.partialBasket = m_pUiDataManager->basketImported() && !isWholeList(in.info);
    in.shenzhenFees = m_pUiDataManager->feeRates(0);
    in.shanghaiFees = m_pUiDataManager->feeRates(1);
    fillMarketInputs(in);
    // Own settings, earlier sales and snapshots are taken once before the loop. A change during
    // the run then cannot give two rows of the same basket different premises.
    const auto ownSets = m_pUiDataManager->codeTradeSets();
    const auto sells = m_tradeSource.sellHistory ? m_tradeSource.sellHistory() : std::map<std::string, std::vector<int>>{};
    const SnapshotIndex snapshots = snapshotIndex();
    in.components.reserve(in.info.components.size());
    for (const auto& item : in.info.components) {
        BasketFigures::ComponentMarket c = componentMarket(item.code, snapshots, sells);
        const auto own = ownSets.find(codeText(item.code));
        if (own != ownSets.end()) {
            c.hasOwnSet = true;
            c.ownSet = own->second;
        }
        // Entries are added for every constituent, with or without data, so position i here always
        // belongs to position i of in.info.components.
        in.components.push_back(std::move(c));
    }

    QList<BasketListInfo> rows;
    BasketFigures::BalanceValues balance;
    BasketFigures::computeRows(in, rows, balance);
    emit basketDataUpdated(rows);
    emit balanceInfoUpdated(balance.suspended, balance.limitUp, balance.limitDown);

    // the fund figures take the switch afresh; the next rows read this copy
    m_bCrossMarket.store(config.functionSwitch(14));
    in.crossMarketSwitch = m_bCrossMarket.load();
    BasketFigures::FundFigures fund;
    const bool computed = BasketFigures::computeFund(in, fund);
    {
        // The codes are stored even if the fund could not be computed, for basketMissingPrices
        // then tells which constituents lack a price. The benefit figures are emitted only on
        // success, so the GUI keeps the last ones.
        std::lock_guard<std::mutex> lock(m_mtxMissing);
        m_vMissingPrices = fund.missing.codes;
    }
    if (computed)
        emit benefitInfoUpdated(fund.benefitInfo);
}

bool MarketOperate::isWholeList(const EtfFullInfo& basket) const
{
    // shares per code, as a code may come with several quantities
    const auto sharesOf = [](const EtfFullInfo& info) {
        // Adding up makes the order and the splitting of lines irrelevant: an import with 300 and
        // 200 shares of one code equals a list with 500 of it. If the list cannot be read, the
        // basket counts as not whole.
        std::map<std::string, std::int64_t> shares;
        for (const auto& item : info.components)
            shares[codeText(item.code)] += item.quantity;
        return shares;
    };
    EtfFullInfo whole;
    if (!getEtfInfo(basket.head.code, &whole.head, whole.components))
        return false;
    return sharesOf(whole) == sharesOf(basket);
}

void MarketOperate::updateBasketDataCode(QByteArray etfCode)
{
    if (!m_pUiDataManager)
        return;
    // The new code is set before the basket is loaded, and the marks and settings made for single
    // constituents are dropped, also when the same ETF is chosen again.
    if (etfCode != m_pUiDataManager->currentEtfCode())
        m_pUiDataManager->setCurrentEtfCode(etfCode);
    m_pUiDataManager->clearUntradedCodes();
    m_pUiDataManager->clearUntradedCodeStrings();
    m_pUiDataManager->clearCodeTradeSets();
    loadBasket(etfCode, false);
    // The rows appear at once with the prices at hand; the timer computes them again 300 ms later,
    // when the answers to the requests of loadBasket may have come.
    computeBasket();
    if (timersEnabled.load())
        m_pBasketTimer->start();
}

void MarketOperate::updateBasketDataSet(UiBasketSet sets, bool isRefresh)
{
    if (!m_pUiDataManager)
        return;
    // The set is stored first because applySideSettings derives the sides from the stored one. The
    // fetch then reads the snapshots again, so the new settings are applied to current prices.
    m_pUiDataManager->setBasketSet(sets, isRefresh);
    applySideSettings();
    if (m_pUiDataManager->currentEtfCode().size() == 24) {
        getEtfMarketData();
        computeBasket();
    }
}

void MarketOperate::updateBasketUntradeItem(QByteArray code, bool checked)
{
    if (!m_pUiDataManager)
        return;
    // A mark is kept in two forms, the bytes as they came and the text up to the NUL, and both
    // have to be changed together. An empty code is not added, but it may be removed.
    const std::string text = codeText(code.constData(), size_t(code.size()));
    if (checked && !code.isEmpty()) {
        m_pUiDataManager->addUntradedCode(code);
        m_pUiDataManager->addUntradedCodeString(text);
    } else if (!checked) {
        m_pUiDataManager->removeUntradedCode(code);
        m_pUiDataManager->removeUntradedCodeString(text);
    }
    computeBasket();
}

void MarketOperate::updateBasketUntradeAll(QByteArrayList code, bool checked)
{
    if (!m_pUiDataManager)
        return;
    if (checked) {
        // Checking all replaces the whole set with the codes given, so earlier single marks
        // outside the list are lost. Unchecking clears everything and does not look at the codes.
        std::vector<std::string> texts;
        for (const QByteArray& one : code)
            texts.push_back(codeText(one.constData(), size_t(one.size())));
        m_pUiDataManager->setUntradedCodes(code);
        m_pUiDataManager->setUntradedCodeStrings(texts);
    } else {
        m_pUiDataManager->clearUntradedCodes();
        m_pUiDataManager->clearUntradedCodeStrings();
    }
    computeBasket();
}
