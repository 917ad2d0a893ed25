#pragma once

#include "platform/win32/Win32Types.h"
#include <QByteArray>
#include <QWidget>
#include <atomic>
#include <memory>

struct AnswerHead;
class MarketOperate;
class OperateHelper;
class QThread;
class TradeOperate;
class UiDataManager;

// The message bridge of one module window: a hidden widget whose window receives the answers
// of every market and trade request of that window and turns them into signals carrying a
// copy of the answer head. It owns the window's worker thread and the four objects in it.
class DataManager : public QWidget
{
    Q_OBJECT

public:
    // owner: the module's main widget that holds this object; not a Qt parent.
    explicit DataManager(QWidget* owner);
    ~DataManager() override;

    // Hands a trade answer that reached another window of the module to the trade worker:
    // false, and nothing emitted, when the message or its first parameter is null.
    bool postTradeMessage(const MSG* message);

    QWidget* ownerWidget() const { return m_pOwnerWidget; }
    QThread* workerThread() const { return m_pWorkerThread; }
    MarketOperate* marketOperate() const { return m_pMarketOperate; }
    TradeOperate* tradeOperate() const { return m_pTradeOperate; }
    OperateHelper* operateHelper() const { return m_pOperateHelper; }
    UiDataManager* uiDataManager() const { return m_pUiDataManager; }

    // The size of the answer copies: the packed answer head.
    static constexpr int AnswerSize = 237;
    // Reads a copy back into a head; false for a copy of another size.
    static bool readAnswer(const QByteArray& copy, AnswerHead& head);

signals:
    void newMarketMessage(QByteArray ans);
    void newTradeMessage(QByteArray ans);

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    static void registerMetaTypes();
    void createWorkers();

    QWidget* const m_pOwnerWidget;
    QThread* m_pWorkerThread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_spWorkersGone = std::make_shared<std::atomic<bool>>(false);
    MarketOperate* m_pMarketOperate = nullptr;
    TradeOperate* m_pTradeOperate = nullptr;
    OperateHelper* m_pOperateHelper = nullptr;
    UiDataManager* m_pUiDataManager = nullptr;
};
