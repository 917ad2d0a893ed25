#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/CTradeRefreshPublisher.h"
#include "platform/win32/Win32.h"
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

// The trade connection's refresh under load: a thread publishes changed answers of one function
// faster than the window handles their messages, as the exchange pushes while the GUI thread is
// busy. Every message the window gets must point to an answer that is still there (a freed one
// is a use after free for AddressSanitizer and a race with the free for ThreadSanitizer).
namespace {

constexpr int ServerId = 7;
constexpr int FunctionId = 110302;   // the holdings, refreshed by the connection
constexpr int Answers = 3000;        // far more than the store keeps of answers nobody holds

struct Record
{
    std::int64_t serial;
    char text[56];
};

// A window that reads the head of every trade answer it is posted, at once, as the modules do.
class AnswerReader : public QWidget
{
public:
    int read = 0;
    int wrongIds = 0;

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_TRADE_ANSWER || !msg->wParam)
            return false;
        AnswerHead head;
        std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof(head));
        ++read;
        if (head.id != FunctionId)
            ++wrongIds;
        *result = 0;
        return true;
    }
};

} // namespace

TEST(RefreshPublisherStress, EveryPostedAnswerOutlivesItsMessage)
{
    CTradeRefreshPublisher& publisher = CTradeRefreshPublisher::instance();
    publisher.clear();
    AnswerReader window;
    publisher.watch(ServerId, FunctionId, win32::handleOf(&window), WM_TRADE_ANSWER);

    std::atomic<int> published{0};
    std::thread pusher([&] {
        for (int i = 0; i < Answers; ++i) {
            TradeAnswer answer;
            Record record{};
            record.serial = i;
            std::snprintf(record.text, sizeof record.text, "holding %d", i);
            answer.addPart(1, record);
            publisher.publish(ServerId, FunctionId, std::move(answer));
            ++published;
        }
    });
    // The window's thread is busy meanwhile: its messages queue up behind the refreshes.
    while (published.load() < Answers) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        testkit::processEvents();
    }
    pusher.join();
    ASSERT_TRUE(testkit::processEventsUntil([&] { return window.read == Answers; }, std::chrono::seconds(30)))
        << window.read << " of " << Answers << " answers reached the window";
    EXPECT_EQ(window.wrongIds, 0);
    publisher.clear();
}
