/*
 * Checks how answer records travel from a bridge's window to the workers in its worker thread. The
 * helpers build a record with a recognisable byte pattern and put its address in a window message,
 * and the tests compare what comes out with the original. They begin with direct calls of the
 * window handler, go on to messages posted from another thread and to records sent through queued
 * signals, and end by closing some of several open windows. Messages carry addresses, not copies,
 * so a record has to live until its message is handled.
 */
#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/bridge/modulemetatypes.h"
#include "fundbasket/common/etfrecords.h"
#include "fundbasket/main/fundbasket.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/operatehelper.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/ThreadOrder.h"
#include "platform/win32/WindowMessages.h"
#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

// A bridge whose window handler the test calls as the message loop would.
class OpenBridge : public DataManager
{
public:
    using DataManager::DataManager;
    using DataManager::nativeEvent;
};

// Fills the whole record with seed + 7 * i, cut to a byte, so that a copy that is shifted,
// shortened or taken from the other answer differs from the original. With seed 3 the fill runs 3,
// 10, 17, and byte 37 wraps from 262 to 6.
AnswerHead answerWith(int id, int seed)
{
    AnswerHead head;
    auto* bytes = reinterpret_cast<unsigned char*>(&head);
    for (size_t i = 0; i < sizeof head; ++i)
        bytes[i] = static_cast<unsigned char>(seed + int(i) * 7);
    // Set after the fill, which would otherwise leave pattern bytes in these fields.
    head.size = 237;
    head.id = id;
    head.result = 0;
    return head;
}

QByteArray bytesOf(const AnswerHead& head)
{
    // The explicit length keeps zero bytes inside the record, such as those of the result field,
    // from ending the array early.
    return QByteArray(reinterpret_cast<const char*>(&head), sizeof head);
}

// The record goes into wParam as a bare address, so the caller keeps it alive until the message is
// handled. A null record gives wParam 0, which the tests use for a message without an answer.
MSG messageOf(HWND hwnd, UINT message, const void* record)
{
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = reinterpret_cast<WPARAM>(record);
    return msg;
}

// Counts how often each worker of a bridge is destroyed, and in which thread.
struct WorkerDeaths
{
    std::atomic<int> count[4] = {};
    std::atomic<QThread*> thread[4] = {};
    QThread* workerThread = nullptr;

    // Call it while the workers are alive, and keep this object in place until they are gone,
    // since the handlers hold its address. Index 0 is the market worker, then trade, helper and UI
    // data.
    void watch(DataManager& bridge)
    {
        workerThread = bridge.workerThread();
        QObject* workers[4] = {bridge.marketOperate(), bridge.tradeOperate(), bridge.operateHelper(),
                               bridge.uiDataManager()};
        for (int i = 0; i < 4; ++i)
            QObject::connect(workers[i], &QObject::destroyed, workers[i], [this, i] {
                // The direct connection runs this in the deleting thread, so currentThread() names
                // the thread that destroyed the worker. A queued call would be dropped with its
                // receiver.
                ++count[i];
                thread[i] = QThread::currentThread();
            }, Qt::DirectConnection);
    }
    bool allOnce() const
    {
        for (int i = 0; i < 4; ++i)
            if (count[i] != 1)
                return false;
        return true;
    }
};

// The signals are emitted on the test's thread while the receiver lives in the worker thread, so
// the default connection type queues them and copies the arguments by their registered types.
class RecordSender : public QObject
{
    Q_OBJECT
signals:
    void monitor(ETFMonitor record);
    void monitors(QList<ETFMonitor> records);
    void row(BasketListInfo record);
    void rows(QList<BasketListInfo> records);
    void basketSet(UiBasketSet set);
    void paths(QList<QString> filePaths);
};

// The slots report an amount to note(): 1 for a single record, the length for a list, the units
// for a basket set. The sum thus shows that the contents arrived, not just the calls.
class RecordReceiver : public QObject
{
    Q_OBJECT
public:
    std::atomic<int> received{0};
    std::atomic<int> total{0};
    std::atomic<bool> elsewhere{false};
    std::atomic<QThread*> expected{nullptr};
    std::string code;   // written in the worker before the count it is read after

