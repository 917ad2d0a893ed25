/*
 * Tests the exported calls, the keeper and the file format without a window. The cases cover which
 * source the baskets load from, what becomes of a broken file, saves that fail, imports that last
 * for the run, and readers on other threads. Tests place or damage the basket file before
 * TZMGR_Init, then check both what is handed out and what is on disk. LogCapture diverts the
 * module's log to a temporary folder so that its text can be checked as well.
 */
#include "BasketFixture.h"

#include "platform/listkeeper/CBasketFile.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PanelHubRecords.h"
#include "platform/testkit/FileSizeLimit.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <set>
#include <thread>

namespace {

// Reads the listkeeper log written since the logger was pointed at a folder.
class LogCapture
{
public:
    LogCapture()
    {
        auto& manager = zsummer::log4z::ILog4zManager::getRef();
        // The trailing slash makes the path a folder for the log files.
        manager.setLoggerPath(ListKeeperLog::Id(), (m_folder.path() + "/").toUtf8().constData());
        manager.setLoggerLevel(ListKeeperLog::Id(), zsummer::log4z::LOG_LEVEL_DEBUG);
        manager.start();
    }
    ~LogCapture()
    {
        auto& manager = zsummer::log4z::ILog4zManager::getRef();
        // Flushed and pointed elsewhere while the folder still exists: m_folder is destroyed only
        // after this body.
        manager.flush();
        manager.setLoggerPath(ListKeeperLog::Id(), "./log/");
    }
    QByteArray text()
    {
        // Lines may still be waiting in the log manager, so they are pushed to disk before the
        // files are read. Each call returns the whole log so far, not just what is new.
        zsummer::log4z::ILog4zManager::getRef().flush();
        QByteArray all;
        for (const QString& name : QDir(m_folder.path()).entryList({"listkeeper_*.log"})) {
            QFile file(m_folder.file(name));
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

private:
    testkit::TempFolder m_folder;
};

} // namespace

using ListKeeper = BasketFixture;

TEST_F(ListKeeper, WithoutAFileTheDefaultBasketsLoad)
{
    ASSERT_EQ(TZMGR_Init(), 0);
    EXPECT_EQ(CBasketKeeper::Instance().LoadedFrom(), CBasketKeeper::Source::Defaults);
    EXPECT_FALSE(QFile::exists(BasketFile()));   // nothing is written until the user saves

    const std::vector<HandedOut> baskets = ReadBaskets();
    ASSERT_EQ(baskets.size(), 5u);
    const HandedOut* sample = Named(baskets, QStringLiteral("沪深样本三十"));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->detail.size(), 30u);
    // The count in the entry must agree with the number of detail records handed out separately.
    EXPECT_EQ(+sample->entry.itemCount, 30);
    EXPECT_EQ(sample->ownDirections, 0);

