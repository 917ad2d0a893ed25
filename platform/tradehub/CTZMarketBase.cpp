/*
 * Holds one market's data blocks (codes, snapshots, ticks, basic information, new issues) and
 * fetches them from the market-data library. The work has two steps: a Req method sends a request
 * whose answer is announced to a window by WM_MARKET_ANSWER, and a Get method then takes what the
 * library holds into the object through load. Both steps first settle which server to use in
 * currentMarketServerId. The blocks belong to the object until the next load or the destructor
 * hands them back to the library, so pointers into them must not be kept across a load.
 */
#include "platform/tradehub/CTZMarketBase.h"

#include "include/WindowMessageIds.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "quotefeed/TZDCMarketApi.h"
#include <cstring>

namespace {

// The record is zeroed first because strncpy adds no null when it fills its limit; a longer code
// is cut and still ends in one. A null code gives an empty code.
STTZ_SecurityCode codeRecord(const char* code, int market)
{
    STTZ_SecurityCode record;
    std::memset(&record, 0, sizeof record);
    if (code)
        std::strncpy(record.code, code, sizeof record.code - 1);
    record.market = market;
    return record;
}

template <typename T>
void release(T*& block)
{
    // The library takes an untyped pointer, so a copy is passed and the typed one is cleared here;
    // otherwise it would still point at the released block.
    void* raw = block;
    TZ_MarketReleaseData(raw, true);
    block = nullptr;
}

} // namespace

CTZMarketBase::CTZMarketBase(TZDCMARKET_TYPE marketType, int codeListType, int snapshotType, int snapshotSize)
    : m_nSnapShotSize(snapshotSize)
    , m_marketType(marketType)
    , m_codeListType(codeListType)
    , m_snapshotType(snapshotType)
{
}

CTZMarketBase::~CTZMarketBase()
{
    release(m_pCodeTable);
    release(m_pSnapShot);
    release(m_pIndexSnapShot);
    release(m_pStockBasicInfo);
    release(m_pPOFNewTable);
    release(m_pTickTranData);
    // This array is made with new[] in GetMarketAccountInfo, so it does not go back through the
    // library.
    delete[] m_pMarketAccountInfo;
    // m_pReqList is the callers'.
}

// Picks this market's server from the library's list: the first match is held provisionally and a
// linked one replaces it. With server 3 down and server 5 linked, id goes from 3 to 5 and the
// result is 1; with both down it stays 3 and the result is 0. With no match the id held before is
// kept.
int CTZMarketBase::GetMarketAccountInfo()
{
    CTZDCMarketServerAccountInfo* infos = nullptr;
    int count = 0;
    int id = -1;
    bool linked = false;
    if (TZ_DCMarketGetServerAccoutInfo(infos, count, 0) == 0 && infos) {
        // a server that lost its link may still be listed beside the one that took over
        for (int i = 0; i < count && !linked; ++i) {
            if (infos[i].marketType != m_marketType)
                continue;
            linked = CTZ_MarketManager::CheckMarketServerLinkStatus(infos[i].serverId) != 0;
            if (id < 0 || linked)
                id = infos[i].serverId;
        }
    }
    delete[] infos;
    if (id < 0)
        return 0;
    m_nMarketServerId = id;
    if (!m_pMarketAccountInfo)
        m_pMarketAccountInfo = new CTZDCMarketServerAccountInfo[1];
    m_pMarketAccountInfo[0].serverId = id;
    m_pMarketAccountInfo[0].marketType = m_marketType;
    m_nMarketAccountInfoCount = 1;
    return linked ? 1 : 0;
}

// A held server is used as long as it is linked; only then is the list searched again.
int CTZMarketBase::currentMarketServerId()
{
    if (m_nMarketServerId >= 0 && CTZ_MarketManager::CheckMarketServerLinkStatus(m_nMarketServerId))
        return m_nMarketServerId;
    GetMarketAccountInfo();
    // a held server that is gone (and no other of the market) is no server to ask
    int state = -1;
    // Only the call's success counts here, not the state it reports: a server the library knows
    // but that has no link is still returned. The held id is not cleared, so the next call tries
    // again.
    if (m_nMarketServerId >= 0 && TZ_DCMarketGetServerState(m_nMarketServerId, state) != 0)
        return -1;
    return m_nMarketServerId;
}

