#include "platform/testkit/TestSupport.h"
#include "platform/win32/Clock.h"
#include "platform/win32/MessageReceiver.h"
#include "platform/win32/WindowMessages.h"
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr UINT WM_TEST = WM_USER + 77;
constexpr UINT WM_TEST_DELETE_SELF = WM_USER + 78;

struct Received
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    QByteArray eventType;
    QThread* thread;
};

// What a handler of the tests answers, so that SendMessage shows it got the handler's result.
LRESULT answerFor(const MSG& msg)
{
    return static_cast<LRESULT>(msg.wParam) * 3 + 1;
}

// A widget that records the user messages reaching its nativeEvent and leaves the others
// (WM_CLOSE) to the default handling. The record outlives the widget, so that a message
// delivered after its death would show (and the sanitizer would catch the call).
class RecordingWidget : public QWidget
{
public:
    explicit RecordingWidget(std::vector<Received>* log) : m_log(log) {}

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        const MSG& msg = *static_cast<MSG*>(message);
        if (msg.message < WM_USER)
            return false;
        m_log->push_back({msg.hwnd, msg.message, msg.wParam, msg.lParam, msg.time, eventType, QThread::currentThread()});
        *result = answerFor(msg);
        if (msg.message == WM_TEST_DELETE_SELF)
            delete this;
        return true;
    }

private:
    std::vector<Received>* m_log;
};

// The same for an object that is not a widget.
class RecordingReceiver : public QObject, public win32::MessageReceiver
{
public:
    explicit RecordingReceiver(std::vector<Received>* log) : m_log(log) {}

    bool onWindowMessage(const MSG& msg, LRESULT* result) override
    {
        m_log->push_back({msg.hwnd, msg.message, msg.wParam, msg.lParam, msg.time, QByteArray(), QThread::currentThread()});
        handled.fetch_add(1, std::memory_order_release);   // a test on another thread waits on this, not on the log
        *result = answerFor(msg);
        if (msg.message == WM_TEST_DELETE_SELF)
            delete this;
        return true;
    }

    std::atomic<int> handled{0};

private:
    std::vector<Received>* m_log;
};

// Parameters that need all 64 bits, as the pointers that messages carry do.
WPARAM wParamOf(int i)
{
    return (WPARAM(1) << 40) + static_cast<WPARAM>(i);
}

LPARAM lParamOf(int i)
{
    return -(LPARAM(1) << 36) - i;
}

void expectPostedFromWorkerInOrder(QObject* target, const std::vector<Received>& log, const QByteArray& eventType)
{
    constexpr int count = 500;
    const HWND hwnd = win32::handleOf(target);
    std::atomic<int> refused{0};
    std::thread worker([&] {
        for (int i = 0; i < count; ++i) {
            if (!PostMessage(hwnd, WM_TEST, wParamOf(i), lParamOf(i)))
                ++refused;
        }
    });
    worker.join();
    EXPECT_EQ(refused.load(), 0);
    ASSERT_TRUE(testkit::processEventsUntil([&] { return log.size() >= count; }));
    testkit::processEvents();
    ASSERT_EQ(log.size(), size_t(count));
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const Received& r = log[static_cast<size_t>(i)];
        EXPECT_EQ(r.hwnd, hwnd);
        EXPECT_EQ(r.message, WM_TEST);
        EXPECT_EQ(r.wParam, wParamOf(i));
        EXPECT_EQ(r.lParam, lParamOf(i));
        EXPECT_EQ(r.eventType, eventType);
        EXPECT_EQ(r.thread, QThread::currentThread());
    }
}

} // namespace

TEST(WindowMessages, PostedFromWorkerReachWidgetNativeEventInOrder)
{
    std::vector<Received> log;
    RecordingWidget widget(&log);
    expectPostedFromWorkerInOrder(&widget, log, "windows_generic_MSG");
}

TEST(WindowMessages, PostedFromWorkerReachMessageReceiverInOrder)
{
    std::vector<Received> log;
    RecordingReceiver receiver(&log);
    expectPostedFromWorkerInOrder(&receiver, log, QByteArray());
}

TEST(WindowMessages, MessageTimeComesFromTheClock)
{
    win32::ManualClock clock(123456);
    win32::ScopedClock installed(&clock);
    std::vector<Received> log;
    RecordingReceiver receiver(&log);
    ASSERT_TRUE(PostMessage(win32::handleOf(&receiver), WM_TEST, 1, 2));
    clock.advance(500);
    ASSERT_TRUE(testkit::processEventsUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log[0].time, 123456u);
}

