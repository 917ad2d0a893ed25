#pragma once

#include "platform/listkeeper/BasketRecords.h"

// The basket manager: named baskets of securities with a quantity per copy and, when the
// basket carries its own, a direction per item. The combination module reads them through
// these calls and opens the manager window to edit them. Results are 0 on success and -1 on
// failure; every buffer handed out is freed with TZMGR_ReleasePtr.

// Reads the stored baskets from the basket file of the data folder; without a file, or with
// a broken one (logged and left on disk), the default baskets. A later call reads the file
// again. -1 when not even the defaults could be read.
int TZMGR_Init();

// Every stored basket, in the order of the file (BasketEntry, stride 172); null and 0 when
// there is none.
int TZMGR_GetBasketList(BasketEntry*& list, int& count);

// The items of the basket of an entry (BasketDetailRecord, stride 256), in basket order.
// -1 with null and 0 for a null entry or a basket that is no longer stored.
int TZMGR_GetBasketDetail(const BasketEntry* entry, BasketDetailRecord*& detail, int& count);

// The distinct market types of the basket's items (int32 each, BASKET_MARKET_*), in the order
// the items first show them: 100 is the one type the combination module trades.
int TZMGR_GetMarketType(const BasketEntry* entry, int*& types, int& count);

// Non-zero when the basket carries its own directions; 0 for a basket without, a null entry
// or a basket that is no longer stored.
int TZMGR_IsSetEntrust(const BasketEntry* entry);

// Keeps a basket imported from a file for the rest of the run (never written to the basket
// file): listed by TZMGR_GetBasketList after the stored ones and shown by the manager window.
// The records' code, name, quantity, market, market type and direction are taken; name is GBK.
// A basket of the same name imported before is replaced. -1 for an empty name or no records.
int TZMGR_KeepImportedBasket(const char* name, const BasketDetailRecord* records, int count, bool ownDirections);

// Mode 0 opens the basket-manager window, or brings the open one to the front: one at a time,
// not modal, and the call returns at once. -1 outside the GUI thread or for another mode.
int TZMGR_BasketManage(int mode);

// Frees a buffer handed out above and nulls the pointer; nothing for null. Every buffer is an
// array, whatever isArray says.
void TZMGR_ReleasePtr(void*& p, bool isArray);

template <typename T>
void TZMGR_ReleasePtr(T*& p, bool isArray)
{
    void* raw = p;
    TZMGR_ReleasePtr(raw, isArray);
    p = nullptr;
}