// Returns the number of records or -1, never 0, so callers need only test for a negative result.
// With codes the block is replaced in place; without them a whole table is fetched beside the old
// one.
int CTZMarketBase::load(int dataType, char*& block, int& count, const void* codes, int codeCount)
{
    if (currentMarketServerId() < 0)
        return -1;
    if (codes) {
        // Snapshots: the library replaces the block itself, with as many records as it holds
        // of the codes (none: a count of 0), so the object shows the codes' current state.
        const int got = TZ_DCMarketGetMaintianData(m_nMarketServerId, dataType, block, count, 0,
                                                   const_cast<char*>(reinterpret_cast<const char*>(codes)),
                                                   codeCount, TICKDATA_DEFAULT);
        return got == 0 && block && count > 0 ? count : -1;
    }
    char* fresh = nullptr;
    int freshCount = 0;
    const int got = TZ_DCMarketGetMaintianData(m_nMarketServerId, dataType, fresh, freshCount, 0,
                                               const_cast<char*>(reinterpret_cast<const char*>(codes)), codeCount,
                                               TICKDATA_DEFAULT);
    // The old table and its count stay as they were when the new one cannot be had or is empty.
    if (got != 0 || !fresh || freshCount < 1) {
        release(fresh);
        return -1;
    }
    // The old block is given up only now that its replacement is in hand.
    release(block);
    block = fresh;
    count = freshCount;
    return count;
}

int CTZMarketBase::ReqMarketCodeTable(HWND window)
{
    if (!window)
        return -1;
    if (currentMarketServerId() < 0)
        return -1;
    // Counts and sizes have one place for each of the five list arguments. Here one list is
    // announced with no records, since the table is asked for without naming codes.
    int counts[5] = {0, 0, 0, 0, 0};
    int sizes[5] = {static_cast<int>(sizeof(STTZ_SecurityCode)), 0, 0, 0, 0};
    return CTZ_MarketManager::SendMarketRequset(m_nMarketServerId, window, m_codeListType, counts, 5, sizes, 5, 1,
                                                nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                                WM_MARKET_ANSWER);
}

int CTZMarketBase::ReqStockMarketTickTranData(HWND window, const char* code, int market, int)
{
    if (!window || !code || !*code)
        return -1;
    if (currentMarketServerId() < 0)
        return -1;
    // The security is remembered for GetStockMarketTickTranData, which takes no code of its own. A
    // call that returned earlier leaves the previous one in place.
    std::memset(&m_tickCode, 0, sizeof m_tickCode);
    std::strncpy(m_tickCode.code, code, sizeof m_tickCode.code - 1);
    m_tickCode.market = market;
    TickCodeRecord request = m_tickCode;
    int counts[5] = {1, 0, 0, 0, 0};
    int sizes[5] = {static_cast<int>(sizeof(TickCodeRecord)), 0, 0, 0, 0};
    return CTZ_MarketManager::SendMarketRequset(m_nMarketServerId, window, DATATYPE_TICK, counts, 5, sizes, 5, 1,
                                                reinterpret_cast<char*>(&request), nullptr, nullptr, nullptr, nullptr,
                                                0, nullptr, WM_MARKET_ANSWER);
}

int CTZMarketBase::GetStockMarketTickTranData()
{
    // No tick request has been made yet, so there is no security to ask about.
    if (!m_tickCode.code[0])
        return -1;
    char* block = reinterpret_cast<char*>(m_pTickTranData);
    const int got = load(DATATYPE_TICK, block, m_nTickTranDataCount, &m_tickCode, 1);
    // load may have replaced the block even when it reports -1, so the pointer is written back
    // whatever the result.
    m_pTickTranData = reinterpret_cast<CTZDCM_struTickTransData*>(block);
    // load leaves the count alone when it finds no server, and the old ticks would then pass for
    // current ones.
    if (got < 0)
        m_nTickTranDataCount = 0;
    return got;
}

int CTZMarketBase::GetMarketCodeTable()
{
    char* block = reinterpret_cast<char*>(m_pCodeTable);
    const int got = load(m_codeListType, block, m_nCodeTableCount, nullptr, 0);
    m_pCodeTable = reinterpret_cast<STTZ_SecurityCode*>(block);
    return got;
}

// Gives the position in the code table last loaded, so 0 is a hit and -1 a miss. The market is not
// compared, and the table is not loaded here. Whole codes are compared: "60000" does not match
// "600000".
int CTZMarketBase::IsValidCode(const char* code)
{
    if (!code || !m_pCodeTable)
        return -1;
    for (int i = 0; i < m_nCodeTableCount; ++i)
        if (std::strncmp(m_pCodeTable[i].code, code, sizeof m_pCodeTable[i].code) == 0)
            return i;
    return -1;
}

