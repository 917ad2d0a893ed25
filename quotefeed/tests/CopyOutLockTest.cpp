/*
 * Shows with real threads that a store gets through while another thread is stuck in the middle of
 * copying a series out. CopyCases supplies a futures tick cache and a futures minute cache, each
 * with a gate in its record conversion. The test fills the cache by Push, starts a copy that stops
 * at the gate, pushes one more record from a second thread and then opens the gate. The copying
 * thread has to name itself before it copies, and the gate has to be opened before either thread
 * is waited for without limit.
 */
#include "include/SeriesRecords.h"
#include "platform/quotewire/MDApiDataBlock.h"
#include "platform/quotewire/MDApiStreamRecords.h"
#include "quotefeed/maintain/CMaintianFutTickTrans.h"
#include "quotefeed/maintain/CMaintianFutureMin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A caller copying a long series out must not hold up the data thread, which stores every
// answer and push of the server: the conversion of the copy runs outside the cache lock.
namespace {

// Holds the copying caller inside the conversion of its first record until it is opened.
class Gate
{
public:
    // Announces the arrival and then sleeps; the wait releases the mutex, so WaitEntered and Open
    // can get in. The gate is never closed again: after Open, the remaining records of the copy
    // pass without stopping.
    void Hold()
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(guard, [this] { return m_open; });
    }
    // The predicate is tested before sleeping, so an arrival earlier than this call is not missed.
    // Returns false when the limit runs out first.
    bool WaitEntered(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        return m_changed.wait_for(guard, limit, [this] { return m_entered; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

// Conversions made on the copying thread wait at the gate; the data thread's stores pass.
template <class Base, class Source, class Out>
class GatedCache : public Base
{
public:
    Gate gate;
    // The default id belongs to no running thread, so conversions pass freely until a copier is
    // set; filling the cache and the first copy rely on that. Atomic because other threads may
    // compare it while it is being set.
    std::atomic<std::thread::id> copier{};

    void ConvertRecord(const Source* source, Out* out) override
    {
        if (std::this_thread::get_id() == copier.load())
            gate.Hold();
        Base::ConvertRecord(source, out);
    }
};

using GatedTicks = GatedCache<CMaintianFutTickTrans, MDAPI_FutureTick, CTZDCM_struTickTransData>;
using GatedMinutes = GatedCache<CMaintianFutureMin, MDAPI_FutureMin, CTZDCM_struFutureMinData>;

MDAPI_FutureTick FutureTick(int time)
{
    MDAPI_FutureTick t;
    std::memset(&t, 0, sizeof(t));
    t.market = 2;
    std::strncpy(t.code, "IF2406", sizeof(t.code) - 1);
    t.date = 20240603;
    t.time = time;
    t.price = 35900000;
    t.volume = 1;
    return t;
}

MDAPI_FutureMin FutureMinute(int time)
{
    MDAPI_FutureMin m;
    std::memset(&m, 0, sizeof(m));
    m.market = 2;
    std::strncpy(m.code, "IF2406", sizeof(m.code) - 1);
    m.date = 20240603;
    m.time = time;
    m.last = 3590;
    return m;
}

// A push of the records (no request tag), as the data thread hands it to the cache.
template <class Record>
void Push(CTZ_MarketMaintian& cache, const std::vector<Record>& records)
{
    // The block only points into the caller's vector, which therefore has to outlive the OnRspData
    // call.
    MDAPI_DataBlock block;
    std::memset(&block, 0, sizeof(block));
    block.recordCount = static_cast<std::uint32_t>(records.size());
    block.recordStride = sizeof(Record);
    block.records = reinterpret_cast<const char*>(records.data());
    MDAPI_AnsHead head;
    std::memset(&head, 0, sizeof(head));
    head.count = 1;
    const MDAPI_AnsLayout layout{1, sizeof(MDAPI_DataBlock)};
    cache.OnRspData(&head, &layout, reinterpret_cast<const char*>(&block), nullptr, 0);
}

// Turns the code record into plain bytes, since the tick and minute caches take different record
// types and CopyCase stores just one kind of request.
template <class CodeRecord>
std::vector<char> CodeOf(int market)
{
    CodeRecord record;
    std::memset(&record, 0, sizeof(record));
    std::strncpy(record.code, "IF2406", sizeof(record.code) - 1);
    record.market = market;
    std::vector<char> bytes(sizeof(record));
    std::memcpy(bytes.data(), &record, sizeof(record));
    return bytes;
}

// Gives the number of records copied, or -1 if GetData refuses. The buffer is freed here, and a
// null one is harmless to delete[].
int CopyOut(CTZ_MarketMaintian& cache, std::vector<char> code)
{
    char* out = nullptr;
    int count = 0;
    const int result = cache.GetData(0, out, count, 0, code.data(), 1, TZ_ENUM_TICKDATA{});
    delete[] out;
    return result == 0 ? count : -1;
}

// The functions hide the concrete cache type: the test holds a CTZ_MarketMaintian, which knows
// nothing of the gate or the copier.
struct CopyCase
{
    const char* name;
    std::function<std::unique_ptr<CTZ_MarketMaintian>()> make;
    std::function<Gate&(CTZ_MarketMaintian&)> gate;
    std::function<void(CTZ_MarketMaintian&)> setCopier;
    std::function<void(CTZ_MarketMaintian&, int time)> push;
    std::vector<char> code;
};

template <class Cache>
Cache& As(CTZ_MarketMaintian& cache)
{
    // Unchecked cast, valid only for the type that the same case's make function created.
    return static_cast<Cache&>(cache);
}

template <class Cache>
std::function<void(CTZ_MarketMaintian&)> CopierIsThisThread()
{
    return [](CTZ_MarketMaintian& cache) { As<Cache>(cache).copier = std::this_thread::get_id(); };
}

std::vector<CopyCase> CopyCases()
{
    return {
        {"futures ticks", [] { return std::unique_ptr<CTZ_MarketMaintian>(new GatedTicks()); },
         [](CTZ_MarketMaintian& c) -> Gate& { return As<GatedTicks>(c).gate; }, CopierIsThisThread<GatedTicks>(),
         [](CTZ_MarketMaintian& c, int time) { Push(c, std::vector<MDAPI_FutureTick>{FutureTick(time)}); },
         CodeOf<TickCodeRecord>(2)},
        {"futures minutes", [] { return std::unique_ptr<CTZ_MarketMaintian>(new GatedMinutes()); },
         [](CTZ_MarketMaintian& c) -> Gate& { return As<GatedMinutes>(c).gate; }, CopierIsThisThread<GatedMinutes>(),
         [](CTZ_MarketMaintian& c, int time) { Push(c, std::vector<MDAPI_FutureMin>{FutureMinute(time)}); },
         CodeOf<MinCodeRecord>(2)},
    };
}

} // namespace

TEST(CopyOutLock, DataThreadStoresWhileACallerConvertsItsCopy)
{
    for (const CopyCase& c : CopyCases()) {
        SCOPED_TRACE(c.name);
        auto cache = c.make();
        // The times are running numbers, 93100 to 93299; what counts is that they differ, so that
        // 200 records are kept.
        for (int minute = 0; minute < 200; ++minute)
            c.push(*cache, 93100 + minute);
        ASSERT_EQ(CopyOut(*cache, c.code), 200) << "the series is there to copy";

        std::future<int> copied = std::async(std::launch::async, [&] {
            // Must run on the new thread itself, because it stores the id of whichever thread
            // calls it.
            c.setCopier(*cache);
            return CopyOut(*cache, c.code);
        });
        ASSERT_TRUE(c.gate(*cache).WaitEntered(std::chrono::seconds(30)));
        // The caller sits in its conversion: a store of the data thread goes through all the same.
        std::future<void> stored = std::async(std::launch::async, [&] { c.push(*cache, 100000); });
        // Kept in a variable and checked only after Open. Leaving the test here with the gate shut
        // would block in the destructors of the std::async futures, which wait for their threads.
        const bool storedMeanwhile = stored.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        c.gate(*cache).Open();
        stored.wait();
        EXPECT_TRUE(storedMeanwhile) << "the store waited for the caller's conversion";
        EXPECT_EQ(copied.get(), 200) << "the copy is the series as it was taken";
        // The late record is in the cache, although the copy taken before it still has 200.
        EXPECT_EQ(CopyOut(*cache, c.code), 201);
    }
}