    bool allInThread(QThread* thread) const { return !elsewhere && expected == thread; }

public slots:
    void onMonitor(ETFMonitor record)
    {
        win32::pickUp(this);   // built on the test's thread before it moved here
        code = record.code;
        note(1);
    }
    void onMonitors(QList<ETFMonitor> records) { note(records.size()); }
    void onRow(BasketListInfo) { note(1); }
    void onRows(QList<BasketListInfo> records) { note(records.size()); }
    void onBasketSet(UiBasketSet set) { note(set.units); }
    void onPaths(QList<QString> filePaths) { note(filePaths.size()); }

private:
    void note(int amount)
    {
        QThread* now = QThread::currentThread();
        QThread* none = nullptr;
        // The first call swaps null for its own thread. In later calls the exchange fails, and
        // they pass if the stored thread is the one they run in.
        if (!expected.compare_exchange_strong(none, now) && expected != now)
            elsewhere = true;
        total += amount;
        // Counted last, so a reader that sees the sixth call also sees the full total and the code
        // string.
        ++received;
    }
};

} // namespace

TEST(MessageBridge, EachAnswerGivesOneSignalWithTheRecordsBytes)
{
    QWidget owner;
    OpenBridge bridge(&owner);
    QSignalSpy market(&bridge, &DataManager::newMarketMessage);
    QSignalSpy trade(&bridge, &DataManager::newTradeMessage);
    const AnswerHead marketAnswer = answerWith(1101, 3);
    const AnswerHead tradeAnswer = answerWith(110200, 11);
    long result = 77;

    MSG msg = messageOf(win32::handleOf(&bridge), WM_MARKET_ANSWER, &marketAnswer);
    EXPECT_TRUE(bridge.nativeEvent("windows_generic_MSG", &msg, &result));
    msg = messageOf(win32::handleOf(&bridge), WM_TRADE_ANSWER, &tradeAnswer);
    EXPECT_TRUE(bridge.nativeEvent("windows_generic_MSG", &msg, &result));
    EXPECT_EQ(result, 77);   // left alone
    ASSERT_EQ(market.count(), 1);
    ASSERT_EQ(trade.count(), 1);
    EXPECT_EQ(market.at(0).at(0).toByteArray(), bytesOf(marketAnswer));
    EXPECT_EQ(trade.at(0).at(0).toByteArray(), bytesOf(tradeAnswer));
    EXPECT_EQ(market.at(0).at(0).toByteArray().size(), 237);

    // without a record, or for other messages and kinds, nothing is emitted
    for (UINT number : {WM_MARKET_ANSWER, WM_TRADE_ANSWER}) {
        // The message number is right but wParam is 0, so the handler has to decline instead of
        // reading through a null address.
        msg = messageOf(win32::handleOf(&bridge), number, nullptr);
        EXPECT_FALSE(bridge.nativeEvent("windows_generic_MSG", &msg, &result));
    }
    // Here the record is valid and the message number alone is wrong. Further down, the market
    // message accepted earlier is refused because of its event type name.
    msg = messageOf(win32::handleOf(&bridge), WM_TRADESET_CHANGED, &tradeAnswer);
    EXPECT_FALSE(bridge.nativeEvent("windows_generic_MSG", &msg, &result));
    msg = messageOf(win32::handleOf(&bridge), WM_MARKET_ANSWER, &marketAnswer);
    EXPECT_FALSE(bridge.nativeEvent("xcb_generic_event_t", &msg, &result));
    EXPECT_FALSE(bridge.nativeEvent("windows_generic_MSG", nullptr, &result));
    EXPECT_EQ(market.count(), 1);
    EXPECT_EQ(trade.count(), 1);

    // another window of the module hands its trade answer on
    msg = messageOf(0, WM_TRADE_ANSWER, nullptr);
    EXPECT_FALSE(bridge.postTradeMessage(&msg));
    EXPECT_FALSE(bridge.postTradeMessage(nullptr));
    EXPECT_EQ(trade.count(), 1);
    msg = messageOf(0, WM_TRADE_ANSWER, &tradeAnswer);
    EXPECT_TRUE(bridge.postTradeMessage(&msg));
    ASSERT_EQ(trade.count(), 2);
    EXPECT_EQ(trade.at(1).at(0).toByteArray(), bytesOf(tradeAnswer));
}

