#pragma once

#include "include/MarketRecords.h"
#include "platform/tradehub/CTZMarketFuture.h"
#include "platform/tradehub/CTZMarketOption.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/win32/Win32Types.h"
#include <QWidget>

// The kind of market a widget serves.
enum TZTradeType
{
    TZTRADE_STOCK = 1,
    TZTRADE_STOCK2 = 2,
    TZTRADE_FUTURE = 3,
    TZTRADE_OPTION = 4,
};

// The three market-data objects of the business core behind one interface chosen by a trade
// type, with a copy of what each produced last (pointers into the market objects' memory,
// never freed here). One process-wide instance serves the quote boards (TZQBiz_TradeGroupBase).
// GUI thread.
class CTZ_TradeGroupBase : public QWidget, public CTZMarketStock, public CTZMarketFuture, public CTZMarketOption
{
public:
    CTZ_TradeGroupBase();
    ~CTZ_TradeGroupBase() override;

    virtual int GetMarketAccountInfo(int type);
    virtual void GetMarketCodeTable(int type);
    // codeRecord: one STTZ_SecurityCode; a null reply window means this widget's own window.
    virtual void ReqMarketSnapShot(int type, const char* codeRecord, HWND replyWindow);
    virtual void GetMarketSnapShot(int type, const char* code, int market);
    virtual void GetMarketBasicInfo(int type);

    // The market server of a trade type to ask, found again when the one held is gone or has
    // lost its link (its account members follow); -1 for a type without a market. While the
    // market has no server at all the members stay as they are.
    int marketServerId(int type);
    int GetMarketData(int type);
    int GetMarketSnapShot_Index(int type, const char* code, int market);
    void SetStockReqMarketData(STTZ_SecurityCode* list, int count);
    void SetFutReqMarketData(STTZ_SecurityCode*& list, int& count);
    void SetOptReqMarketData(STTZ_SecurityCode*& list, int& count);

    CTZDCMarketServerAccountInfo* stockAccountList = nullptr;
    int stockAccountCount = 0;
    int stockServerId = -1;
    STTZ_SecurityCode* stockCodeTable = nullptr;
    int stockCodeCount = 0;
    CTZDCMarketServerAccountInfo* futureAccountList = nullptr;
    int futureAccountCount = 0;
    int futureServerId = -1;
    STTZ_SecurityCode* futureCodeTable = nullptr;
    int futureCodeCount = 0;
    CTZDCMarketServerAccountInfo* optionAccountList = nullptr;
    int optionAccountCount = 0;
    int optionServerId = -1;
    STTZ_SecurityCode* optionCodeTable = nullptr;
    int optionCodeCount = 0;
    CTZDCM_OptionBasicInfoData* optionBasicInfo = nullptr;
    int optionBasicInfoCount = 0;
    char* stockSnapshots = nullptr;
    int stockSnapshotCount = 0;
    int stockSnapshotSize = 0;
    char* indexSnapshots = nullptr;
    int indexSnapshotCount = 0;
    int indexSnapshotSize = 0;
    char* futureSnapshots = nullptr;
    int futureSnapshotCount = 0;
    int futureSnapshotSize = 0;
    char* optionSnapshots = nullptr;
    int optionSnapshotCount = 0;
    int optionSnapshotSize = 0;

protected:
    void timerEvent(QTimerEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    // The market object of a trade type; null for a type that has none.
    CTZMarketBase* marketOf(int type);
    // Copies the market object's account list, count and server id into the type's members.
    void copyAccountInfo(int type, const CTZMarketBase& market);
    // Copies the market object's snapshot pointer, count and size into the type's members.
    void copySnapshots(int type, const CTZMarketBase& market);
    // Copies count records into a request list whose storage never shrinks; false when there
    // is no storage for them.
    static bool copyRequestList(STTZ_SecurityCode*& storage, int& listCount, int& capacity,
                                const STTZ_SecurityCode* list, int count);
};

// The process-wide instance; first called from the GUI thread once the application exists.
CTZ_TradeGroupBase* TZQBiz_TradeGroupBase();
