#include "fundbasket/workers/uidatamanager.h"

#include "fundbasket/common/constants.h"

UiDataManager::UiDataManager(QObject* parent)
    : QObject(parent)
{
}

UiDataManager::~UiDataManager() = default;

QByteArray UiDataManager::currentEtfCode() const
{
    std::lock_guard<std::mutex> lock(m_mtxData);
    return m_baEtfCode;
}

void UiDataManager::setCurrentEtfCode(const QByteArray& code)
{
    QByteArray stored;
    {
        std::lock_guard<std::mutex> lock(m_mtxData);
        m_baEtfCode = code;
        m_baStockCode = code;
        stored = m_baEtfCode;
    }
    emit currentEtfCodeChanged(stored);
}

QByteArray UiDataManager::currentStockCode() const
{
    std::lock_guard<std::mutex> lock(m_mtxData);
    return m_baStockCode;
}

bool UiDataManager::isCashCode(const QByteArray& code)
{
    return code.startsWith(CashComponentCode);
}

void UiDataManager::setCurrentStockCode(const QByteArray& code)
{
    if (isCashCode(code))
        return;
    {
        std::lock_guard<std::mutex> lock(m_mtxData);
        m_baStockCode = code;
    }
    emit currentStockCodeChanged(code);
}

void UiDataManager::setCurrentStockCodeAndAmount(const QByteArray& code, qlonglong amount)
{
    if (isCashCode(code))
        return;
    {
        std::lock_guard<std::mutex> lock(m_mtxData);
        m_baStockCode = code;
        m_nStockAmount = amount;
    }
    emit currentStockCodeAndAmountChanged(code, amount);
}

EtfFullInfo UiDataManager::currentEtfInfo() const
{
    std::lock_guard<std::mutex> lock(m_mtxData);
    return m_etfInfo;
}

CTZMD_struETFRedemptionHead UiDataManager::currentEtfHead() const
{
    std::lock_guard<std::mutex> lock(m_mtxData);
    return m_etfInfo.head;
}

void UiDataManager::setCurrentEtfInfo(const EtfFullInfo& info, bool imported)
{
    {
        std::lock_guard<std::mutex> lock(m_mtxData);
        m_etfInfo = info;
        m_bImported = imported;
    }
    emit currentEtfInfoChanged();
}

bool UiDataManager::basketImported() const
{
    std::lock_guard<std::mutex> lock(m_mtxData);
    return m_bImported;
}

UiBasketSet UiDataManager::basketSet() const
{
    std::lock_guard<std::mutex> lock(m_mtxData);
    return m_basketSet;
}

int UiDataManager::currentEtfCount() const
{
    std::lock_guard<std::mutex> lock(m_mtxData);
    return m_basketSet.units;
}
