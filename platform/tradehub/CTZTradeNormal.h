#pragma once

#include "platform/tradehub/CTZTradeBase.h"
#include "platform/tradehub/FundAnswerRecords.h"

// The trade object of a normal (stock) account: holdings, funds, the day's orders, the
// cancellable orders and fills, order and cancel requests and their answers.
class CTZTradeNormal : public CTZTradeBase
{
public:
    CTZTradeNormal();
    ~CTZTradeNormal() override;

    std::int64_t ReqCancelData(HWND window, int reserved, char flag) override;
    std::int64_t ReqEntrustData(HWND window, int reserved, char flag) override;
    std::int64_t ReqBusinessData(HWND window, int reserved, char flag) override;
    std::int64_t ReqHoldData(HWND window) override;
    std::int64_t ReqFundData(HWND window) override;
    int GetCancelData() override;
    int GetEntrustData() override;
    int GetBusinessData(bool flag) override;
    int GetHoldData() override;
    int GetFundData() override;
    std::int64_t ReFreshReqData(HWND window, int functionId) override;

    // Fills one order request for the current account and the shareholder account of the
    // exchange: 1 done, 0 when there is no account or no shareholder account there.
    virtual int PrepareData0200(CTZStockReqFun0200* request, const char* code, int exchange, int tradeType,
                                int priceType, std::int64_t price, std::int64_t quantity);
    // Fills the cancel request buffer with one request per order record: the count, 0 when
    // nothing could be prepared.
    virtual int PrepareData0201(const CTZStockAnsFun0304* records, int count);
    // Splits the requests into pieces of at most maxQuantity (and of the board's largest
    // order); the array may be replaced (the old one freed). 0 done, -1 refused.
    virtual int SplitEntrust(CTZStockReqFun0200*& requests, int& count, std::int64_t maxQuantity);
    virtual int GetEntrustCancelAns(std::int64_t requestKey);
    virtual int GetEntrustAns(std::int64_t requestKey);
    // Send the request buffers; the request key, negative on failure.
    virtual std::int64_t SendEntrustRequest(HWND window);
    virtual std::int64_t SendCancelEntrustRequest(HWND window);
    // The Hong Kong connects' exchange rates (110805), one record per connect; the getter
    // reads the answer of a request key, or the latest one with 0.
    virtual std::int64_t ReqExchangeRateData(HWND window);
    virtual int GetExchangeRateData(std::int64_t requestKey);

    // The ETF module's names of the kept arrays and of the order request buffer.
    CTZStockAnsFun0301* GetAnsFun0301Ptr() const { return m_pFundData; }
    int GetAnsFun0301Num() const { return m_nFundDataCount; }
    CTZStockAnsFun0302* GetAnsFun0302Ptr() const { return m_pHoldData; }
    int GetAnsFun0302Num() const { return m_nHoldDataCount; }
    CTZStockAnsFun0304* GetAnsFun0304Ptr() const { return m_pCancelData; }
    int GetAnsFun0304Num() const { return m_nCancelDataCount; }
    CTZStockAnsFun0200* GetAnsFun0200Ptr() const { return m_pEntrustAns; }
    int GetAnsFun0200Num() const { return m_nEntrustAnsCount; }
    CTZStockAnsFun0201* GetAnsFun0201Ptr() const { return m_pCancelAns; }
    int GetAnsFun0201Num() const { return m_nCancelAnsCount; }
    CTZStockAnsFun0805* GetAnsFun0805Ptr() const { return m_pExchangeRate; }
    int GetAnsFun0805Num() const { return m_nExchangeRateCount; }
    CTZStockReqFun0200* GetReqFun0200Ptr() const { return m_pEntrustReq; }
    int GetReqFun0200MaxNum() const { return m_nEntrustReqCapacity; }
    // Installs a request buffer (from CTZ_TradeManager::AllocEntrustMemory); a different
    // buffer starts with no requests and no known capacity.
    void SetReqFun0200Ptr(CTZStockReqFun0200* requests);
    // The number of requests in the buffer; the capacity grows to it when smaller.
    void SetReqFun0200Num(int count);

    // Last answers, kept until the next answer of the same kind.
    CTZStockAnsFun0304* m_pCancelData = nullptr;
    int m_nCancelDataCount = 0;
    CTZStockAnsFun0304* m_pEntrustData = nullptr;    // the day's orders
    int m_nEntrustDataCount = 0;
    StockFillRecord* m_pBusinessData = nullptr;
    int m_nBusinessDataCount = 0;
    // The same fills under the ETF module's names.
    CTZStockAnsFun0306*& m_pStockAnsFun0306 = m_pBusinessData;
    int& m_nStockAnsFun0306 = m_nBusinessDataCount;
    CTZStockAnsFun0302* m_pHoldData = nullptr;
    int m_nHoldDataCount = 0;
    CTZStockAnsFun0301* m_pFundData = nullptr;
    int m_nFundDataCount = 0;
    CTZStockAnsFun0200* m_pEntrustAns = nullptr;
    int m_nEntrustAnsCount = 0;
    CTZStockAnsFun0201* m_pCancelAns = nullptr;
    int m_nCancelAnsCount = 0;
    CTZStockAnsFun0805* m_pExchangeRate = nullptr;
    int m_nExchangeRateCount = 0;

    // The order requests: written, grown and freed (array delete) by the callers.
    CTZStockReqFun0200* m_pEntrustReq = nullptr;
    int m_nEntrustReqCount = 0;
    int m_nEntrustReqCapacity = 0;
    // The cancel requests, filled by PrepareData0201; the object owns this buffer.
    CTZStockReqFun0201* m_pCancelReq = nullptr;
    int m_nCancelReqCount = 0;
    int m_nCancelReqCapacity = 0;

private:
    template <typename Record>
    int keep(int functionId, std::int64_t requestKey, Record*& data, int& count);
    std::int64_t send(HWND window, int functionId, char* records, int count, int recordSize);
};
