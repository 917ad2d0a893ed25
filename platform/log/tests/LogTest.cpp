/*
 * Checks the log through its public calls: entries are written, read back as a block or from the
 * daily file, and compared. The book is one object for the whole process, so the fixture points it
 * at a fresh temporary folder and empties it before each test. Without that, entry counts and file
 * names would depend on the tests that ran earlier.
 */
#include "platform/log/CTZLogBook.h"
#include "platform/log/Log.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Setting the folder also closes the current file and resets its date, so the next entry
        // opens a file in this test's folder.
        CTZLogBook::instance().setFolder(dir.path().toStdString());
        CTZLogBook::instance().clear();
    }

    // Copies the block into a vector and releases it at once, so the tests need not free anything
    // even when an assertion ends them early.
    static std::vector<TZ_struLog> read(int limit)
    {
        char* block = nullptr;
        int count = 0;
        TZ_GetLogInfo(block, count, limit);
        std::vector<TZ_struLog> out;
        if (block && count > 0) {
            out.resize(static_cast<std::size_t>(count));
            std::memcpy(out.data(), block, out.size() * sizeof(TZ_struLog));
        }
        TZ_LogReleasePtr(block, true);
        EXPECT_EQ(block, nullptr);
        return out;
    }

    QTemporaryDir dir;
};

TEST_F(LogTest, RecordLayoutIsTheOneTheViewsRead)
{
    EXPECT_EQ(offsetof(TZ_struLog, time), 4u);
    EXPECT_EQ(offsetof(TZ_struLog, message), 8u);
    EXPECT_EQ(offsetof(TZ_struLog, writerId), 264u);
    EXPECT_EQ(offsetof(TZ_struLog, type), 268u);
}

TEST_F(LogTest, TextWithPercentComesBackIntactWithStampAndWriter)
{
    const QDate today = QDate::currentDate();
    // The text is an argument and not the format, so its own %d and %s must come back unexpanded.
    TZ_AddLogInfo(10101, 2, "%s", "证券发送委托:代码[600000] 100% 成交 %d %s");
    const std::vector<TZ_struLog> entries = read(10);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_STREQ(entries[0].message, "证券发送委托:代码[600000] 100% 成交 %d %s");
    EXPECT_EQ(entries[0].writerId, 10101);
    EXPECT_EQ(entries[0].type, 2);
    EXPECT_EQ(entries[0].date, today.year() * 10000 + today.month() * 100 + today.day());
    EXPECT_GE(entries[0].time, 0);
    EXPECT_LT(entries[0].time, 240000000);
    // For 09:30:15.123 the stamp is 93015123; modulo 100000 leaves 15123, and dividing by 1000
    // gives 15 seconds.
    EXPECT_LT(entries[0].time % 100000 / 1000, 60) << "seconds in hhmmssmmm";
}

TEST_F(LogTest, NewestFirstAndAtMostTheLimit)
{
    for (int i = 0; i < 5; ++i)
        TZ_AddLogInfo(20101, 3, "line %d", i);
    const std::vector<TZ_struLog> three = read(3);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_STREQ(three[0].message, "line 4");
    EXPECT_STREQ(three[1].message, "line 3");
    EXPECT_STREQ(three[2].message, "line 2");
    EXPECT_EQ(read(0).size(), 5u) << "no limit: every kept entry";
    EXPECT_EQ(read(100).size(), 5u);
}

TEST_F(LogTest, NoEntriesGiveNullBlockAndBlocksPassedInAreReleased)
{
    char* block = nullptr;
    // Starts at a wrong value to show that a call without entries resets it.
    int count = 7;
    EXPECT_EQ(TZ_GetLogInfo(block, count, 10), -1);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(count, 0);
    TZ_AddLogInfo(1, 0, "%s", "a");
    EXPECT_EQ(TZ_GetLogInfo(block, count, 10), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(TZ_GetLogInfo(block, count, 10), 0) << "the old block is released, not leaked";
    TZ_LogReleasePtr(block, true);
    void* none = nullptr;
    TZ_LogReleasePtr(none, true);
    EXPECT_EQ(none, nullptr);
}

TEST_F(LogTest, LongTextIsCutAtACharacterBoundary)
{
    std::string text;
    // The single leading byte makes each whole-character length odd: 1 + 127 * 2 = 255 just fills
    // the message field before its NUL.
    text += 'a';
    while (text.size() < 400)
        text += "\xD6\xD0";   // GBK 中
    TZ_AddLogInfo(1, 2, "%s", text.c_str());
    const std::vector<TZ_struLog> entries = read(1);
    ASSERT_EQ(entries.size(), 1u);
    const std::size_t length = strnlen(entries[0].message, sizeof entries[0].message);
    EXPECT_LE(length, 255u);
    EXPECT_EQ((length - 1) % 2, 0u) << "no half character at the end";
}

TEST_F(LogTest, DailyFileGetsOneLinePerEntry)
{
    TZ_AddLogInfo(10101, 2, "%s", "第一行");
    TZ_AddLogInfo(10101, 7, "%s", "second");
    const QStringList files = QDir(dir.path()).entryList({"TZLog_*.log"});
    ASSERT_EQ(files.size(), 1);
    // The book still has this file open; the lines are readable because it flushes after each
    // entry.
    QFile file(dir.filePath(files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Splitting at the newline leaves an empty piece after the last line, so two entries give
    // three pieces.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("[10101][2]"));
    EXPECT_TRUE(lines[0].endsWith("第一行"));
    EXPECT_TRUE(lines[1].endsWith("second"));
}

TEST_F(LogTest, WritersOnSeveralThreadsWhileReaderPolls)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    std::atomic<bool> done{false};
    std::thread reader([&]() {
        while (!done) {
            char* block = nullptr;
            int count = 0;
            TZ_GetLogInfo(block, count, 50);
            EXPECT_LE(count, 50);
            TZ_LogReleasePtr(block, true);
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t]() {
            for (int i = 0; i < kLines; ++i)
                TZ_AddLogInfo(t, 2, "w%d-%d", t, i);
        });
    for (std::thread& w : writers)
        w.join();
    // Set only after the writers are joined, so the reader polls during all the writing.
    done = true;
    reader.join();
    const std::vector<TZ_struLog> all = read(0);
    // 4 * 300 = 1200 entries stay below the 20000 the book keeps, so none may be missing.
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kLines));
    std::set<std::string> seen;
    for (const TZ_struLog& e : all)
        seen.insert(e.message);
    // Thread and line number make each message unique; a torn or doubled entry would show up as a
    // smaller set or a wrong text.
    EXPECT_EQ(seen.size(), all.size());
}

} // namespace