TEST(MessageBridge, PostedAnswersFromOtherThreadsReachTheWorkersInTheWorkerThread)
{
    QWidget owner;
    DataManager bridge(&owner);
    ASSERT_TRUE(bridge.workerThread()->isRunning());
    EXPECT_EQ(bridge.marketOperate()->thread(), bridge.workerThread());
    EXPECT_EQ(bridge.tradeOperate()->thread(), bridge.workerThread());
    EXPECT_EQ(bridge.operateHelper()->thread(), bridge.workerThread());
    EXPECT_EQ(bridge.uiDataManager()->thread(), bridge.workerThread());
    // the bridge's window is the reply window of both workers, and stays on the GUI thread
    EXPECT_EQ(bridge.marketOperate()->replyWindow(), win32::handleOf(&bridge));
    EXPECT_EQ(bridge.tradeOperate()->replyWindow(), win32::handleOf(&bridge));
    EXPECT_EQ(bridge.tradeOperate()->m_pMarketOperate, bridge.marketOperate());
    EXPECT_EQ(bridge.tradeOperate()->m_pUiDataManager, bridge.uiDataManager());
    EXPECT_EQ(bridge.tradeOperate()->m_pMainWidget, &owner);
    EXPECT_EQ(bridge.marketOperate()->tradeOperate(), bridge.tradeOperate());
    EXPECT_EQ(bridge.marketOperate()->uiDataManager(), bridge.uiDataManager());

    // the market-data library and the trade connection post from threads of their own
    const AnswerHead marketAnswer = answerWith(1031, 5);
    const AnswerHead tradeAnswer = answerWith(110301, 9);
    const HWND target = win32::handleOf(&bridge);
    // Posts 40 messages, two per turn, holding just the addresses of the two records, which live
    // until the waiting below is over.
    std::thread poster([&] {
        for (int i = 0; i < 20; ++i) {
            PostMessage(target, WM_MARKET_ANSWER, reinterpret_cast<WPARAM>(&marketAnswer), 0);
            PostMessage(target, WM_TRADE_ANSWER, reinterpret_cast<WPARAM>(&tradeAnswer), 0);
        }
    });
    poster.join();
    // Both counts have to be exactly 20 at the same moment. The messages were posted to a window
    // of this thread, so it has to process events while it waits.
    EXPECT_TRUE(testkit::processEventsUntil([&] {
        return bridge.marketOperate()->marketMessageCount() == 20 && bridge.tradeOperate()->tradeMessageCount() == 20;
    }));
}

