/*
 * Forwards the modules' calls to the one composition engine and turns its results into plain
 * memory that a module can hold. Calls that change something pass their arguments on and return
 * the engine's verdict. List queries let the engine fill a vector and then copy it into a byte
 * array that the caller owns and gives back through the release call at the end. No state is kept
 * here; the account call alone also consults the accounts stored at login.
 */
#include "platform/portfoliostore/PositionManagerCalls.h"

#include "platform/portfoliostore/CCompositionEngine.h"
#include "platform/portfoliostore/PortfolioStore.h"

#include <cstring>
#include <new>

namespace {

CCompositionEngine& engine()
{
    return CCompositionEngine::instance();
}

// Hands out a copy of the records as a new array (array delete through TZ_COMPOS_ReleasePtr);
// an empty list gives a null pointer and a count of 0. False when the out parameters are
// missing or nothing could be allocated.
template <typename Record>
bool handOut(const std::vector<Record>& records, char** out, int* count)
{
    // Checked before anything is written, so a failed call with one pointer missing leaves the
    // other's target as it was.
    if (!out || !count)
        return false;
    *out = nullptr;
    *count = 0;
    // The out parameters are already null and 0 here, so an empty list is a success that needs no
    // release.
    if (records.empty())
        return true;
    // The array is of char whatever the record type, which lets one release function serve every
    // list. The nothrow form turns a failed allocation into false instead of an exception crossing
    // into the module.
    char* bytes = new (std::nothrow) char[records.size() * sizeof(Record)];
    if (!bytes)
        return false;
    // A plain byte copy, which works because the records hold only numbers and fixed-width texts.
    // Three positions of 412 bytes make 1236 bytes with a count of 3: the count is in records, not
    // bytes.
    std::memcpy(bytes, records.data(), records.size() * sizeof(Record));
    *out = bytes;
    *count = static_cast<int>(records.size());
    return true;
}

// The server that logged the account in: the entry's own, else the one the login handed over.
int serverOf(const CTZTradeAccountEntry& entry)
{
    // 0 counts as a server number of its own; a negative one sends the search to the login's list.
    if (entry.serverId >= 0)
        return entry.serverId;
    // Bounded by the field's width, since a text that fills it has no NUL. The caller has checked
    // that entry.account is not null.
    const std::string account(entry.account->account, strnlen(entry.account->account, sizeof entry.account->account));
    // Walks a copy, so the accounts' mutex is not held during the search. With the same account
    // text on two servers, the one that comes first in the list wins.
    for (const portfoliostore::LoginAccount& a : portfoliostore::loginAccounts())
        if (a.account == account)
            return a.serverId;
    // Not treated as a failure here: the engine is still called, with -1 as the server.
    return -1;
}

} // namespace

// The unnamed type number has no effect; the key alone selects the positions.
bool TZ_COMPOS_GetAllArbPosInfoByType_1(const std::string& key, int, char** records, int* count)
{
    return handOut(engine().positions(key), records, count);
}

bool TZ_COMPOS_GetArbPosInfoByIdentify(const std::string& key, const std::string& positionId, char* record)
{
    ArbPositionRecord r;
    if (!record || !engine().position(key, positionId, r))
        return false;
    // The caller's buffer needs room for a whole ArbPositionRecord, 412 bytes. It stays untouched
    // when the engine returns false.
    std::memcpy(record, &r, sizeof r);
    return true;
}

bool TZ_COMPOS_CreateArbPos(const std::string& key, int, std::string& positionId, const std::string&)
{
    return engine().createPosition(key, positionId);
}

bool TZ_COMPOS_SetArbPosName(const std::string& key, const std::string& positionId, const std::string& name)
{
    return engine().setPositionName(key, positionId, name);
}

bool TZ_COMPOS_DeleteArbPosByIdentify(const std::string& key, const std::string& positionId)
{
    return engine().deletePosition(key, positionId);
}

bool TZ_COMPOS_DeleteAllArbPosByType(const std::string& key, int)
{
    return engine().deleteAllPositions(key);
}

bool TZ_COMPOS_GetAllComInfoByType_1(const std::string& key, const std::string& positionId, int, char** records,
                                     int* count)
{
    return TZ_COMPOS_GetAllComInfoByIdentify_1(key, positionId, records, count);
}

bool TZ_COMPOS_GetAllComInfoByIdentify_1(const std::string& key, const std::string& positionId, char** records,
                                         int* count)
{
    // Tells an unknown position from one without combinations: the first returns false and leaves
    // the out parameters unwritten, the second returns true with a null pointer and 0.
    bool found = false;
    const std::vector<ComInfoRecord> list = engine().combinations(key, positionId, found);
    return found && handOut(list, records, count);
}

bool TZ_COMPOS_CreateCom(const std::string& key, const std::string& positionId, int, std::string& comId,
                         const std::string&)
{
    return engine().createCombination(key, positionId, comId);
}

bool TZ_COMPOS_SetComAccount(const std::string& key, const std::string& positionId, const std::string& comId,
                             const CTZTradeAccountEntry* entry)
{
    // The count is checked as well as the pointer because the first account record is read below;
    // further records of the entry are ignored.
    if (!entry || !entry->account || entry->accountCount < 1)
        return false;
    return engine().setAccount(key, positionId, comId, *entry->account, serverOf(*entry));
}

