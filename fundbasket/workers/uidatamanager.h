#pragma once

#include "fundbasket/common/etfrecords.h"
#include "fundbasket/workers/settings/settingsrecords.h"
#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The state of one module window that the GUI panes and the two workers share: the current
// ETF and its list, the current stock of the order panels, the basket-wide settings, the
// constituents marked "不交易", the per-constituent order settings, the basket-wide side
// settings and the fee records of both exchanges. Every call takes the one lock and hands out
// copies (except the worker-side not-traded list); signals are emitted after unlocking, in
// the calling thread.
class UiDataManager : public QObject
{
    Q_OBJECT

public:
    explicit UiDataManager(QObject* parent = nullptr);
    ~UiDataManager() override;

    // The whole 24-byte code field, NUL padding included; empty when none.
    QByteArray currentEtfCode() const;
    // Also makes the code the current stock.
    void setCurrentEtfCode(const QByteArray& code);
    QByteArray currentStockCode() const;
    qlonglong currentStockAmount() const;
    // A code that begins with the cash code "159900" is no stock: ignored.
    void setCurrentStockCode(const QByteArray& code);
    void setCurrentStockCodeAndAmount(const QByteArray& code, qlonglong amount);

    EtfFullInfo currentEtfInfo() const;
    CTZMD_struETFRedemptionHead currentEtfHead() const;
    void setCurrentEtfInfo(const EtfFullInfo& info, bool imported);
    bool basketImported() const;

    UiBasketSet basketSet() const;
    int currentEtfCount() const;
    // isRefresh false: the constituents follow the basket's new price choice again.
    void setBasketSet(const UiBasketSet& set, bool isRefresh);
    std::map<int, BasketSideSet> stockTradeSets() const;
    void setStockTradeSets(const std::map<int, BasketSideSet>& sets);

    // A zeroed record for a code without one.
    StockTradeSet stockTradeSet(const std::string& code) const;
    // Side 1 replaces the buy block of a stored record, any other side the sell block; a new
    // code is stored whole; a record without a code is dropped.
    void setStockTradeSet(const StockTradeSet* record, int side);
    std::map<std::string, StockTradeSet> codeTradeSets() const;
    void clearCodeTradeSets();

    // Worker side, without the lock: only the market worker's thread uses these.
    void addUntradedCode(const QByteArray& code);
    void removeUntradedCode(const QByteArray& code);
    void setUntradedCodes(const QByteArrayList& codes);
    void clearUntradedCodes();
    bool isUntradedCode(const QByteArray& code) const;

    // The locked copy that other threads read.
    void addUntradedCodeString(const std::string& code);
    void removeUntradedCodeString(const std::string& code);
    void setUntradedCodeStrings(const std::vector<std::string>& codes);
    void clearUntradedCodeStrings();
    bool hasUntradedCodeString(const std::string& code) const;
    std::vector<std::string> untradedCodeStrings() const;

    // Market 0 Shenzhen, 1 Shanghai; all zero for any other market.
    FeeRateSet feeRates(int market) const;
    void setFeeRates(int market, const FeeRateSet& rates);
    // Rebuilds both fee records from the settings store's fee rates.
    void loadFeeRates();

signals:
    void currentEtfCodeChanged(QByteArray etfCode);
    void currentStockCodeChanged(QByteArray stockCode);
    void currentStockCodeAndAmountChanged(QByteArray stockCode, qlonglong sellAmount);
    void currentEtfInfoChanged();
    void currentEtfCountChanged();

private:
    static bool isCashCode(const QByteArray& code);

    mutable std::recursive_mutex m_mtxData;
    QByteArray m_baEtfCode;
    QByteArray m_baStockCode;
    qlonglong m_nStockAmount = -1;
    UiBasketSet m_basketSet;
    bool m_bImported = false;
    EtfFullInfo m_etfInfo;
    QByteArrayList m_listUntradedCodes;
    std::vector<std::string> m_vUntradedCodes;
    std::map<int, BasketSideSet> m_mapSideSets;
    std::map<int, FeeRateSet> m_mapFeeRates;
    std::map<std::string, StockTradeSet> m_mapCodeTradeSets;
};