TEST(MessageBridge, RegisteredTypesTravelQueuedIntoTheWorkerThread)
{
    QWidget owner;
    DataManager bridge(&owner);
    // A name that isn't registered gives UnknownType, and a queued call with such an argument
    // would not be delivered.
    for (const char* name : ModuleMetaTypes::Names)
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;

    RecordSender sender;
    RecordReceiver receiver;
    receiver.moveToThread(bridge.workerThread());
    // connections by name, as queued calls find their argument types
    ASSERT_TRUE(QObject::connect(&sender, SIGNAL(monitor(ETFMonitor)), &receiver, SLOT(onMonitor(ETFMonitor))));
    ASSERT_TRUE(QObject::connect(&sender, SIGNAL(monitors(QList<ETFMonitor>)), &receiver,
                                 SLOT(onMonitors(QList<ETFMonitor>))));
    ASSERT_TRUE(QObject::connect(&sender, SIGNAL(row(BasketListInfo)), &receiver, SLOT(onRow(BasketListInfo))));
    ASSERT_TRUE(QObject::connect(&sender, SIGNAL(rows(QList<BasketListInfo>)), &receiver,
                                 SLOT(onRows(QList<BasketListInfo>))));
    ASSERT_TRUE(QObject::connect(&sender, SIGNAL(basketSet(UiBasketSet)), &receiver, SLOT(onBasketSet(UiBasketSet))));
    ASSERT_TRUE(QObject::connect(&sender, SIGNAL(paths(QList<QString>)), &receiver, SLOT(onPaths(QList<QString>))));

    ETFMonitor one{};
    std::strcpy(one.code, "159915");
    UiBasketSet set;
    set.units = 7;
    // Pairs with pickUp() in onMonitor() and so stands before the first emission. The monitor
    // signal goes first because queued calls from one thread reach a receiver in order, which puts
    // the pick-up ahead of the other slots.
    win32::handOff(&receiver);
    emit sender.monitor(one);
    emit sender.monitors(QList<ETFMonitor>() << one << one);
    emit sender.row(BasketListInfo{});
    emit sender.rows(QList<BasketListInfo>() << BasketListInfo{} << BasketListInfo{} << BasketListInfo{});
    emit sender.basketSet(set);
    emit sender.paths(QList<QString>{QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    EXPECT_TRUE(testkit::processEventsUntil([&] { return receiver.received == 6; }));
    EXPECT_TRUE(receiver.allInThread(bridge.workerThread()));
    EXPECT_EQ(receiver.total, 1 + 2 + 1 + 3 + 7 + 2);
    EXPECT_EQ(receiver.code, "159915");
    // A QObject can be pushed to another thread only from the one it lives in, so the move runs in
    // the worker. Blocking makes sure it is done before the receiver, a local of this test, is
    // destroyed here.
    QMetaObject::invokeMethod(&receiver, [&receiver] { receiver.moveToThread(qApp->thread()); },
                              Qt::BlockingQueuedConnection);
}

TEST(MessageBridge, ClosingTwoOfFourWindowsEndsOnlyTheirThreadsAndWorkers)
{
    // Declared before deaths and therefore destroyed after it, so the windows are cleared by hand
    // below while the handlers still have counters to write to.
    std::vector<std::unique_ptr<fundbasket>> windows;
    WorkerDeaths deaths[4];
    for (int i = 0; i < 4; ++i) {
        windows.emplace_back(new fundbasket(nullptr));
        deaths[i].watch(windows.back()->dataManager());
    }
    testkit::processEvents();
    // An empty slot stays behind, so windows 0 and 2 keep their indexes. No events are processed
    // before the checks: the workers have to be gone when the window's destructor returns.
    windows[1].reset();
    windows[3].reset();
    for (int i : {1, 3}) {
        EXPECT_TRUE(deaths[i].allOnce()) << i;
        // The thread pointers are compared as addresses and not followed, since the thread objects
        // may be gone with their windows.
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(deaths[i].thread[w].load(), deaths[i].workerThread) << i << " worker " << w;
    }
    // the other two still run and still take answers
    const AnswerHead answer = answerWith(1101, 1);
    for (int i : {0, 2}) {
        DataManager& bridge = windows[size_t(i)]->dataManager();
        EXPECT_TRUE(bridge.workerThread()->isRunning());
        EXPECT_EQ(deaths[i].count[0], 0);
        PostMessage(win32::handleOf(&bridge), WM_MARKET_ANSWER, reinterpret_cast<WPARAM>(&answer), 0);
        EXPECT_TRUE(testkit::processEventsUntil([&] { return bridge.marketOperate()->marketMessageCount() == 1; }));
    }
    windows.clear();
    for (const WorkerDeaths& death : deaths)
        EXPECT_TRUE(death.allOnce());
    EXPECT_EQ(fundbasket::openCount(), 0);
}

#include "MessageBridgeTest.moc"
