/*
 * Tests the trade settings through the exported functions, with files written to a temporary
 * folder and with the shipped settings file. Small helpers fetch a block, copy its contents out
 * and release it, so the tests compare plain values. The settings object lives for the whole
 * process, so a test that depends on the values first sets its own file. The last test also opens
 * a module window to see the change notice arrive.
 */
#include "include/WindowMessageIds.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/prefstore/CTradeSettings.h"
#include "platform/prefstore/PrefStore.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/WindowMessageEvent.h"
#include "platform/win32/WindowMessages.h"
#include <QCoreApplication>
#include <QFile>
#include <QWidget>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

struct Key
{
    int key;
    std::string name;
};

// Reads the records by raw offsets (68 bytes each, id at 24, key at 28, name at 32) instead of
// through the struct, so a shift in the layout makes the tests fail.
std::map<int, Key> hotKeys()
{
    void* block = nullptr;
    int count = 0;
    TZ_GetHotKey(0, block, count, 0);
    std::map<int, Key> keys;
    const char* bytes = static_cast<const char*>(block);
    for (int i = 0; bytes && i < count; ++i) {
        const char* record = bytes + i * 68;
        int id = 0;
        int key = 0;
        std::memcpy(&id, record + 24, 4);
        std::memcpy(&key, record + 28, 4);
        // Keyed by id: two records with the same id would collapse into one and show up in the
        // size checks.
        keys[id] = Key{key, std::string(record + 32)};
    }
    TZ_TradeSet_ReleasePtr(block, true);
    EXPECT_EQ(block, nullptr);
    return keys;
}

int maxAmount(int* countOut = nullptr)
{
    void* block = nullptr;
    int count = 0;
    TZ_GetParam(0, block, count, 0);
    // Stays -1 when no single record came back; load() accepts only positive quantities, so -1
    // cannot be a real setting.
    int value = -1;
    if (block && count == 1)
        std::memcpy(&value, block, sizeof value);
    if (countOut)
        *countOut = count;
    TZ_TradeSet_ReleasePtr(block, true);
    return value;
}

class TradeSettingsTest : public ::testing::Test
{
protected:
    // Replaces the one TradeSet.ini of the test's folder. The local QFile closes on return, so the
    // text is on disk before the caller loads it.
    std::string write(const QByteArray& text)
    {
        const QString path = dir.filePath("TradeSet.ini");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path.toStdString();
    }

    QTemporaryDir dir;
};