bool TZ_COMPOS_SetComUseStore(const std::string& key, const std::string& positionId, const std::string& comId,
                              bool useStore)
{
    return engine().setUseStore(key, positionId, comId, useStore);
}

bool TZ_COMPOS_SetComLimitUpDown(const std::string& key, const std::string& positionId, const std::string& comId,
                                 bool noSellAtLimitUp, bool noBuyAtLimitDown)
{
    return engine().setLimitSwitches(key, positionId, comId, noSellAtLimitUp, noBuyAtLimitDown);
}

bool TZ_COMPOS_SetComLimitPercent(const std::string& key, const std::string& positionId, const std::string& comId,
                                  double share)
{
    return engine().setLimitPercent(key, positionId, comId, share);
}

bool TZ_COMPOS_ComEntrustOpen(const std::string& key, const std::string& positionId, const std::string& comId,
                              const std::vector<ComEntrustItem>& items)
{
    // The last argument is all that separates this call from the adjusting one, which passes false
    // to the same engine method.
    return engine().open(key, positionId, comId, items, true);
}

bool TZ_COMPOS_ComAdjustEntrust(const std::string& key, const std::string& positionId, const std::string& comId,
                                const std::vector<ComEntrustItem>& items, void*)
{
    return engine().open(key, positionId, comId, items, false);
}

bool TZ_COMPOS_ComRepairEntrust(const std::string& key, const std::string& positionId, const std::string& comId,
                                const std::vector<ComEntrustItem>& items)
{
    return engine().repair(key, positionId, comId, items);
}

bool TZ_COMPOS_ComEntrustClose(const std::string& key, const std::string& positionId, const std::string& comId,
                               const std::vector<ComEntrustItem>& items)
{
    return engine().close(key, positionId, comId, items);
}

bool TZ_COMPOS_ComCancelExt(const std::string& key, const std::string& positionId, const std::string& comId,
                            const std::vector<ComCancelItem>& items)
{
    // Shares the engine's cancel with the re-entry call; null parameters mean that nothing is to
    // be sent again.
    return engine().cancel(key, positionId, comId, items, nullptr);
}

bool TZ_COMPOS_ComReEntrust(const std::string& key, const std::string& positionId, const std::string& comId,
                            const std::vector<ComCancelItem>& items, const ComReEntrustParams& params)
{
    // The engine gets the address of the caller's own parameters, which is never null.
    return engine().cancel(key, positionId, comId, items, &params);
}

bool TZ_COMPOS_HoldTransfer(const std::string& key, const std::string& fromPositionId, const std::string& fromComId,
                            const std::string& toPositionId, const std::string& toComId,
                            const std::vector<ComCancelItem>& items)
{
    return engine().transfer(key, fromPositionId, fromComId, toPositionId, toComId, items);
}

bool TZ_COMPOS_GetAllComTradeInfo_1(const std::string& key, const std::string& positionId, char** records, int* count)
{
    std::vector<ComTradeInfoRecord> list;
    // The order matters: the engine fills the list before it is copied, and when it returns false
    // the out parameters are not written. The queries below work the same way.
    return engine().components(key, positionId, list) && handOut(list, records, count);
}

bool TZ_COMPOS_GetAllComTradeHoldInfo_1(const std::string& key, const std::string& positionId, char** records,
                                        int* count)
{
    std::vector<ComTradeHoldInfo> list;
    return engine().holdings(key, positionId, list) && handOut(list, records, count);
}

bool TZ_COMPOS_GetAllComTradeBusinessInfo_1(const std::string& key, const std::string& positionId, char** records,
                                            int* count)
{
    std::vector<ComTradeFillRecord> list;
    return engine().fills(key, positionId, list) && handOut(list, records, count);
}

bool TZ_COMPOS_GetAllComTradeEntrustInfo_1(const std::string& key, const std::string& positionId, char** records,
                                           int* count)
{
    std::vector<ComTradeOrderRecord> list;
    // false asks for all orders of the position; the cancel query passes true to get those that
    // can still be cancelled, in the same record type.
    return engine().orders(key, positionId, false, list) && handOut(list, records, count);
}

bool TZ_COMPOS_GetAllComTradeCancelInfo_1(const std::string& key, const std::string& positionId, char** records,
                                          int* count)
{
    std::vector<ComTradeOrderRecord> list;
    return engine().orders(key, positionId, true, list) && handOut(list, records, count);
}

bool TZ_COMPOS_GetAllComTradeLogInfo_1(const std::string& key, const std::string& positionId, char** records,
                                       int* count)
{
    std::vector<ComTradeLogRecord> list;
    return engine().logLines(key, positionId, list) && handOut(list, records, count);
}

bool TZ_COMPOS_ReleasePtr(char** pointer, int isArray)
{
    // Nothing to release is a success, so the null pointer of an empty list may be passed in as it
    // is.
    if (!pointer || !*pointer)
        return true;
    // Lists handed out above come from new[], so they need a nonzero isArray; the other branch is
    // for a single char from plain new.
    if (isArray)
        delete[] *pointer;
    else
        delete *pointer;
    *pointer = nullptr;
    // The caller's pointer is null by now, so releasing through it a second time does nothing.
    // Other copies of the pointer are not reset.
    return true;
}