int CTZMarketBase::sendSnapshotRequest(HWND window, const STTZ_SecurityCode* codes, int count,
                                       const STTZ_SecurityCode* list2, int count2)
{
    if (!codes || count < 1)
        return -1;
    if (currentMarketServerId() < 0)
        return -1;
    // With 3 codes and a second list of 2, counts is {3, 2, 0, 0, 0} and two lists are announced;
    // without the second list its count and size stay 0.
    int counts[5] = {count, list2 ? count2 : 0, 0, 0, 0};
    int sizes[5] = {static_cast<int>(sizeof(STTZ_SecurityCode)), list2 ? static_cast<int>(sizeof(STTZ_SecurityCode)) : 0,
                    0, 0, 0};
    return CTZ_MarketManager::SendMarketRequset(
        m_nMarketServerId, window, m_snapshotType, counts, 5, sizes, 5, list2 ? 2 : 1,
        const_cast<char*>(reinterpret_cast<const char*>(codes)), const_cast<char*>(reinterpret_cast<const char*>(list2)),
        nullptr, nullptr, nullptr, 0, nullptr, WM_MARKET_ANSWER);
}

int CTZMarketBase::ReqMarketSnapShot(HWND window, const char* code, int market, int)
{
    const STTZ_SecurityCode record = codeRecord(code, market);
    return sendSnapshotRequest(window, &record, 1, nullptr, 0);
}

int CTZMarketBase::ReqMarketSnapShot(HWND window)
{
    return sendSnapshotRequest(window, m_pReqList, m_nReqListCount, nullptr, 0);
}

int CTZMarketBase::GetMarketSnapShot()
{
    // A null list passed on to load would be taken as a request for a whole table, so it is
    // stopped here.
    if (!m_pReqList || m_nReqListCount < 1)
        return -1;
    return load(m_snapshotType, m_pSnapShot, m_nSnapShotCount, m_pReqList, m_nReqListCount);
}

// Uses the same block as the list version, so its records replace those of the request list.
int CTZMarketBase::GetMarketSnapShot(const char* code, int market)
{
    const STTZ_SecurityCode record = codeRecord(code, market);
    return load(m_snapshotType, m_pSnapShot, m_nSnapShotCount, &record, 1);
}

int CTZMarketBase::GetMarketSnapShot_Index(const char* code, int market)
{
    const STTZ_SecurityCode record = codeRecord(code, market);
    // Index snapshots have a block of their own and leave m_pSnapShot untouched.
    return load(DATATYPE_INDEX_SNAPSHOT, m_pIndexSnapShot, m_nIndexSnapShotCount, &record, 1);
}

int CTZMarketBase::GetStockBasicInfo()
{
    char* block = reinterpret_cast<char*>(m_pStockBasicInfo);
    const int got = load(DATATYPE_STOCK_BASICINFO, block, m_nStockBasicInfoCount, nullptr, 0);
    m_pStockBasicInfo = reinterpret_cast<CTZDCM_StockBasicInfoData*>(block);
    return got;
}

bool CTZMarketBase::GetStockBasicInfo(const char* code, int market, CTZDCM_StockBasicInfoData& out)
{
    if (!code)
        return false;
    // The first pass searches the table already held. If the code is missing there, the table is
    // loaded once more and searched again; a failed load ends the search. A code the library does
    // not have thus costs one load per call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (int i = 0; m_pStockBasicInfo && i < m_nStockBasicInfoCount; ++i) {
            const CTZDCM_StockBasicInfoData& r = m_pStockBasicInfo[i];
            if (r.market == market && std::strncmp(r.code, code, sizeof r.code) == 0) {
                // The record is copied out because the next load releases the block it lies in.
                // out is left untouched when nothing is found.
                std::memcpy(&out, &r, sizeof out);
                return true;
            }
        }
        if (attempt == 0 && GetStockBasicInfo() < 0)
            break;
    }
    return false;
}

int CTZMarketBase::GetMarketPOFNewTable()
{
    char* block = reinterpret_cast<char*>(m_pPOFNewTable);
    // No codes are given, so a failed load keeps the earlier list and its count.
    const int got = load(DATATYPE_NEWSTOCK_LIST, block, m_nPOFNewTableCount, nullptr, 0);
    m_pPOFNewTable = reinterpret_cast<CTZDCM_PurchaseOfNewData*>(block);
    return got;
}

int CTZMarketBase::GetMarketBasicInfo()
{
    return -1;
}
