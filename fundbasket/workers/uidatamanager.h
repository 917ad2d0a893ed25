#pragma once

#include "fundbasket/common/etfrecords.h"
#include <QByteArray>
#include <mutex>
#include <QObject>

// The state of one module window that the GUI and the worker share: current ETF and stock,
// the current ETF's information and the basket settings. Every call locks; signals are
// emitted after unlocking, in the calling thread.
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
    // A code that begins with the cash code "159900" is no stock: ignored.
    void setCurrentStockCode(const QByteArray& code);
    void setCurrentStockCodeAndAmount(const QByteArray& code, qlonglong amount);

    EtfFullInfo currentEtfInfo() const;
    CTZMD_struETFRedemptionHead currentEtfHead() const;
    void setCurrentEtfInfo(const EtfFullInfo& info, bool imported);
    bool basketImported() const;

    UiBasketSet basketSet() const;
    int currentEtfCount() const;

signals:
    void currentEtfCodeChanged(QByteArray etfCode);
    void currentStockCodeChanged(QByteArray stockCode);
    void currentStockCodeAndAmountChanged(QByteArray stockCode, qlonglong sellAmount);
    void currentEtfInfoChanged();
    void currentEtfCountChanged();

private:
    static bool isCashCode(const QByteArray& code);

    mutable std::mutex m_mtxData;
    QByteArray m_baEtfCode;
    QByteArray m_baStockCode;
    qlonglong m_nStockAmount = 0;
    EtfFullInfo m_etfInfo;
    bool m_bImported = false;
    UiBasketSet m_basketSet;
};
