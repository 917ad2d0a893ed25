#pragma once

#include "include/BasicInfoRecords.h"
#include "include/MarketRecords.h"
#include "include/MarketTypes.h"
#include "include/NewIssueRecords.h"
#include "include/SeriesRecords.h"
#include "platform/win32/Win32Types.h"

// The market-data object that the trading modules' widgets derive from beside QWidget, over
// the market-data library of one market server (stock, futures or options). Each getter
// keeps its result as an array and a count, read in place by the caller and never freed by
// it; the snapshot request list is the callers' to write and free. Snapshot requests are
// answered by WM_MARKET_ANSWER at the reply window. GUI thread.
class CTZMarketBase
{
public:
    CTZMarketBase(TZDCMARKET_TYPE marketType, int codeListType, int snapshotType, int snapshotSize);
    virtual ~CTZMarketBase();
    CTZMarketBase(const CTZMarketBase&) = delete;
    CTZMarketBase& operator=(const CTZMarketBase&) = delete;

    // Finds the market server of the object's market, a linked one first when there are
    // several: 1 when it is known and linked (its id in m_nMarketServerId), 0 otherwise (the
    // id stays as it was while there is no server of the market).
    virtual int GetMarketAccountInfo();
    // The id of the market server to ask: the one held while it is linked, else found again,
    // since after a lost link (reconnect, failover to another site) the market can come back
    // under a new id. -1 while the market has no server.
    int currentMarketServerId();
    // Asks the server for its code table on behalf of a window (answered by WM_MARKET_ANSWER).
    // 0 sent; -1 without a window or server (the table the library already holds is still
    // read by GetMarketCodeTable).
    virtual int ReqMarketCodeTable(HWND window);
    // The code table (1010, 1011, 1012 or 1013): the count, -1 (table kept) when not loaded yet.
    virtual int GetMarketCodeTable();
    // Index of the code in the code table, -1 when absent.
    virtual int IsValidCode(const char* code);
    // Snapshot request for one code, or for every code of the request list. 0 sent, -1 not.
    virtual int ReqMarketSnapShot(HWND window, const char* code, int market, int reserved);
    virtual int ReqMarketSnapShot(HWND window);
    // The cached snapshots of the request list, or of one code: the count, -1 when none (the
    // block then holds no record of them).
    virtual int GetMarketSnapShot();
    virtual int GetMarketSnapShot(const char* code, int market);
    // The cached index snapshot (1102) of one code: the count, -1 when none.
    virtual int GetMarketSnapShot_Index(const char* code, int market);
    // Stock basic information (1036) of every code; of one code into out (false: not found).
    virtual int GetStockBasicInfo();
    virtual bool GetStockBasicInfo(const char* code, int market, CTZDCM_StockBasicInfoData& out);
    // Ticks (1113) of one code: the request subscribes the code for the window and makes it
    // the object's tick code; the getter copies the cached ticks of that code, oldest first,
    // into m_pTickTranData: the count, -1 (and no ticks) when none are cached.
    virtual int ReqStockMarketTickTranData(HWND window, const char* code, int market, int reserved);
    virtual int GetStockMarketTickTranData();
    // The new-issue subscription list (1033): the count, -1 when not loaded.
    virtual int GetMarketPOFNewTable();
    // Basic information of the market's instruments; only the option object has any.
    virtual int GetMarketBasicInfo();

    int m_nMarketServerId = -1;
    // The market-data library's account information of the object's market server (one entry).
    CTZDCMarketServerAccountInfo* m_pMarketAccountInfo = nullptr;
    int m_nMarketAccountInfoCount = 0;
    STTZ_SecurityCode* m_pCodeTable = nullptr;
    int m_nCodeTableCount = 0;
    // The snapshot request list: written, grown and freed (array delete) by the callers.
    STTZ_SecurityCode* m_pReqList = nullptr;
    int m_nReqListCount = 0;
    int m_nReqListCapacity = 0;
    // Snapshots of the last GetMarketSnapShot, m_nSnapShotSize bytes apart.
    char* m_pSnapShot = nullptr;
    int m_nSnapShotCount = 0;
    const int m_nSnapShotSize;
    char* m_pIndexSnapShot = nullptr;        // CTZDCM_struStockMarketData
    int m_nIndexSnapShotCount = 0;
    CTZDCM_StockBasicInfoData* m_pStockBasicInfo = nullptr;
    int m_nStockBasicInfoCount = 0;
    CTZDCM_PurchaseOfNewData* m_pPOFNewTable = nullptr;
    int m_nPOFNewTableCount = 0;
    // Ticks of the last GetStockMarketTickTranData; released by callers that change code.
    CTZDCM_struTickTransData* m_pTickTranData = nullptr;
    int m_nTickTranDataCount = 0;
    // The market of the code the caller shows (set by the callers).
    int m_nMarket = -1;

protected:
    // Replaces a kept block by the library's records of a data type: with codes the library's
    // answer for them, whatever it holds; without codes (tables) only when there are records.
    int load(int dataType, char*& block, int& count, const void* codes, int codeCount);
    int sendSnapshotRequest(HWND window, const STTZ_SecurityCode* codes, int count, const STTZ_SecurityCode* list2,
                            int count2);

    const TZDCMARKET_TYPE m_marketType;
    const int m_codeListType;
    const int m_snapshotType;

private:
    TickCodeRecord m_tickCode{};
};
