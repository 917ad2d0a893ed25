#include "platform/prefstore/CTradeSettings.h"
#include "platform/prefstore/PrefStore.h"
#include "platform/testkit/TestSupport.h"
#include <QFile>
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
        const std::string path = c.text.isEmpty() ? dir.filePath("none.ini").toStdString() : write(c.text);
        TZ_TradeSet_SetFile(path.c_str());
        const std::map<int, Key> keys = hotKeys();
        ASSERT_EQ(keys.size(), 4u);
        EXPECT_EQ(keys.at(1101).key, static_cast<int>(Qt::Key_F1));
        EXPECT_EQ(keys.at(1102).key, static_cast<int>(Qt::Key_F2));
        EXPECT_EQ(keys.at(1109).key, static_cast<int>(Qt::Key_F3));
        EXPECT_EQ(keys.at(1110).key, static_cast<int>(Qt::Key_F4));
        EXPECT_EQ(maxAmount(), 1000000);
    }
    TZ_TradeSet_SetFile(dir.filePath("none.ini").toStdString().c_str());
    EXPECT_FALSE(CTradeSettings::instance().load()) << "a missing file is reported";
}

TEST_F(TradeSettingsTest, ShippedDefaultFileSetsTheFourKeys)
{
    const QString shipped = testkit::sourceDir() + "/resources/config/TradeSet.ini";
    ASSERT_TRUE(QFile::exists(shipped));
    TZ_TradeSet_SetFile(shipped.toStdString().c_str());
    EXPECT_TRUE(CTradeSettings::instance().load());
    const std::map<int, Key> keys = hotKeys();
    EXPECT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys.count(1101) + keys.count(1102) + keys.count(1109) + keys.count(1110), 4u);
    EXPECT_EQ(maxAmount(), 1000000);
}

TEST_F(TradeSettingsTest, UnknownGroupAndParameterGiveNullBlocks)
{
    void* block = nullptr;
    int count = 5;
    EXPECT_EQ(TZ_GetHotKey(3, block, count, 0), -1);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(TZ_GetParam(9, block, count, 0), -1);
    EXPECT_EQ(block, nullptr);
    TZ_TradeSet_ReleasePtr(block, true);
}

} // namespace