TEST(WindowHandles, GivenOnceNeverZeroOrReservedAndNeverReused)
{
    EXPECT_EQ(win32::handleOf(nullptr), 0u);
    std::set<HWND> seen;
    for (int i = 0; i < 100000; ++i) {
        auto* object = new QObject;
        const HWND hwnd = win32::handleOf(object);
        ASSERT_EQ(win32::handleOf(object), hwnd);
        ASSERT_NE(hwnd, 0u);
        ASSERT_NE(hwnd, 100000u);
        ASSERT_LT(hwnd, 0x80000000u);
        ASSERT_TRUE(seen.insert(hwnd).second) << "handle " << hwnd << " given twice";
        ASSERT_TRUE(IsWindow(hwnd));
        ASSERT_EQ(win32::objectOf(hwnd), object);
        delete object;
        ASSERT_FALSE(IsWindow(hwnd));
        ASSERT_EQ(win32::objectOf(hwnd), nullptr);
    }
}

TEST(WindowMessages, UnknownOrDeadHandleIsRefused)
{
    std::vector<Received> log;
    EXPECT_FALSE(PostMessage(0, WM_TEST, 1, 2));
    EXPECT_FALSE(PostMessage(0x7FFFFFF0, WM_TEST, 1, 2));
    EXPECT_EQ(SendMessage(0x7FFFFFF0, WM_TEST, 1, 2), 0);
    EXPECT_FALSE(IsWindow(0));

    auto* receiver = new RecordingReceiver(&log);
    const HWND hwnd = win32::handleOf(receiver);
    EXPECT_TRUE(IsWindow(hwnd));
    delete receiver;
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, WM_TEST, 1, 2));
    EXPECT_EQ(SendMessage(hwnd, WM_TEST, 1, 2), 0);
    std::thread([&] { EXPECT_EQ(SendMessage(hwnd, WM_TEST, 1, 2), 0); }).join();
    testkit::processEvents();
    EXPECT_TRUE(log.empty());
}

TEST(WindowMessages, QueuedBeforeTheTargetDiesIsNeverDelivered)
{
    std::vector<Received> log;
    auto* widget = new RecordingWidget(&log);
    auto* receiver = new RecordingReceiver(&log);
    const HWND widgetHandle = win32::handleOf(widget);
    const HWND receiverHandle = win32::handleOf(receiver);
    std::thread([&] {
        for (int i = 0; i < 10; ++i) {
            EXPECT_TRUE(PostMessage(widgetHandle, WM_TEST, wParamOf(i), 0));
            EXPECT_TRUE(PostMessage(receiverHandle, WM_TEST, wParamOf(i), 0));
        }
    }).join();
    delete widget;
    delete receiver;
    testkit::processEvents();
    testkit::processEvents();
    EXPECT_TRUE(log.empty());
}

// Under the sanitizers: a worker posts to whatever handle is current while the GUI thread
// keeps creating and deleting the targets; every message must meet a live target of its own.
TEST(WindowMessages, PostingWhileTargetsComeAndGoIsSafe)
{
    class CheckingReceiver : public QObject, public win32::MessageReceiver
    {
    public:
        explicit CheckingReceiver(std::atomic<int>* wrong) : m_wrong(wrong) { m_hwnd = win32::handleOf(this); }
        bool onWindowMessage(const MSG& msg, LRESULT*) override
        {
            if (msg.hwnd != m_hwnd)
                ++*m_wrong;
            return true;
        }
        HWND m_hwnd;

    private:
        std::atomic<int>* m_wrong;
    };

    std::atomic<int> wrong{0};
    std::atomic<HWND> current{0};
    std::atomic<bool> stop{false};
    std::atomic<long> posted{0};
    std::thread worker([&] {
        while (!stop.load()) {
            if (PostMessage(current.load(), WM_TEST, 0, 0))
                ++posted;
        }
    });
    // at least 2,000 targets, and on until the poster has posted into live ones many times: on a
    // busy machine its thread may not even run during the first rounds
    constexpr long postsWanted = 500;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int round = 0; round < 2000 || (posted.load() < postsWanted && std::chrono::steady_clock::now() < end);
         ++round) {
        auto* target = new CheckingReceiver(&wrong);
        current.store(target->m_hwnd);
        std::this_thread::yield();
        QCoreApplication::processEvents();
        std::this_thread::yield();
        delete target;
    }
    stop.store(true);
    worker.join();
    testkit::processEvents();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(posted.load(), postsWanted);
}

TEST(WindowMessages, SendOnTheTargetThreadCallsTheHandlerAtOnce)
{
    std::vector<Received> log;
    RecordingWidget widget(&log);
    RecordingReceiver receiver(&log);
    EXPECT_EQ(SendMessage(win32::handleOf(&widget), WM_TEST, 5, 0), 16);
    EXPECT_EQ(SendMessage(win32::handleOf(&receiver), WM_TEST, 7, 0), 22);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].eventType, "windows_generic_MSG");
    EXPECT_EQ(log[1].wParam, 7u);
}

