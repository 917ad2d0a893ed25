#pragma once

#include "platform/portfoliostore/CompositionRecords.h"
#include "platform/tradehub/StockTradeRecords.h"

#include <string>
#include <vector>

// The calls of the combination position manager. Every call takes the key of its caller
// first: "null" for the combination module, the transaction key for the ETF module; a
// position is seen only under the key that created it. Ids are zero-padded creation numbers
// (texts that sort in creation order). Results: true = done. Arrays handed out are copies,
// the caller's until TZ_COMPOS_ReleasePtr frees them. Positions, their orders, fills and log
// lines live for the run, like the simulated broker's orders; orders go to the simulated
// broker on the combination's account and show in that account's own orders and fills too.
// Any thread; the broker's pushes arrive on the simulation's thread.

// Positions.
bool TZ_COMPOS_GetAllArbPosInfoByType_1(const std::string& key, int kind, char** records, int* count);
bool TZ_COMPOS_GetArbPosInfoByIdentify(const std::string& key, const std::string& positionId, char* record);
bool TZ_COMPOS_CreateArbPos(const std::string& key, int kind, std::string& positionId, const std::string& reserved);
bool TZ_COMPOS_SetArbPosName(const std::string& key, const std::string& positionId, const std::string& name);
// Forgets the position; its orders at the broker go on and show in the account's own tabs.
bool TZ_COMPOS_DeleteArbPosByIdentify(const std::string& key, const std::string& positionId);
bool TZ_COMPOS_DeleteAllArbPosByType(const std::string& key, int kind);

// Combinations of a position.
bool TZ_COMPOS_GetAllComInfoByType_1(const std::string& key, const std::string& positionId, int kind, char** records,
                                     int* count);
bool TZ_COMPOS_GetAllComInfoByIdentify_1(const std::string& key, const std::string& positionId, char** records,
                                         int* count);
bool TZ_COMPOS_CreateCom(const std::string& key, const std::string& positionId, int kind, std::string& comId,
                         const std::string& reserved);
// Keeps a copy of the entry's account record and its trade server; false without one.
bool TZ_COMPOS_SetComAccount(const std::string& key, const std::string& positionId, const std::string& comId,
                             const CTZTradeAccountEntry* entry);
bool TZ_COMPOS_SetComUseStore(const std::string& key, const std::string& positionId, const std::string& comId,
                              bool useStore);
bool TZ_COMPOS_SetComLimitUpDown(const std::string& key, const std::string& positionId, const std::string& comId,
                                 bool noSellAtLimitUp, bool noBuyAtLimitDown);
// The share of each item's quantity that is ordered, as a fraction: above 0 and at most 1
// (a percentage of 100 is 1.0, of 30 is 0.3); anything else is refused.
bool TZ_COMPOS_SetComLimitPercent(const std::string& key, const std::string& positionId, const std::string& comId,
                                  double share);

// Orders. Items carry the direction their component entered the position with, except a close
// item, which carries the closing direction (the other one). True when anything was sent (or,
// for an opening, counted from the inventory); false when nothing was. Every item that was
// held back leaves a line in the position's log holding "未委托：" and its reason (no price,
// suspended, a limit switch, a percentage that leaves nothing, too few sellable shares), at
// once; a refusal of the broker shows later in its orders and log.
bool TZ_COMPOS_ComEntrustOpen(const std::string& key, const std::string& positionId, const std::string& comId,
                              const std::vector<ComEntrustItem>& items);
bool TZ_COMPOS_ComAdjustEntrust(const std::string& key, const std::string& positionId, const std::string& comId,
                                const std::vector<ComEntrustItem>& items, void* reserved);
bool TZ_COMPOS_ComRepairEntrust(const std::string& key, const std::string& positionId, const std::string& comId,
                                const std::vector<ComEntrustItem>& items);
bool TZ_COMPOS_ComEntrustClose(const std::string& key, const std::string& positionId, const std::string& comId,
                               const std::vector<ComEntrustItem>& items);
bool TZ_COMPOS_ComCancelExt(const std::string& key, const std::string& positionId, const std::string& comId,
                            const std::vector<ComCancelItem>& items);
bool TZ_COMPOS_ComReEntrust(const std::string& key, const std::string& positionId, const std::string& comId,
                            const std::vector<ComCancelItem>& items, const ComReEntrustParams& params);
bool TZ_COMPOS_HoldTransfer(const std::string& key, const std::string& fromPositionId, const std::string& fromComId,
                            const std::string& toPositionId, const std::string& toComId,
                            const std::vector<ComCancelItem>& items);

// Per position.
bool TZ_COMPOS_GetAllComTradeInfo_1(const std::string& key, const std::string& positionId, char** records, int* count);
bool TZ_COMPOS_GetAllComTradeHoldInfo_1(const std::string& key, const std::string& positionId, char** records,
                                        int* count);
bool TZ_COMPOS_GetAllComTradeBusinessInfo_1(const std::string& key, const std::string& positionId, char** records,
                                            int* count);
bool TZ_COMPOS_GetAllComTradeEntrustInfo_1(const std::string& key, const std::string& positionId, char** records,
                                           int* count);
bool TZ_COMPOS_GetAllComTradeCancelInfo_1(const std::string& key, const std::string& positionId, char** records,
                                          int* count);
bool TZ_COMPOS_GetAllComTradeLogInfo_1(const std::string& key, const std::string& positionId, char** records,
                                       int* count);

// Frees an array handed out above and nulls the pointer; a null pointer (or address) is left alone.
bool TZ_COMPOS_ReleasePtr(char** pointer, int isArray);

template <typename Record>
bool TZ_COMPOS_ReleasePtr(Record** pointer, int isArray)
{
    if (!pointer)
        return true;
    char* raw = reinterpret_cast<char*>(*pointer);
    const bool done = TZ_COMPOS_ReleasePtr(&raw, isArray);
    *pointer = nullptr;
    return done;
}