    // the fields the combination module reads, at their offsets
    const BasketDetailRecord& first = sample->detail.front();
    EXPECT_STREQ(first.code, "600000");
    EXPECT_EQ(win32::fromGbk(reinterpret_cast<const char*>(&first) + 24), QStringLiteral("浦发银行"));
    // The offsets are written out as numbers so that a moved field fails here, even when the
    // struct and the code filling it still agree with each other.
    EXPECT_EQ(At<std::int64_t>(&first, 60), 100);
    EXPECT_EQ(At<std::int32_t>(&first, 76), -1);
    // A basket without its own directions hands out -1 for each item.
    EXPECT_EQ(At<std::int32_t>(&first, 80), -1);
    EXPECT_EQ(+first.market, 1);
}

TEST_F(ListKeeper, MarketTypesAndDirectionsOfTheDefaultBaskets)
{
    ASSERT_EQ(TZMGR_Init(), 0);
    const std::vector<HandedOut> baskets = ReadBaskets();
    struct Case
    {
        const char* name;
        std::vector<int> types;
        bool ownDirections;
    };
    // Expected per default basket: the distinct market types in order of first appearance, and
    // whether it carries directions. Only the third basket mixes types, giving 100 and then 105.
    const Case cases[] = {
        {"沪深样本三十", {100}, false},
        {"多空对冲篮子", {100}, true},
        {"含港股篮子", {100, 105}, false},
        {"方向异常篮子", {100}, true},
        {"零数量篮子", {100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HandedOut* basket = Named(baskets, QString::fromUtf8(c.name));
        ASSERT_NE(basket, nullptr);
        EXPECT_EQ(basket->types, c.types);
        EXPECT_EQ(basket->ownDirections != 0, c.ownDirections);
        // The type count in the list entry and the separate type call must give the same number.
        EXPECT_EQ(+basket->entry.typeCount, static_cast<int>(c.types.size()));
    }

    std::vector<int> hedgeDirections;
    for (const BasketDetailRecord& record : Named(baskets, QStringLiteral("多空对冲篮子"))->detail)
        hedgeDirections.push_back(+record.direction);
    // Three items to buy, then three to sell.
    EXPECT_EQ(hedgeDirections, (std::vector<int>{0, 0, 0, 1, 1, 1}));

    // A direction above 1 is neither buy nor sell, yet it loads and is handed out unchanged;
    // dealing with it is left to the reader of the records.
    bool unorderable = false;
    for (const BasketDetailRecord& record : Named(baskets, QStringLiteral("方向异常篮子"))->detail)
        unorderable = unorderable || +record.direction > 1;
    EXPECT_TRUE(unorderable);

    // A quantity of zero is accepted from the file, unlike a negative one, which makes the file
    // broken.
    for (const BasketDetailRecord& record : Named(baskets, QStringLiteral("零数量篮子"))->detail)
        EXPECT_EQ(+record.quantity, 0);
}

TEST_F(ListKeeper, ReleaseNullsEveryBufferAndUnknownEntriesGiveNothing)
{
    ASSERT_EQ(TZMGR_Init(), 0);
    BasketEntry* list = nullptr;
    int count = 0;
    ASSERT_EQ(TZMGR_GetBasketList(list, count), 0);
    ASSERT_NE(list, nullptr);
    BasketDetailRecord* detail = nullptr;
    int items = 0;
    ASSERT_EQ(TZMGR_GetBasketDetail(list, detail, items), 0);
    int* types = nullptr;
    int typeCount = 0;
    ASSERT_EQ(TZMGR_GetMarketType(list, types, typeCount), 0);
    // Goes through the void pointer overload, which nulls only raw. detail keeps its old address
    // until the failing call further down overwrites it with null.
    void* raw = detail;
    TZMGR_ReleasePtr(raw, true);
    EXPECT_EQ(raw, nullptr);
    TZMGR_ReleasePtr(types, true);
    EXPECT_EQ(types, nullptr);
    TZMGR_ReleasePtr(types, true);   // a null pointer again: nothing

    // an entry whose basket is no longer stored, and no entry at all
    BasketEntry stale = list[0];
    // The entry is a copy, so it stays usable after the list is released. No default basket has
    // this id.
    stale.basketId = 9999;
    TZMGR_ReleasePtr(list, true);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(TZMGR_GetBasketDetail(&stale, detail, items), -1);
    EXPECT_EQ(detail, nullptr);
    EXPECT_EQ(items, 0);
    EXPECT_EQ(TZMGR_GetMarketType(nullptr, types, typeCount), -1);
    EXPECT_EQ(typeCount, 0);
    // Here an unknown basket is not an error code: the answer is the same 0 as for a basket
    // without directions.
    EXPECT_EQ(TZMGR_IsSetEntrust(&stale), 0);
    EXPECT_EQ(TZMGR_IsSetEntrust(nullptr), 0);
}

TEST_F(ListKeeper, BrokenFileGivesTheDefaultsALogLineAndStaysOnDisk)
{
    const QByteArray good = ReadAll(DefaultsFile());
    ASSERT_FALSE(good.isEmpty());
    struct Case
    {
        const char* what;
        QByteArray content;
    };
    // Each case breaks one rule of the format. The END line holds the number of baskets and of
    // items, and the short handwritten cases keep both right so that the counts are not what
    // fails. The first case gives its length because the text would otherwise stop at its leading
    // zero byte.
    const Case cases[] = {
        {"not a basket file", QByteArray("\x00\x01garbage\xff", 11)},
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() / 2)},
        {"counts that do not match", QByteArray(good).replace("END\t5\t46", "END\t5\t45")},
        {"a negative quantity", "TZBASKET\t1\nBASKET\t1\t0\tA\nITEM\t600000\t1\t100\t-100\t-1\tX\nEND\t1\t1\n"},
        {"an item before any basket", "TZBASKET\t1\nITEM\t600000\t1\t100\t100\t-1\tX\nEND\t0\t1\n"},
        {"a basket id used twice", "TZBASKET\t1\nBASKET\t1\t0\tA\nBASKET\t1\t0\tB\nEND\t2\t0\n"},
        {"a quantity that is no number", "TZBASKET\t1\nBASKET\t1\t0\tA\nITEM\t600000\t1\t100\t1e3\t-1\tX\nEND\t1\t1\n"},
        {"text after the end", "TZBASKET\t1\nBASKET\t1\t0\tA\nEND\t1\t0\nBASKET\t2\t0\tB\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture per case, made before the reading, so that a line logged for an earlier
        // case cannot satisfy the check.
        LogCapture log;
        WriteAll(BasketFile(), c.content);
        ASSERT_EQ(TZMGR_Init(), 0);
        EXPECT_EQ(CBasketKeeper::Instance().LoadedFrom(), CBasketKeeper::Source::Defaults);
        EXPECT_TRUE(CBasketKeeper::Instance().FileBroken());
        EXPECT_EQ(ReadBaskets().size(), 5u);
        EXPECT_TRUE(log.text().contains("is broken")) << log.text().constData();
        // Reading must leave the broken file byte for byte as it was.
        EXPECT_EQ(ReadAll(BasketFile()), c.content);
        // its bytes are kept aside at once, and the copy is named
        const QString copy = CBasketKeeper::Instance().BrokenFileCopy();
        ASSERT_FALSE(copy.isEmpty());
        EXPECT_EQ(ReadAll(copy), c.content);
        EXPECT_TRUE(log.text().contains(QFileInfo(copy).fileName().toUtf8())) << log.text().constData();
    }
}

TEST_F(ListKeeper, SavingOverABrokenFileKeepsItAside)
{
    const QByteArray broken = "TZBASKET\t1\nBASKET\t1\t0\tA\n";   // cut short: no END
    WriteAll(BasketFile(), broken);
    ASSERT_EQ(TZMGR_Init(), 0);
    ASSERT_TRUE(CBasketKeeper::Instance().FileBroken());

    QString error;
    // The file was broken, so these are the defaults, and the save writes them in its place.
    std::vector<Basket> baskets = CBasketKeeper::Instance().Baskets();
    ASSERT_TRUE(CBasketKeeper::Instance().Save(baskets, error)) << error.toStdString();
    const QStringList aside = QDir(m_folder.path()).entryList({QString(CBasketKeeper::FILE_NAME) + ".broken-*"});
    // Reading and saving together must leave exactly one copy, holding the broken bytes.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadAll(m_folder.file(aside.front())), broken);

    // The next reading takes the new file and clears the broken state.
    ASSERT_EQ(TZMGR_Init(), 0);
    EXPECT_EQ(CBasketKeeper::Instance().LoadedFrom(), CBasketKeeper::Source::File);
    EXPECT_FALSE(CBasketKeeper::Instance().FileBroken());
    EXPECT_EQ(ReadBaskets().size(), 5u);
}

TEST_F(ListKeeper, AFailedSaveChangesNothing)
{
    ASSERT_EQ(TZMGR_Init(), 0);
    // the data folder's place is taken by a file: nothing can be written there
    const QString blocked = m_folder.file("blocked");
    WriteAll(blocked, "x");
    // Only the folder changes. Without a new TZMGR_Init the keeper still holds the five baskets it
    // has loaded.
    CBasketKeeper::SetFolders(blocked, DefaultsFile());
    std::vector<Basket> baskets = CBasketKeeper::Instance().Baskets();
    // One basket fewer, so a save that failed but still changed the list in memory would show as
    // four.
    baskets.pop_back();
    QString error;
    EXPECT_FALSE(CBasketKeeper::Instance().Save(baskets, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadBaskets().size(), 5u);
    EXPECT_EQ(ReadAll(blocked), QByteArray("x"));
}

TEST_F(ListKeeper, ASaveCutByAFullDiskKeepsTheFileBeforeAndSaysSo)
{
    ASSERT_EQ(TZMGR_Init(), 0);
    QString error;
    std::vector<Basket> baskets = CBasketKeeper::Instance().Baskets();
    ASSERT_TRUE(CBasketKeeper::Instance().Save(baskets, error)) << error.toStdString();
    const QByteArray before = ReadAll(BasketFile());
    ASSERT_FALSE(before.isEmpty());

    baskets.pop_back();
    {
        // Half the size of the file just written, so the next write runs out partway. The block
        // ends the limit before anything else is checked.
        testkit::FileSizeLimit fullDisk(rlim_t(before.size() / 2));
        EXPECT_FALSE(CBasketKeeper::Instance().Save(baskets, error));
    }
    EXPECT_FALSE(error.isEmpty());
    // The earlier file must be intact down to the byte, which rules out writing over it in place.
    EXPECT_EQ(ReadAll(BasketFile()), before);
    EXPECT_EQ(ReadBaskets().size(), 5u);
    // Checked twice: the list in memory above, and here the file read afresh.
    ASSERT_EQ(TZMGR_Init(), 0);
    EXPECT_EQ(CBasketKeeper::Instance().LoadedFrom(), CBasketKeeper::Source::File);
    EXPECT_EQ(ReadBaskets().size(), 5u);
}

namespace {

// Builds a Shanghai stock record with an empty name. The code is copied without a length check and
// must fit its field.
BasketDetailRecord ImportedRecord(const char* code, std::int64_t quantity, int direction)
{
    BasketDetailRecord record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.code, code);
    record.quantity = quantity;
    record.market = TZ_MARKET_SH;
    record.marketType = BASKET_MARKET_STOCK;
    record.reserved76 = -1;
    record.direction = direction;
    return record;
}

} // namespace

// An imported basket is kept for the run after the stored ones: handed out as they are, kept
// over a new reading of the file and over a save, and never written to the file.
TEST_F(ListKeeper, ABasketImportedInThisRunIsHandedOutAndNeverWritten)
{
    const auto NamesOf = [](const std::vector<HandedOut>& baskets) {
        QStringList names;
        for (const HandedOut& basket : baskets)
            names << basket.name;
        return names;
    };
    ASSERT_EQ(TZMGR_Init(), 0);
    const QStringList stored = NamesOf(ReadBaskets());
    ASSERT_EQ(stored.size(), 5);
    // Refused for the empty name before the null records are looked at.
    EXPECT_EQ(TZMGR_KeepImportedBasket("", nullptr, 0, false), -1);

    // The second record has a quantity of 0, which an import may carry.
    const std::vector<BasketDetailRecord> first = {ImportedRecord("600000", 200, 0), ImportedRecord("600036", 0, 1)};
    ASSERT_EQ(TZMGR_KeepImportedBasket(win32::toGbk(QStringLiteral("导入甲")).constData(), first.data(), 2, true), 0);
    // a stored basket's name gets a number; the same name again replaces the earlier import
    const QByteArray storedName = win32::toGbk(stored.front());
    ASSERT_EQ(TZMGR_KeepImportedBasket(storedName.constData(), first.data(), 1, false), 0);
    const std::vector<BasketDetailRecord> again = {ImportedRecord("601318", 300, -1)};
    // Differs from the first import in its item, its item count and its direction flag, so the
    // checks below can tell which of the two was kept.
    ASSERT_EQ(TZMGR_KeepImportedBasket(win32::toGbk(QStringLiteral("导入甲")).constData(), again.data(), 1, false), 0);

    // The replacement keeps the place of the import it replaces, ahead of the numbered one that
    // came in between.
    const QStringList expected = stored + QStringList{QStringLiteral("导入甲"), stored.front() + QStringLiteral("(2)")};
    std::vector<HandedOut> baskets = ReadBaskets();
    ASSERT_EQ(NamesOf(baskets), expected);
    const HandedOut& imported = baskets[5];
    ASSERT_EQ(imported.detail.size(), 1u);
    EXPECT_STREQ(imported.detail[0].code, "601318");
    EXPECT_EQ(+imported.detail[0].quantity, 300);
    EXPECT_EQ(+imported.detail[0].direction, -1);
    EXPECT_EQ(imported.types, std::vector<int>{BASKET_MARKET_STOCK});
    EXPECT_EQ(imported.ownDirections, 0);
    EXPECT_EQ(baskets[6].ownDirections, 0);
    // The other calls find a basket by its id alone, so an import sharing an id with a stored
    // basket would give the wrong items.
    std::set<int> ids;
    for (const HandedOut& basket : baskets)
        ids.insert(basket.entry.basketId);
    EXPECT_EQ(ids.size(), baskets.size());

    // A new reading replaces the stored baskets only; the imports stay behind them.
    ASSERT_EQ(TZMGR_Init(), 0);
    EXPECT_EQ(NamesOf(ReadBaskets()), expected);
    QString error;
    // The list passed in includes the imports, so it is the save that has to leave them out of the
    // file.
    ASSERT_TRUE(CBasketKeeper::Instance().Save(CBasketKeeper::Instance().Baskets(), error)) << error.toStdString();
    const QString written = win32::fromGbk(ReadAll(BasketFile()));
    // A stored name must be present, or the two absence checks would also pass on an empty file.
    EXPECT_TRUE(written.contains(stored.back()));
    EXPECT_FALSE(written.contains(QStringLiteral("导入甲")));
    EXPECT_FALSE(written.contains(QStringLiteral("(2)")));
    ASSERT_EQ(TZMGR_Init(), 0);
    EXPECT_EQ(CBasketKeeper::Instance().LoadedFrom(), CBasketKeeper::Source::File);
    EXPECT_EQ(NamesOf(ReadBaskets()), expected);
}

// Takes two baskets through Format and Parse in memory, without the keeper or a folder.
TEST(BasketFile, WhatIsWrittenReadsBackInGbk)
{
    Basket basket;
    basket.id = 7;
    basket.name = QStringLiteral("科技\t龙头");   // a tab cannot break the line's fields
    basket.ownDirections = true;
    BasketItem item;
    item.code = "600000";
    item.name = QStringLiteral("浦发银行");
    item.market = 1;
    item.marketType = 100;
    // Too large for 32 bits, so a narrowed quantity would not come back the same.
    item.quantity = 1234567890123LL;
    item.direction = 1;
    basket.items.push_back(item);
    Basket unnamed;
    unnamed.id = 8;
    unnamed.name = QString(40, QChar(0x4E2D));   // 80 GBK bytes: cut to what the entry holds

    const QByteArray bytes = CBasketFile::Format({basket, unnamed});
    EXPECT_TRUE(bytes.contains(win32::toGbk(QStringLiteral("浦发银行"))));
    std::vector<Basket> read;
    QString error;
    ASSERT_TRUE(CBasketFile::Parse(bytes, read, error)) << error.toStdString();
    ASSERT_EQ(read.size(), 2u);
    // The tab separates fields in the file, so it comes back as a space.
    EXPECT_EQ(read[0].name, QStringLiteral("科技 龙头"));
    EXPECT_TRUE(read[0].ownDirections);
    ASSERT_EQ(read[0].items.size(), 1u);
    EXPECT_EQ(read[0].items[0].quantity, 1234567890123LL);
    EXPECT_EQ(read[0].items[0].name, QStringLiteral("浦发银行"));
    EXPECT_EQ(read[0].items[0].direction, 1);
    // 31 characters are 62 of the 80 bytes; the cut leaves no half character at the end.
    EXPECT_EQ(read[1].name, QString(31, QChar(0x4E2D)));
}

// Three threads list and read baskets while this one saves a growing list and reads the file
// again. The shared list must appear to them as complete states, old or new.
TEST_F(ListKeeper, ReadersOnOtherThreadsWhileTheBasketsAreSavedAndReadAgain)
{
    ASSERT_EQ(TZMGR_Init(), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                BasketEntry* list = nullptr;
                int count = 0;
                // The list and each detail are separate calls, so a save may fall between them; a
                // detail may then hold more items than its entry says.
                TZMGR_GetBasketList(list, count);
                for (int i = 0; list && i < count; ++i) {
                    BasketDetailRecord* detail = nullptr;
                    int items = 0;
                    // baskets only grow here, so a later detail never holds fewer items than the entry
                    if (TZMGR_GetBasketDetail(list + i, detail, items) == 0 && items < list[i].itemCount)
                        ++torn;
                    // The pointer may be null here, when the call failed or the basket was empty.
                    TZMGR_ReleasePtr(detail, true);
                }
                TZMGR_ReleasePtr(list, true);
            }
        });
    }
    std::vector<Basket> baskets = CBasketKeeper::Instance().Baskets();
    for (int round = 0; round < 40; ++round) {
        baskets.front().items.push_back(baskets.front().items.front());   // one item more each round
        QString error;
        ASSERT_TRUE(CBasketKeeper::Instance().Save(baskets, error)) << error.toStdString();
        // Ten of the 40 rounds also read the file again. It was saved just before, so the reading
        // brings back the same items and the count does not drop.
        if (round % 4 == 0) {
            ASSERT_EQ(TZMGR_Init(), 0);
        }
    }
    // The readers are stopped and joined before the tally is taken.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(torn.load(), 0);
    ASSERT_EQ(TZMGR_Init(), 0);
    // 30 items at the start plus one for each of the 40 rounds, read from the file.
    EXPECT_EQ(ReadBaskets().front().detail.size(), 70u);
}