TEST(WindowMessages, SendFromAnotherThreadWaitsForTheTargetThread)
{
    std::vector<Received> log;
    RecordingWidget widget(&log);
    RecordingReceiver receiver(&log);
    const HWND widgetHandle = win32::handleOf(&widget);
    const HWND receiverHandle = win32::handleOf(&receiver);
    std::atomic<bool> done{false};
    LRESULT widgetResult = 0;
    LRESULT receiverResult = 0;
    std::thread worker([&] {
        widgetResult = SendMessage(widgetHandle, WM_TEST, 100, 0);
        receiverResult = SendMessage(receiverHandle, WM_TEST, 200, 0);
        done = true;
    });
    EXPECT_TRUE(testkit::processEventsUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(widgetResult, 301);
    EXPECT_EQ(receiverResult, 601);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].thread, QThread::currentThread());
    EXPECT_EQ(log[1].thread, QThread::currentThread());
}

// The handler deletes its own object: the result still reaches the sender, and nothing of
// the dead object or its port is touched afterwards.
TEST(WindowMessages, HandlerThatDeletesItsTargetStillAnswers)
{
    std::vector<Received> log;
    auto* widget = new RecordingWidget(&log);
    auto* receiver = new RecordingReceiver(&log);
    const HWND widgetHandle = win32::handleOf(widget);
    const HWND receiverHandle = win32::handleOf(receiver);
    LRESULT widgetResult = 0;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        widgetResult = SendMessage(widgetHandle, WM_TEST_DELETE_SELF, 4, 0);
        done = true;
    });
    ASSERT_TRUE(PostMessage(receiverHandle, WM_TEST_DELETE_SELF, 5, 0));
    ASSERT_TRUE(PostMessage(receiverHandle, WM_TEST, 6, 0));
    EXPECT_TRUE(testkit::processEventsUntil([&] { return done.load(); }));
    worker.join();
    testkit::processEvents();
    EXPECT_EQ(widgetResult, 13);
    EXPECT_FALSE(IsWindow(widgetHandle));
    EXPECT_FALSE(IsWindow(receiverHandle));
    ASSERT_EQ(log.size(), 2u);   // the message after the receiver's death is dropped
}

