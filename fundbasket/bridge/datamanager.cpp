#include "fundbasket/bridge/datamanager.h"

#include "fundbasket/bridge/modulemetatypes.h"
#include "fundbasket/common/logcategories.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/operatehelper.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/ThreadOrder.h"
#include "platform/win32/WindowMessages.h"
#include <QThread>
#include <cstring>

static_assert(sizeof(AnswerHead) == DataManager::AnswerSize);

DataManager::DataManager(QWidget* owner)
    : QWidget(nullptr)
    , m_pOwnerWidget(owner)
{
    registerMetaTypes();
    createWorkers();
    qCDebug(logNormal) << "create DataManager";
}

DataManager::~DataManager()
{
    qCDebug(logNormal) << "delete DataManager";
    // finished runs the workers' deleteLater in the worker thread, and the thread carries out
    // those deletions before it exits, so every worker is gone once wait returns
    win32::quitAndWait(m_pWorkerThread);
    if (!m_spWorkersGone->load(std::memory_order_acquire))
        qCWarning(logNormal) << "the worker thread ended before its workers were deleted";
    m_pMarketOperate = nullptr;
    m_pTradeOperate = nullptr;
    m_pOperateHelper = nullptr;
    m_pUiDataManager = nullptr;
}

void DataManager::registerMetaTypes()
{
    ModuleMetaTypes::registerAll();
}

void DataManager::createWorkers()
{
    m_pWorkerThread = new QThread(this);
    const HWND replyWindow = win32::handleOf(this);

    m_pMarketOperate = new MarketOperate(replyWindow);
    connect(m_pWorkerThread, &QThread::started, m_pMarketOperate, &MarketOperate::startOperate);
    connect(m_pWorkerThread, &QThread::finished, m_pMarketOperate, &QObject::deleteLater);
    connect(this, &DataManager::newMarketMessage, m_pMarketOperate, &MarketOperate::newMarketMessage);
    m_pMarketOperate->moveToThread(m_pWorkerThread);

    m_pTradeOperate = new TradeOperate(replyWindow);
    connect(m_pWorkerThread, &QThread::started, m_pTradeOperate, &TradeOperate::startOperate);
    connect(m_pWorkerThread, &QThread::finished, m_pTradeOperate, &QObject::deleteLater);
    connect(this, &DataManager::newTradeMessage, m_pTradeOperate, &TradeOperate::newTradeMessage);
    m_pTradeOperate->moveToThread(m_pWorkerThread);

    m_pOperateHelper = new OperateHelper(nullptr);
    connect(m_pWorkerThread, &QThread::finished, m_pOperateHelper, &QObject::deleteLater);
    m_pOperateHelper->moveToThread(m_pWorkerThread);

    m_pUiDataManager = new UiDataManager(nullptr);
    connect(m_pWorkerThread, &QThread::finished, m_pUiDataManager, &QObject::deleteLater);
    m_pUiDataManager->moveToThread(m_pWorkerThread);
    win32::orderThreadEnd(m_pWorkerThread);

    // the cross-links exist before the thread runs and never change afterwards
    m_pMarketOperate->setTradeOperate(m_pTradeOperate);
    m_pMarketOperate->setUiDataManager(m_pUiDataManager);
    m_pTradeOperate->m_pMarketOperate = m_pMarketOperate;
    m_pTradeOperate->m_pUiDataManager = m_pUiDataManager;
    m_pTradeOperate->m_pMainWidget = m_pOwnerWidget;
    // the basket rows read the trade worker's holdings and its earlier sells, and value Hong
    // Kong constituents at the rates its answers bring
    m_pMarketOperate->setTradeSource(
        {[trade = m_pTradeOperate](const char* code, CTZStockAnsFun0302* out) { return trade->findHolding(code, out); },
         [trade = m_pTradeOperate] { return trade->sellHistory(); }});
    connect(m_pTradeOperate, &TradeOperate::stockHKrateUpdated, m_pMarketOperate, &MarketOperate::stockHKrateQuery,
            Qt::DirectConnection);

    // deleted after the workers, on their thread: its end tells the closing window (and
    // ThreadSanitizer, which does not see Qt's wait) that the workers are gone
    auto* lastOnThread = new QObject;
    connect(lastOnThread, &QObject::destroyed, lastOnThread,
            [gone = m_spWorkersGone] { gone->store(true, std::memory_order_release); }, Qt::DirectConnection);
    connect(m_pWorkerThread, &QThread::finished, lastOnThread, &QObject::deleteLater);
    lastOnThread->moveToThread(m_pWorkerThread);

    m_pWorkerThread->start(QThread::InheritPriority);
}

bool DataManager::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType != "windows_generic_MSG" || !message)
        return QWidget::nativeEvent(eventType, message, result);
    const MSG* msg = static_cast<const MSG*>(message);
    // the senders reuse the record behind the parameter, so it is copied at once; only the
    // terminal's own libraries can post here, and each points to a whole answer head
    switch (msg->message) {
    case WM_MARKET_ANSWER:
        if (!msg->wParam)
            return false;
        emit newMarketMessage(QByteArray(reinterpret_cast<const char*>(msg->wParam), AnswerSize));
        return true;
    case WM_TRADE_ANSWER:
        return postTradeMessage(msg);
    default:
        return QWidget::nativeEvent(eventType, message, result);
    }
}

bool DataManager::postTradeMessage(const MSG* message)
{
    if (!message || !message->wParam)
        return false;
    emit newTradeMessage(QByteArray(reinterpret_cast<const char*>(message->wParam), AnswerSize));
    return true;
}

bool DataManager::readAnswer(const QByteArray& copy, AnswerHead& head)
{
    if (copy.size() != AnswerSize)
        return false;
    std::memcpy(&head, copy.constData(), sizeof head);
    return true;
}