TEST_F(TradeSettingsTest, FixtureFileGivesItsKeysAndQuantity)
{
    TZ_TradeSet_SetFile(write("[HotKey]\nBuy=F5\nSell=Ctrl+S\nEtfCreate=F7\nEtfRedeem=F8\n"
                              "[Param]\nMaxEntrustAmount=300000\n").c_str());
    const std::map<int, Key> keys = hotKeys();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys.at(1101).key, static_cast<int>(Qt::Key_F5));
    EXPECT_EQ(keys.at(1101).name, "F5");
    // The modifier is part of the stored number, so Ctrl+S differs from plain S.
    EXPECT_EQ(keys.at(1102).key, static_cast<int>(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(keys.at(1109).key, static_cast<int>(Qt::Key_F7));
    EXPECT_EQ(keys.at(1110).key, static_cast<int>(Qt::Key_F8));
    int count = 0;
    EXPECT_EQ(maxAmount(&count), 300000);
    EXPECT_EQ(count, 1);
}

TEST_F(TradeSettingsTest, MissingOrBrokenFileOrEntriesGiveTheDefaults)
{
    struct Case
    {
        const char* what;
        QByteArray text;   // empty: no file
    };
    const Case cases[] = {
        {"missing file", QByteArray()},
        {"broken file", QByteArray("[HotKey\nBuy==\n\x01\x02garbage")},
        {"unknown key and bad number", QByteArray("[HotKey]\nBuy=NoSuchKey\n[Param]\nMaxEntrustAmount=-5\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // none.ini is never written, so an empty text stands for a file that does not exist.
        const std::string path = c.text.isEmpty() ? dir.filePath("none.ini").toStdString() : write(c.text);
        TZ_TradeSet_SetFile(path.c_str());
        const std::map<int, Key> keys = hotKeys();
        // Stops here on a wrong count, because at() below would throw for a missing id.
        ASSERT_EQ(keys.size(), 4u);
        EXPECT_EQ(keys.at(1101).key, static_cast<int>(Qt::Key_F1));
        EXPECT_EQ(keys.at(1102).key, static_cast<int>(Qt::Key_F2));
        EXPECT_EQ(keys.at(1109).key, static_cast<int>(Qt::Key_F3));
        EXPECT_EQ(keys.at(1110).key, static_cast<int>(Qt::Key_F4));
        EXPECT_EQ(maxAmount(), 1000000);
    }
    TZ_TradeSet_SetFile(dir.filePath("none.ini").toStdString().c_str());
    // TZ_TradeSet_SetFile drops the result of load(), so it is called directly to see the false.
    EXPECT_FALSE(CTradeSettings::instance().load()) << "a missing file is reported";
}

TEST_F(TradeSettingsTest, ShippedDefaultFileSetsTheFourKeys)
{
    const QString shipped = qEnvironmentVariable("TERMINAL_SOURCE_DIR") + "/resources/config/TradeSet.ini";
    // Needs TERMINAL_SOURCE_DIR in the environment. Without this check a wrong path would fall
    // back to defaults that look much like the shipped values.
    ASSERT_TRUE(QFile::exists(shipped));
    TZ_TradeSet_SetFile(shipped.toStdString().c_str());
    EXPECT_TRUE(CTradeSettings::instance().load());
    const std::map<int, Key> keys = hotKeys();
    EXPECT_EQ(keys.size(), 4u);
    // Four records with other ids would pass the size check; the sum reaches 4 only when each
    // expected id is present.
    EXPECT_EQ(keys.count(1101) + keys.count(1102) + keys.count(1109) + keys.count(1110), 4u);
    EXPECT_EQ(maxAmount(), 1000000);
}

TEST_F(TradeSettingsTest, UnknownGroupAndParameterGiveNullBlocks)
{
    void* block = nullptr;
    // Starts at a non-zero value to show that a refused call still resets the count. No settings
    // file is needed, as both calls refuse before any setting is read.
    int count = 5;
    EXPECT_EQ(TZ_GetHotKey(3, block, count, 0), -1);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(TZ_GetParam(9, block, count, 0), -1);
    EXPECT_EQ(block, nullptr);
    TZ_TradeSet_ReleasePtr(block, true);
}

// Counts the trade-settings notices delivered to one window (seen on their way through the
// application, which hands every window message to its target).
class NoticeCounter : public QObject
{
public:
    explicit NoticeCounter(HWND window) : m_window(window) {}
    int notices = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == win32::WindowMessageEvent::eventType()) {
            // The cast is valid only after the type check above.
            const MSG& msg = static_cast<win32::WindowMessageEvent*>(event)->msg();
            // The filter sits on the application and sees messages for other windows too, hence
            // the comparison of the handle.
            if (msg.message == WM_TRADESET_CHANGED && msg.hwnd == m_window)
                ++notices;
        }
        // The base version returns false, so the message still travels on to its window.
        return QObject::eventFilter(watched, event);
    }

private:
    HWND m_window;
};

TradeSetFeeBlock fees(int* countOut = nullptr)
{
    void* block = nullptr;
    int count = 0;
    TradeSetFeeBlock values;
    // All bits set make every double a NaN, which equals nothing, so a block that was not filled
    // fails the comparisons.
    std::memset(&values, 0xff, sizeof values);
    EXPECT_EQ(TZ_GetParam(TRADESET_PARAM_FEES, block, count, 0), 0);
    // 208 is 2 markets x 13 values x 8 bytes, written out so that the expected size does not
    // follow the struct.
    if (block && count == 1)
        std::memcpy(&values, block, 208);
    if (countOut)
        *countOut = count;
    TZ_TradeSet_ReleasePtr(block, true);
    return values;
}

int validPrice()
{
    void* block = nullptr;
    int count = 0;
    TZ_GetParam(TRADESET_PARAM_PRICE_CHECK, block, count, 0);
    // Only the first byte carries the switch; -1 means no single record came back.
    const int value = block && count == 1 ? static_cast<const unsigned char*>(block)[0] : -1;
    TZ_TradeSet_ReleasePtr(block, true);
    return value;
}

TEST_F(TradeSettingsTest, FeeBlockHoldsTheFileValuesShanghaiFirst)
{
    QByteArray text("[Param]\nValidPrice=1\n[FeeSH]\n");
    // Every value differs from its neighbours, so a swapped index or market shows: Shanghai runs
    // from 1 to 7, Shenzhen from 100 to 112.
    for (int i = 0; i < 13; ++i)
        text += "p" + QByteArray::number(i) + "=" + QByteArray::number(1 + i * 0.5) + "\n";
    text += "[FeeSZ]\n";
    for (int i = 0; i < 13; ++i)
        text += "p" + QByteArray::number(i) + "=" + QByteArray::number(100 + i) + "\n";
    TZ_TradeSet_SetFile(write(text).c_str());
    int count = 0;
    const TradeSetFeeBlock block = fees(&count);
    EXPECT_EQ(count, 1);
    // Indexes the block as one run of 26 doubles: 0 to 12 are Shanghai, and 13 is Shenzhen p0.
    const double* flat = &block.shanghai[0];
    for (int i = 0; i < 13; ++i) {
        EXPECT_DOUBLE_EQ(flat[i], 1 + i * 0.5) << "Shanghai p" << i;
        EXPECT_DOUBLE_EQ(flat[13 + i], 100 + i) << "Shenzhen p" << i;
    }
    EXPECT_EQ(validPrice(), 1);

    // A bad value keeps the default of that one value; the switch goes off again.
    TZ_TradeSet_SetFile(write("[Param]\nValidPrice=0\n[FeeSH]\np0=abc\np4=-1\np5=0.3\n").c_str());
    const TradeSetFeeBlock partly = fees();
    const TradeSetFeeBlock defaults = CTradeSettings::defaultFees();
    EXPECT_DOUBLE_EQ(partly.shanghai[0], defaults.shanghai[0]);
    EXPECT_DOUBLE_EQ(partly.shanghai[4], defaults.shanghai[4]);
    EXPECT_DOUBLE_EQ(partly.shanghai[5], 0.3);
    // This was 112 after the first file. The second has no FeeSZ group, so the default returns
    // instead of the earlier value staying.
    EXPECT_DOUBLE_EQ(partly.shenzhen[12], defaults.shenzhen[12]);
    EXPECT_EQ(validPrice(), 0);
}

TEST_F(TradeSettingsTest, ShippedFileCarriesTheDefaultFees)
{
    const QString shipped = qEnvironmentVariable("TERMINAL_SOURCE_DIR") + "/resources/config/TradeSet.ini";
    TZ_TradeSet_SetFile(shipped.toStdString().c_str());
    const TradeSetFeeBlock block = fees();
    const TradeSetFeeBlock defaults = CTradeSettings::defaultFees();
    // A bytewise comparison is possible because the packed block has no padding; each number read
    // from text must match its constant to the last bit.
    EXPECT_EQ(std::memcmp(&block, &defaults, sizeof block), 0);
    EXPECT_DOUBLE_EQ(block.shanghai[4], 0.5) << "stamp duty";
    EXPECT_EQ(validPrice(), 0);
}

TEST_F(TradeSettingsTest, ReloadTellsEveryOpenModuleWindow)
{
    TZ_StartLoad_Init();
    TZ_Init();
    void* widget = nullptr;
    bool isNew = false;
    ASSERT_EQ(TZ_ActivaQtWidget(0, 10000, 19001, nullptr, widget, isNew), 0);
    auto* window = static_cast<QWidget*>(widget);
    ASSERT_NE(window, nullptr);
    NoticeCounter counter(win32::handleOf(window));
    QCoreApplication::instance()->installEventFilter(&counter);

    const std::string path = write("[Param]\nValidPrice=0\n");
    // Setting the file loads it but posts nothing, so the counter is still 0 when the reload
    // starts.
    TZ_TradeSet_SetFile(path.c_str());
    EXPECT_EQ(validPrice(), 0);
    // The outside editor changes the file (its size too: Qt's settings cache tells a changed
    // file by size and a millisecond time stamp, and the test writes twice within one).
    write("[Param]\n; switched on\nValidPrice=1\n");
    // The result is the number of windows the notice was posted to, here the one opened above.
    EXPECT_EQ(TZ_TradeSet_Reload(), 1);
    EXPECT_EQ(validPrice(), 1) << "read again before the windows hear of it";
    // The notice is only queued by the reload and arrives once events are processed, so the test
    // pumps them for up to two seconds.
    EXPECT_TRUE(testkit::processEventsUntil([&] { return counter.notices == 1; }, std::chrono::milliseconds(2000)));

    // The counter is a local object, so it is taken off the application before it goes away.
    QCoreApplication::instance()->removeEventFilter(&counter);
    delete window;
    TZ_ExitSystem();
    EXPECT_EQ(TZ_TradeSet_Reload(), 0) << "no window is open";

    void* none = nullptr;
    TZ_TradeSet_ReleasePtr(none, true);   // releasing null is harmless
    EXPECT_EQ(none, nullptr);
}

} // namespace