namespace {

// True while a thread of this process sleeps in the kernel, as a sender blocked on its reply does.
bool threadIsWaiting(DWORD thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

} // namespace

// A sender waits on a target that dies before its message comes up: it gets 0 (whether
// its message was still queued or came after the death) and the handler never runs.
TEST(WindowMessages, SendToTargetThatDiesFirstAnswersZero)
{
    std::vector<Received> log;
    auto* receiver = new RecordingReceiver(&log);
    const HWND hwnd = win32::handleOf(receiver);
    ASSERT_TRUE(PostMessage(hwnd, WM_TEST_DELETE_SELF, 0, 0));
    std::atomic<bool> sending{false};
    std::atomic<bool> done{false};
    std::atomic<DWORD> senderThread{0};
    LRESULT result = -1;
    std::thread worker([&] {
        senderThread = GetCurrentThreadId();
        sending = true;
        result = SendMessage(hwnd, WM_TEST, 9, 0);
        done = true;
    });
    while (!sending.load())
        std::this_thread::yield();
    // The send is queued once the sender waits for its reply.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done.load() && !threadIsWaiting(senderThread.load()) && std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
    EXPECT_TRUE(done.load() || threadIsWaiting(senderThread.load())) << "the sender never came to wait";
    EXPECT_TRUE(testkit::processEventsUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(result, 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, WM_TEST_DELETE_SELF);
}

TEST(WindowMessages, ObjectMovedToAnotherThreadGetsItsMessagesThere)
{
    std::vector<Received> log;
    auto* receiver = new RecordingReceiver(&log);
    const HWND hwnd = win32::handleOf(receiver);
    QThread worker;
    worker.start();
    receiver->moveToThread(&worker);

    // The port moved with the object: every message is handled on the worker.
    ASSERT_TRUE(PostMessage(hwnd, WM_TEST, 1, 0));
    ASSERT_TRUE(testkit::processEventsUntil([&] { return receiver->handled.load(std::memory_order_acquire) > 0; }));
    std::atomic<LRESULT> result{0};
    std::thread sender([&] { result = SendMessage(hwnd, WM_TEST, 2, 0); });
    sender.join();
    EXPECT_EQ(result.load(), 7);
    EXPECT_EQ(SendMessage(hwnd, WM_TEST, 3, 0), 10);   // from the GUI thread, now another thread

    // It deletes itself on its own thread, so that nothing but the messages crosses Qt's queue.
    ASSERT_TRUE(PostMessage(hwnd, WM_TEST_DELETE_SELF, 0, 0));
    EXPECT_TRUE(testkit::processEventsUntil([&] { return !IsWindow(hwnd); }));
    worker.quit();
    worker.wait();
    ASSERT_EQ(log.size(), 4u);
    for (const Received& r : log)
        EXPECT_EQ(r.thread, &worker);
    EXPECT_EQ(log[0].wParam, 1u);
    EXPECT_EQ(log[1].wParam, 2u);
}

TEST(WindowMessages, CloseLeftToTheDefaultClosesTheWidget)
{
    std::vector<Received> log;
    RecordingWidget widget(&log);
    widget.show();
    ASSERT_TRUE(widget.isVisible());
    ASSERT_TRUE(PostMessage(win32::handleOf(&widget), WM_CLOSE, 0, 0));
    EXPECT_TRUE(testkit::processEventsUntil([&] { return !widget.isVisible(); }));
    EXPECT_TRUE(IsWindow(win32::handleOf(&widget)));
}

TEST(Threads, CurrentThreadIdIsStablePerThread)
{
    const DWORD mine = GetCurrentThreadId();
    EXPECT_EQ(GetCurrentThreadId(), mine);
    EXPECT_EQ(mine, static_cast<DWORD>(::getpid()));   // the main thread's id is the process id
    DWORD other = 0;
    DWORD otherAgain = 0;
    std::thread([&] {
        other = GetCurrentThreadId();
        otherAgain = GetCurrentThreadId();
    }).join();
    EXPECT_NE(other, mine);
    EXPECT_EQ(other, otherAgain);
}

namespace {

// A receiver for the thread tests: what reached it, and on which thread, without a lock.
class ThreadReceiver : public QObject, public win32::MessageReceiver
{
public:
    std::atomic<int> handled{0};
    std::atomic<QThread*> lastThread{nullptr};

    bool onWindowMessage(const MSG& msg, LRESULT* result) override
    {
        lastThread = QThread::currentThread();
        *result = answerFor(msg);
        ++handled;
        if (msg.message == WM_TEST_DELETE_SELF)
            delete this;
        return true;
    }
};

bool waitHandled(const ThreadReceiver& receiver, int count)
{
    for (int i = 0; i < 2500 && receiver.handled.load() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return receiver.handled.load() == count;
}

} // namespace

// The trading modules' workers take their handles in their constructors and are then moved:
// the GUI thread they left runs no event loop here, so nothing may depend on it.
TEST(WindowMessages, DeliveryFollowsAnObjectMovedAfterItTookItsHandle)
{
    auto* receiver = new ThreadReceiver;
    const HWND hwnd = win32::handleOf(receiver);
    ASSERT_TRUE(PostMessage(hwnd, WM_TEST, 1, 0));   // queued before the move
    QThread worker;
    worker.start();
    receiver->moveToThread(&worker);

    ASSERT_TRUE(PostMessage(hwnd, WM_TEST, 2, 0));
    std::atomic<LRESULT> fromThird{0};
    std::thread sender([&] { fromThird = SendMessage(hwnd, WM_TEST, 3, 0); });
    sender.join();
    EXPECT_EQ(fromThird.load(), 10);
    EXPECT_EQ(SendMessage(hwnd, WM_TEST, 4, 0), 13);   // from the thread it left
    EXPECT_TRUE(waitHandled(*receiver, 4));
    EXPECT_EQ(receiver->lastThread.load(), &worker);

    // It deletes itself on its own thread, so that nothing but the messages crosses Qt's queue.
    ASSERT_TRUE(PostMessage(hwnd, WM_TEST_DELETE_SELF, 0, 0));
    EXPECT_TRUE(testkit::processEventsUntil([&] { return !IsWindow(hwnd); }));
    worker.quit();
    worker.wait();
}

TEST(WindowMessages, DoneRunsOnceAfterTheHandlerOrWhenTheMessageIsDropped)
{
    std::vector<Received> log;
    auto* widget = new RecordingWidget(&log);
    const HWND hwnd = win32::handleOf(widget);
    int done = 0;
    ASSERT_TRUE(win32::postMessageUntilHandled(hwnd, WM_TEST, 1, 0, [&] {
        ++done;
        EXPECT_EQ(log.size(), 1u);   // after the handler, not before
    }));
    EXPECT_EQ(done, 0);
    ASSERT_TRUE(testkit::processEventsUntil([&] { return done == 1; }));

    ASSERT_TRUE(win32::postMessageUntilHandled(hwnd, WM_TEST, 2, 0, [&] { ++done; }));
    delete widget;   // dropped unhandled
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(win32::postMessageUntilHandled(hwnd, WM_TEST, 3, 0, [&] { ++done; }));
    EXPECT_EQ(done, 3);
    testkit::processEvents();
    EXPECT_EQ(done, 3);
    EXPECT_EQ(log.size(), 1u);
}
