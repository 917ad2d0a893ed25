#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/settings/settingsfilewriter.h"
#include "fundbasket/workers/settings/tradesetparams.h"
#include "fundbasket/workers/uidatamanager.h"
#include "fundbasket/tests/FundbasketTestSupport.h"
#include "platform/prefstore/PrefStore.h"
#include "platform/testkit/FileSizeLimit.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/TradeHubRecords.h"
#include <QDate>
#include <QDateTime>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QFile>
#include <QSignalSpy>
#include <atomic>
#include <functional>
#include <memory>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int FixedPartSize = 175;   // the settings file before the common lists, default units

STTZ_SecurityCode codeEntry(const char* code, int market, const char* name = "")
{
    STTZ_SecurityCode entry;
    std::memset(&entry, 0, sizeof entry);
    std::strcpy(entry.code, code);
    std::strcpy(entry.name, name);
    entry.market = market;
    entry.kind = 0x31;
    return entry;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

template <typename T> void append(QByteArray& bytes, const T& value)
{
    bytes.append(reinterpret_cast<const char*>(&value), static_cast<int>(sizeof value));
}

// A settings file of the store's layout up to the switches: version, both percentages and
// the 19 switch bytes (all on).
QByteArray headOfFile(std::int32_t version)
{
    QByteArray bytes;
    append(bytes, version);
    append(bytes, 0.25);
    append(bytes, 0.75);
    bytes.append(QByteArray(19, '\1'));
    return bytes;
}

CTZTradeAccount accountRecord(const char* text)
{
    CTZTradeAccount account;
    std::memset(&account, 0, sizeof account);
    std::strncpy(account.fundAccount, text, sizeof account.fundAccount);
    return account;
}

std::int32_t utcDate(const QDate& date)
{
    return date.year() * 10000 + date.month() * 100 + date.day();
}

// Parameter 15 (and 14) as a test hands them out: empty blocks stand for none.
class FixtureParams : public TradeSetParams
{
public:
    FixtureParams() { install(this); }
    ~FixtureParams() override { install(nullptr); }
    QByteArray param(int parameter) override
    {
        ++asked;
        return parameter == TRADESET_PARAM_FEES ? fees : priceCheck;
    }
    // Shanghai p0 .. p12 as 100 .. 112, Shenzhen as 200 .. 212: 26 distinct values.
    void setDistinctFees()
    {
        TradeSetFeeBlock block;
        for (int i = 0; i < TRADESET_FEE_VALUES; ++i) {
            block.shanghai[i] = 100 + i;
            block.shenzhen[i] = 200 + i;
        }
        fees = QByteArray(reinterpret_cast<const char*>(&block), sizeof block);
    }
    QByteArray fees;
    QByteArray priceCheck;
    int asked = 0;
};

// Writes the first piece of every file, then fails as a full disk would.
class FailingWriter : public SettingsFileWriter
{
public:
    FailingWriter() { install(this); }
    ~FailingWriter() override { install(nullptr); }

protected:
    qint64 writePiece(QIODevice& file, const char* data, qint64 size) override
    {
        if (pieces++ > 0)
            return -1;
        return file.write(data, std::min<qint64>(size, 10));
    }

private:
    int pieces = 0;
};

class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder.path() + "/Data")); }
    void TearDown() override
    {
        // the store's notices are posted to the GUI thread: each test's end takes its own
        testkit::processEvents();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget))
                box->close();
        }
    }
    QString configPath() const { return folder.path() + "/Data/QtEtfConfig.data"; }

    testkit::TempFolder folder;
};

} // namespace

TEST_F(SettingsStoreTest, ANewInstallationShowsTheBuiltInDefaults)
{
    ConfigManager store(folder.path());
    const bool expected[19] = {true, false, true, true, false, true, false, false, false, false,
                               false, false, true, false, false, false, true, false, false};
    for (unsigned i = 0; i < 19; ++i)
        EXPECT_EQ(store.functionSwitch(i), expected[i]) << "switch " << i;
    EXPECT_EQ(store.percentSetting1(), 0.0);
    EXPECT_EQ(store.percentSetting2(), 1.0);
    EXPECT_EQ(store.basketUnits(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 10}));
    EXPECT_EQ(store.etfUnits(), (std::vector<std::int32_t>{500, 400, 300, 250, 200, 150, 100, 80, 50, 30, 20, 10}));
    const auto sides = store.sidePriceSettings();
    ASSERT_EQ(sides.size(), 2u);
    for (int side : {0, 1}) {
        EXPECT_EQ(sides.at(side).priceType, 23);
        EXPECT_EQ(sides.at(side).floatTicks, 0);
    }
    EXPECT_TRUE(store.common1Codes().empty() && store.common2Codes().empty() && store.common3Codes().empty());
    EXPECT_EQ(store.chaseSettings().priceTypeIndex, 0);
    EXPECT_EQ(store.closePositionSettings().hideZeroHoldings, 0);
    EXPECT_TRUE(store.entrustNumbers().isEmpty());
}

TEST_F(SettingsStoreTest, AFileWrittenAndReadBackGivesTheSameSettings)
{
    {
        ConfigManager store(folder.path());
        ASSERT_TRUE(store.saveConfig());
        // the fixed part and three empty list counts
        EXPECT_EQ(readAll(configPath()).size(), FixedPartSize + 3 * 4);

        store.setFunctionSwitch(0, false);
        store.setFunctionSwitch(9, true);
        store.setFunctionSwitch(18, true);
        store.setPercentSetting1(0.35);
        store.setPercentSetting2(0.8);
        store.setBasketUnits({2, 4});
        store.setEtfUnits({100, 50, 10});
        store.setSidePriceSettings({{0, {11, -2}}, {1, {3, 5}}});
        ChaseSettings chase{};
        chase.priceTypeIndex = 4;
        chase.floatIndex = 7;
        chase.selectAll = 1;
        chase.monitorPrice = 12.345;
        store.setChaseSettings(chase);
        ClosePositionSettings close{};
        close.sellablePercentIndex = 2;
        close.noTradeAtLimitUp = 1;
        close.hideZeroHoldings = 1;
        store.setClosePositionSettings(close);
        store.setCommon1Codes({codeEntry("510300", 1, "300ETF"), codeEntry("159919", 0)});
        store.setCommon3Codes({codeEntry("510050", 1)});
        ASSERT_TRUE(store.saveConfig());
    }
    const QByteArray bytes = readAll(configPath());
    EXPECT_EQ(bytes.size(), 20 + 19 + 4 + 2 * 4 + 4 + 3 * 4 + 16 + 24 + 16 + 4 + 2 * 136 + 4 + 4 + 136);

    ConfigManager read(folder.path());
    EXPECT_FALSE(read.functionSwitch(0));
    EXPECT_TRUE(read.functionSwitch(9));
    EXPECT_TRUE(read.functionSwitch(18));
    EXPECT_TRUE(read.functionSwitch(2));
    EXPECT_DOUBLE_EQ(read.percentSetting1(), 0.35);
    EXPECT_DOUBLE_EQ(read.percentSetting2(), 0.8);
    EXPECT_EQ(read.basketUnits(), (std::vector<std::int32_t>{2, 4}));
    EXPECT_EQ(read.etfUnits(), (std::vector<std::int32_t>{100, 50, 10}));
    const auto sides = read.sidePriceSettings();
    EXPECT_EQ(sides.at(0).priceType, 11);
    EXPECT_EQ(sides.at(0).floatTicks, -2);
    EXPECT_EQ(sides.at(1).priceType, 3);
    EXPECT_EQ(sides.at(1).floatTicks, 5);
    EXPECT_EQ(read.chaseSettings().floatIndex, 7);
    EXPECT_EQ(read.chaseSettings().selectAll, 1);
    EXPECT_DOUBLE_EQ(read.chaseSettings().monitorPrice, 12.345);
    EXPECT_EQ(read.closePositionSettings().sellablePercentIndex, 2);
    EXPECT_EQ(read.closePositionSettings().noTradeAtLimitUp, 1);
    ASSERT_EQ(read.common1Codes().size(), 2u);
    EXPECT_STREQ(read.common1Codes()[0].name, "300ETF");
    EXPECT_EQ(read.common1Codes()[1].market, 0);
    EXPECT_TRUE(read.common2Codes().empty());
    ASSERT_EQ(read.common3Codes().size(), 1u);
    EXPECT_STREQ(read.common3Codes()[0].code, "510050");
    // the same settings write the same bytes
    ASSERT_TRUE(read.saveConfig());
    EXPECT_EQ(readAll(configPath()), bytes);
}

TEST_F(SettingsStoreTest, TheReaderKeepsWhatAFileDoesNotProperlyHold)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        bool switchesRead;
        std::vector<std::int32_t> basketUnits;
        std::vector<std::int32_t> etfUnits;
        size_t common1;
    };
    const std::vector<std::int32_t> defaultBasket{1, 2, 3, 4, 5, 10};
    const std::vector<std::int32_t> defaultEtf{500, 400, 300, 250, 200, 150, 100, 80, 50, 30, 20, 10};

    QByteArray withList = headOfFile(2);
    append(withList, std::int32_t(1));
    append(withList, std::int32_t(9));

    // a count of 7 basket units with their values, then a proper ETF list and one common code
    QByteArray sevenUnits = headOfFile(1);
    append(sevenUnits, std::int32_t(7));
    for (int i = 0; i < 7; ++i)
        append(sevenUnits, std::int32_t(70 + i));
    append(sevenUnits, std::int32_t(2));
    append(sevenUnits, std::int32_t(30));
    append(sevenUnits, std::int32_t(60));
    sevenUnits.append(QByteArray(16 + 24 + 16, '\0'));
    append(sevenUnits, std::int32_t(1));
    append(sevenUnits, codeEntry("510300", 1));

    QByteArray negativeCount = headOfFile(1);
    append(negativeCount, std::int32_t(-1));
    append(negativeCount, std::int32_t(1));
    append(negativeCount, std::int32_t(40));

    // a common list that claims more records than the file holds ends at its last whole one
    QByteArray shortList = headOfFile(1);
    append(shortList, std::int32_t(0));
    append(shortList, std::int32_t(0));
    shortList.append(QByteArray(16 + 24 + 16, '\0'));
    append(shortList, std::int32_t(5));
    append(shortList, codeEntry("510300", 1));
    shortList.append(QByteArray(100, '\0'));

    fundbaskettest::BoxAnswerer boxes;   // the notices of the files not read whole
    const std::vector<Case> cases = {
        {"missing", QByteArray(), false, defaultBasket, defaultEtf, 0},
        {"version 2", withList, false, defaultBasket, defaultEtf, 0},
        // a list whose count is cut off keeps its defaults
        {"cut after the switches", headOfFile(1), true, defaultBasket, defaultEtf, 0},
        {"7 basket units", sevenUnits, true, defaultBasket, {30, 60}, 1},
        {"-1 basket units", negativeCount, true, defaultBasket, {40}, 0},
        {"common list cut inside a record", shortList, true, {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(configPath());
        if (!c.file.isEmpty())
            writeAll(configPath(), c.file);
        ConfigManager store(folder.path());
        EXPECT_EQ(store.functionSwitch(1), c.switchesRead);
        EXPECT_EQ(store.percentSetting1(), c.switchesRead ? 0.25 : 0.0);
        EXPECT_EQ(store.percentSetting2(), c.switchesRead ? 0.75 : 1.0);
        EXPECT_EQ(store.basketUnits(), c.basketUnits);
        EXPECT_EQ(store.etfUnits(), c.etfUnits);
        EXPECT_EQ(store.common1Codes().size(), c.common1);
        EXPECT_TRUE(store.common2Codes().empty());
        // side prices past the end of a short file keep their defaults
        EXPECT_EQ(store.sidePriceSettings().at(1).priceType, c.file.size() > 100 ? 0 : 23);
    }
    // an empty file is no settings either
    writeAll(configPath(), QByteArray());
    ConfigManager empty(folder.path());
    EXPECT_TRUE(empty.functionSwitch(0));
    EXPECT_EQ(empty.basketUnits(), defaultBasket);
    // every case but the missing and the empty file was told
    EXPECT_TRUE(testkit::processEventsUntil([&] { return boxes.texts().size() == 5; }));
    testkit::processEvents();
    EXPECT_EQ(boxes.texts().size(), 5) << boxes.texts().join('|').toStdString();
}

// A settings file cut short or with bytes past its lists: what it holds is read, the rest
// keeps its defaults, the file is kept aside before the next save and the user told once.
TEST_F(SettingsStoreTest, AFileNotReadWholeIsKeptAsideToldAndWhatItHoldsRead)
{
    const std::vector<std::int32_t> defaultBasket{1, 2, 3, 4, 5, 10};
    QByteArray whole;
    {
        ConfigManager written(folder.path());
        written.setFunctionSwitch(7, true);
        written.setPercentSetting1(0.5);
        ASSERT_TRUE(written.saveConfig());
        whole = readAll(configPath());
    }
    ASSERT_EQ(whole.size(), FixedPartSize + 3 * 4);
    struct Case
    {
        const char* what;
        QByteArray bytes;
        rlim_t limit;    // the process's file size limit while the store reads and saves
        bool kept;       // the copy could be made, and the save replaced the file
    } cases[] = {
        {"cut at 40 bytes", whole.left(40), RLIM_INFINITY, true},
        {"cut in the side prices", whole.left(120), RLIM_INFINITY, true},
        {"bytes past the lists", whole + QByteArray(5, '\x01'), RLIM_INFINITY, true},
        {"cut, no room for its copy", whole.left(40), 39, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QDir(folder.path() + "/Data").entryList({"QtEtfConfig.data.broken-*"}))
            QFile::remove(folder.path() + "/Data/" + name);
        writeAll(configPath(), c.bytes);
        fundbaskettest::BoxAnswerer boxes;
        bool saved = false;
        {
            testkit::FileSizeLimit disk(c.limit);
            ConfigManager store(folder.path());
            EXPECT_TRUE(store.functionSwitch(7));
            EXPECT_EQ(store.percentSetting1(), 0.5);
            EXPECT_EQ(store.basketUnits(), defaultBasket);
            saved = store.saveConfig();
            store.saveConfig();
        }
        const QStringList aside = QDir(folder.path() + "/Data").entryList({"QtEtfConfig.data.broken-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), c.kept ? 1 : 0);
        EXPECT_EQ(saved, c.kept);
        if (c.kept) {
            EXPECT_EQ(readAll(folder.path() + "/Data/" + aside.first()), c.bytes);
            EXPECT_EQ(readAll(configPath()), whole);
        } else {
            EXPECT_EQ(readAll(configPath()), c.bytes) << "never written over without its copy";
        }
        // told once what was kept where (or that it could not be), and once of the failed saves
        const int told = c.kept ? 1 : 2;
        ASSERT_TRUE(testkit::processEventsUntil([&] { return boxes.texts().size() >= told; }));
        testkit::processEvents();
        ASSERT_EQ(boxes.texts().size(), told) << boxes.texts().join('|').toStdString();
        if (c.kept) {
            EXPECT_TRUE(boxes.texts().first().contains(aside.first())) << boxes.texts().first().toStdString();
        }
    }
}

// A settings file of a version this store does not read (a newer program's, say) is never
// saved over: the user is told once and the file is kept aside before the first save.
TEST_F(SettingsStoreTest, AFileOfAnotherVersionIsKeptAsideAndTheUserToldOnce)
{
    fundbaskettest::BoxAnswerer boxes;
    const QByteArray foreign = readAll(testkit::sourceDir() + "/fundbasket/tests/fixtures/QtEtfConfig-version2.data");
    ASSERT_EQ(foreign.size(), 271);
    writeAll(configPath(), foreign);
    {
        ConfigManager store(folder.path());
        EXPECT_FALSE(store.functionSwitch(1));
        EXPECT_EQ(store.basketUnits(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 10}));
        EXPECT_EQ(readAll(configPath()), foreign);
        store.setFunctionSwitch(7, true);
        EXPECT_TRUE(store.saveConfig());
        EXPECT_TRUE(store.saveConfig());
    }
    const QStringList aside = QDir(folder.path() + "/Data").entryList({"QtEtfConfig.data.broken-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(folder.path() + "/Data/" + aside.first()), foreign);
    ASSERT_TRUE(testkit::processEventsUntil([&] { return !boxes.texts().isEmpty(); }));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains(aside.first())) << boxes.texts().first().toStdString();

    // the settings of this version took the file's place: read without a word
    ConfigManager restarted(folder.path());
    EXPECT_TRUE(restarted.functionSwitch(7));
    testkit::processEvents();
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(QDir(folder.path() + "/Data").entryList({"QtEtfConfig.data.broken-*"}, QDir::Files), aside);
}

TEST_F(SettingsStoreTest, IndexesOutsideTheTablesReadNothingAndChangeNothing)
{
    ConfigManager store(folder.path());
    EXPECT_FALSE(store.functionSwitch(19));
    store.setFunctionSwitch(19, true);
    EXPECT_FALSE(store.functionSwitch(19));
    const bool defaults[19] = {true, false, true, true, false, true, false, false, false, false,
                               false, false, true, false, false, false, true, false, false};
    for (unsigned i = 0; i < 19; ++i)
        EXPECT_EQ(store.functionSwitch(i), defaults[i]);
    EXPECT_EQ(store.feeRate(24), 0.0);
    EXPECT_EQ(store.feeRate(1000), 0.0);
}

TEST_F(SettingsStoreTest, CommonCodesChangeOnceAndAreSavedAtOnce)
{
    ConfigManager store(folder.path());
    QSignalSpy changed(&store, &ConfigManager::commonCodeChanged);
    QSignalSpy reset(&store, &ConfigManager::commonCodeReseted);

    store.addCommon2Code(codeEntry("510300", 1));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toBool(), true);
    const QByteArray code = changed[0][1].toByteArray();
    EXPECT_EQ(code.size(), 24);
    EXPECT_EQ(code, QByteArray("510300").append(QByteArray(18, '\0')));
    EXPECT_EQ(changed[0][2].toInt(), 1);
    EXPECT_EQ(readAll(configPath()).size(), FixedPartSize + 3 * 4 + 136);

    // the same code again, with another name: nothing emitted, nothing written
    QFile::remove(configPath());
    store.addCommon2Code(codeEntry("510300", 0, "other"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(QFile::exists(configPath()));
    EXPECT_EQ(store.common2Codes().size(), 1u);

    // an absent code: nothing
    store.removeCommon2Code(codeEntry("159919", 0));
    store.removeCommon1Code(codeEntry("510300", 1));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(QFile::exists(configPath()));

    STTZ_SecurityCode byCode = codeEntry("510300", 0);
    std::memset(byCode.name, 'x', sizeof byCode.name);
    store.removeCommon2Code(byCode);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[1][0].toBool(), false);
    EXPECT_EQ(changed[1][2].toInt(), 1);
    EXPECT_TRUE(store.common2Codes().empty());
    EXPECT_EQ(readAll(configPath()).size(), FixedPartSize + 3 * 4);

    store.setCommon3Codes({codeEntry("510050", 1), codeEntry("510500", 1)});
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(readAll(configPath()).size(), FixedPartSize + 3 * 4 + 2 * 136);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(SettingsStoreTest, UnitsSignalsAndBatchNotice)
{
    ConfigManager store(folder.path());
    QSignalSpy basket(&store, &ConfigManager::basketUnitReseted);
    QSignalSpy etf(&store, &ConfigManager::etfUnitReseted);
    QSignalSpy batch(&store, &ConfigManager::batchSet1Triggered);
    store.setBasketUnits({1});
    store.setEtfUnits({10});
    EXPECT_EQ(basket.count(), 1);
    EXPECT_EQ(etf.count(), 1);
    store.notifyBatchSet();
    EXPECT_EQ(batch.count(), 0);
    store.setFunctionSwitch(4, true);
    store.notifyBatchSet();
    EXPECT_EQ(batch.count(), 1);
}

TEST_F(SettingsStoreTest, FeeRatesComeFromParameter15InTheirMarketsPositions)
{
    FixtureParams params;
    params.setDistinctFees();
    ConfigManager store(folder.path());
    // the kept value p of each fee index: Shenzhen 0-11, Shanghai 12-23
    const int valueOfIndex[12] = {0, 2, 3, 4, 5, 6, 9, 10, 11, 12, 7, 8};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(store.feeRate(static_cast<unsigned>(i)), 200 + valueOfIndex[i]) << "fee " << i;
        EXPECT_EQ(store.feeRate(static_cast<unsigned>(12 + i)), 100 + valueOfIndex[i]) << "fee " << 12 + i;
    }

    QSignalSpy changed(&store, &ConfigManager::currentFeeChanged);
    params.fees.clear();
    store.reloadFeeRates();
    EXPECT_EQ(changed.count(), 0);
    // a block shorter than both markets' values keeps the rates
    params.fees = QByteArray(100, '\0');
    store.reloadFeeRates();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(store.feeRate(0), 200.0);
    params.setDistinctFees();
    store.reloadFeeRates();
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(SettingsStoreTest, TheWindowsFeeRecordsFollowTheStoreInThePositionsOfTheRecord)
{
    FixtureParams params;
    params.setDistinctFees();
    ConfigManager::instance()->reloadFeeRates();
    UiDataManager window;
    // position -> p value: p0, p2, 0.0, p7, p8, p3, p4, p5, p6, p9, p10, p11, p12
    const int valueOfPosition[13] = {0, 2, -1, 7, 8, 3, 4, 5, 6, 9, 10, 11, 12};
    const FeeRateSet shenzhen = window.feeRates(0);
    const FeeRateSet shanghai = window.feeRates(1);
    for (int position = 0; position < 13; ++position) {
        SCOPED_TRACE(position);
        const int p = valueOfPosition[position];
        EXPECT_EQ(shenzhen.values[position], p < 0 ? 0.0 : 200.0 + p);
        EXPECT_EQ(shanghai.values[position], p < 0 ? 0.0 : 100.0 + p);
    }
    for (double value : window.feeRates(2).values)
        EXPECT_EQ(value, 0.0);

    // a reload with other fees rebuilds the records
    TradeSetFeeBlock block{};
    block.shenzhen[0] = 0.3;
    params.fees = QByteArray(reinterpret_cast<const char*>(&block), sizeof block);
    ConfigManager::instance()->reloadFeeRates();
    EXPECT_EQ(window.feeRates(0).values[FeeRateSet::ComponentBuyRate], 0.3);
    EXPECT_EQ(window.feeRates(1).values[FeeRateSet::ComponentBuyRate], 0.0);
    params.fees.clear();
}

TEST_F(SettingsStoreTest, AFailedWriteKeepsTheOldFileByteForByte)
{
    fundbaskettest::BoxAnswerer boxes;
    ConfigManager store(folder.path());
    store.setCommon1Codes({codeEntry("510300", 1)});
    const QByteArray before = readAll(configPath());
    ASSERT_EQ(before.size(), FixedPartSize + 3 * 4 + 136);

    const CTZTradeAccount account = accountRecord("880001");
    store.loadEntrustNumbers(account);
    store.addEntrustNumber("1001");
    const QString dayFile = folder.path() + "/Data/880001/etfentrustno.data";
    const QByteArray dayBefore = readAll(dayFile);
    ASSERT_EQ(dayBefore.size(), 8 + 24);
    {
        FailingWriter fullDisk;
        store.setFunctionSwitch(7, true);
        EXPECT_FALSE(store.saveConfig());
        store.addCommon1Code(codeEntry("510050", 1));
        EXPECT_EQ(readAll(configPath()), before);
        store.addEntrustNumber("1002");
        EXPECT_FALSE(store.saveEntrustNumbers(account));
        EXPECT_EQ(readAll(dayFile), dayBefore);
    }
    // memory kept every change; the next good save writes them
    EXPECT_TRUE(store.functionSwitch(7));
    EXPECT_EQ(store.entrustNumbers(), (QStringList{"1001", "1002"}));
    EXPECT_TRUE(testkit::processEventsUntil([&] { return !boxes.texts().isEmpty(); }));
    EXPECT_TRUE(store.saveConfig());
    EXPECT_TRUE(ConfigManager(folder.path()).functionSwitch(7));
    testkit::processEvents();
    EXPECT_EQ(boxes.texts().size(), 1) << "told once, not at each failed save";
    // no temporary file is left beside the settings
    EXPECT_EQ(QDir(folder.path() + "/Data").entryList(QDir::Files), QStringList{"QtEtfConfig.data"});
}

// The plain writer on a disk that fills: the pieces land in the file's buffer, and writing it
// out at the end is what fails.
TEST_F(SettingsStoreTest, ASaveCutByAFullDiskKeepsTheOldFileAndFails)
{
    fundbaskettest::BoxAnswerer boxes;
    ConfigManager store(folder.path());
    store.setCommon1Codes({codeEntry("510300", 1)});
    const QByteArray before = readAll(configPath());
    ASSERT_FALSE(before.isEmpty());
    store.setFunctionSwitch(7, true);
    {
        testkit::FileSizeLimit fullDisk(rlim_t(before.size() / 2));
        EXPECT_FALSE(store.saveConfig());
    }
    EXPECT_EQ(readAll(configPath()), before);
    EXPECT_EQ(QDir(folder.path() + "/Data").entryList(QDir::Files), QStringList{"QtEtfConfig.data"});
    ASSERT_TRUE(testkit::processEventsUntil([&] { return !boxes.texts().isEmpty(); }));
    EXPECT_TRUE(boxes.texts().first().contains(QStringLiteral("保存失败"))) << boxes.texts().first().toStdString();
    EXPECT_TRUE(store.saveConfig());
    EXPECT_TRUE(ConfigManager(folder.path()).functionSwitch(7));
}

// Writes every piece up to the first count (four bytes), then fails as a disk that fills
// between the entry and its count would.
class CountFailingWriter : public SettingsFileWriter
{
public:
    CountFailingWriter() { install(this); }
    ~CountFailingWriter() override { install(nullptr); }

protected:
    qint64 writePiece(QIODevice& file, const char* data, qint64 size) override
    {
        full = full || size == 4;
        return full ? -1 : file.write(data, size);
    }

private:
    bool full = false;
};

// A number goes to the end of the day file and the count follows; a write that fails on the
// way leaves the file as it was, and the next number writes the whole list again, as it does
// when someone else wrote the file meanwhile.
TEST_F(SettingsStoreTest, EachNewEntrustNumberGrowsTheDayFileAndAFailedOneLeavesItAsItWas)
{
    const CTZTradeAccount account = accountRecord("880001");
    const QString dayFile = folder.path() + "/Data/880001/etfentrustno.data";
    const auto entries = [](const QByteArray& bytes) {
        QStringList numbers;
        std::int32_t count = -1;
        if (bytes.size() >= 8)
            std::memcpy(&count, bytes.constData() + 4, 4);
        for (int at = 8; at + 24 <= bytes.size(); at += 24)
            numbers << QString::fromLatin1(QByteArray(bytes.constData() + at, 24).constData());
        return std::make_pair(count, numbers);
    };
    ConfigManager store(folder.path());
    store.loadEntrustNumbers(account);
    QStringList expected;
    for (int i = 1; i <= 5; ++i) {
        expected << QString::number(1000 + i);
        store.addEntrustNumber(expected.back());
    }
    EXPECT_EQ(entries(readAll(dayFile)), std::make_pair(std::int32_t(5), expected));

    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<SettingsFileWriter>()> writer;
    };
    const std::vector<Case> cases = {
        {"the entry cut part-way", [] { return std::make_unique<FailingWriter>(); }},
        {"the count not written", [] { return std::make_unique<CountFailingWriter>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = readAll(dayFile);
        {
            const std::unique_ptr<SettingsFileWriter> full = c.writer();
            store.addEntrustNumber("2001");
        }
        EXPECT_EQ(readAll(dayFile), before);
        expected << "2001";
        EXPECT_EQ(store.entrustNumbers(), expected) << "memory keeps it";
        // the next number brings the file level with the list again
        expected << "2002";
        store.addEntrustNumber("2002");
        EXPECT_EQ(entries(readAll(dayFile)), std::make_pair(std::int32_t(expected.size()), expected));
    }

    // another store of the same account wrote the file: the list of this one is written whole
    {
        ConfigManager other(folder.path());
        other.loadEntrustNumbers(account);
        other.addEntrustNumber("3001");
    }
    expected << "3002";
    store.addEntrustNumber("3002");
    EXPECT_EQ(entries(readAll(dayFile)), std::make_pair(std::int32_t(expected.size()), expected));
    ConfigManager restarted(folder.path());
    restarted.loadEntrustNumbers(account);
    EXPECT_EQ(restarted.entrustNumbers(), expected);
}

// Logging in with another account starts its own list: the first account's numbers are
// neither shown as the new one's nor written into its file, and an account that names no
// folder writes no file at all.
TEST_F(SettingsStoreTest, AnotherAccountStartsItsOwnEntrustNumbers)
{
    ConfigManager store(folder.path());
    store.loadEntrustNumbers(accountRecord("880001"));
    store.addEntrustNumber("1001");
    store.loadEntrustNumbers(accountRecord("880002"));
    EXPECT_TRUE(store.entrustNumbers().isEmpty());
    store.addEntrustNumber("2001");
    EXPECT_EQ(store.entrustNumbers(), QStringList{"2001"});
    const QByteArray first = readAll(folder.path() + "/Data/880001/etfentrustno.data");
    ASSERT_EQ(first.size(), 8 + 24);
    EXPECT_EQ(QByteArray(first.constData() + 8), QByteArray("1001"));

    store.loadEntrustNumbers(accountRecord(""));
    EXPECT_TRUE(store.entrustNumbers().isEmpty());
    store.addEntrustNumber("3001");
    EXPECT_EQ(readAll(folder.path() + "/Data/880001/etfentrustno.data"), first);
    EXPECT_EQ(readAll(folder.path() + "/Data/880002/etfentrustno.data").size(), 8 + 24);
    // the same account again reads its day file back
    store.loadEntrustNumbers(accountRecord("880001"));
    EXPECT_EQ(store.entrustNumbers(), QStringList{"1001"});
}

TEST_F(SettingsStoreTest, WithoutTheDataFolderNothingIsWritten)
{
    testkit::TempFolder bare;
    ConfigManager store(bare.path());
    EXPECT_FALSE(store.saveConfig());
    store.addCommon1Code(codeEntry("510300", 1));
    EXPECT_EQ(store.common1Codes().size(), 1u);
    EXPECT_FALSE(QFile::exists(bare.path() + "/Data/QtEtfConfig.data"));
    EXPECT_FALSE(QDir(bare.path() + "/Data").exists());
    // no data folder: the day file is not written either, nor its folder made
    EXPECT_FALSE(store.saveEntrustNumbers(accountRecord("880001")));
    EXPECT_FALSE(QDir(bare.path() + "/Data").exists());
}

// A new account has no folder of its own yet: its first entrust number makes it, so that the
// day's numbers are still known after a restart.
TEST_F(SettingsStoreTest, TheFirstEntrustNumberOfAnAccountMakesItsFolder)
{
    const CTZTradeAccount account = accountRecord("880001");
    ASSERT_FALSE(QDir(folder.path() + "/Data/880001").exists());
    {
        ConfigManager store(folder.path());
        store.loadEntrustNumbers(account);
        store.addEntrustNumber("1001");
    }
    EXPECT_EQ(readAll(folder.path() + "/Data/880001/etfentrustno.data").size(), 8 + 24);
    ConfigManager restarted(folder.path());
    restarted.loadEntrustNumbers(account);
    EXPECT_EQ(restarted.entrustNumbers(), QStringList{"1001"});
}

TEST_F(SettingsStoreTest, TodaysEntrustNumbersSurviveARestartAndOtherDaysAreIgnored)
{
    const CTZTradeAccount account = accountRecord("880001");
    const QString dayFile = folder.path() + "/Data/880001/etfentrustno.data";
    ASSERT_TRUE(QDir().mkpath(folder.path() + "/Data/880001"));
    const QDate today = QDateTime::currentDateTimeUtc().date();

    QByteArray yesterday;
    append(yesterday, utcDate(today.addDays(-1)));
    append(yesterday, std::int32_t(1));
    yesterday.append(QByteArray("77").append(QByteArray(22, '\0')));
    writeAll(dayFile, yesterday);
    {
        ConfigManager store(folder.path());
        store.loadEntrustNumbers(account);
        EXPECT_TRUE(store.entrustNumbers().isEmpty());
        store.addEntrustNumber("1001");
        store.addEntrustNumber("1001");
        store.addEntrustNumber(QString(30, '9'));
    }
    {
        ConfigManager store(folder.path());
        store.loadEntrustNumbers(account);
        EXPECT_EQ(store.entrustNumbers(), (QStringList{"1001", "1001", QString(24, '9')}));
    }
    const QByteArray bytes = readAll(dayFile);
    ASSERT_EQ(bytes.size(), 8 + 3 * 24);
    std::int32_t date = 0;
    std::memcpy(&date, bytes.constData(), 4);
    EXPECT_EQ(date, utcDate(today));

    // empty entries are skipped; a count beyond the file reads what is there
    QByteArray holes;
    append(holes, utcDate(today));
    append(holes, std::int32_t(1000));
    holes.append(QByteArray(24, '\0'));
    holes.append(QByteArray("2002").append(QByteArray(20, '\0')));
    holes.append(QByteArray("3003", 4));
    writeAll(dayFile, holes);
    ConfigManager store(folder.path());
    store.loadEntrustNumbers(account);
    EXPECT_EQ(store.entrustNumbers(), QStringList{"2002"});
}

TEST_F(SettingsStoreTest, AnAccountTextThatIsNoFolderNameReadsAndWritesNoFile)
{
    ASSERT_TRUE(QDir().mkpath(folder.path() + "/Data/x"));
    QByteArray today;
    append(today, utcDate(QDateTime::currentDateTimeUtc().date()));
    append(today, std::int32_t(1));
    today.append(QByteArray("5005").append(QByteArray(20, '\0')));
    writeAll(folder.path() + "/etfentrustno.data", today);
    writeAll(folder.path() + "/Data/x/etfentrustno.data", today);

    for (const char* text : {"../x", "..", "88/01", "", "880 01"}) {
        SCOPED_TRACE(text);
        ConfigManager store(folder.path());
        const CTZTradeAccount account = accountRecord(text);
        EXPECT_TRUE(store.entrustFilePath(account).isEmpty());
        store.loadEntrustNumbers(account);
        EXPECT_TRUE(store.entrustNumbers().isEmpty());
        store.addEntrustNumber("1001");
        EXPECT_FALSE(store.saveEntrustNumbers(account));
    }
    EXPECT_EQ(readAll(folder.path() + "/etfentrustno.data"), today);
    EXPECT_EQ(readAll(folder.path() + "/Data/x/etfentrustno.data"), today);
    EXPECT_EQ(QDir(folder.path() + "/Data").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"x"});
    EXPECT_EQ(QDir(folder.path() + "/Data/x").entryList(QDir::Files), QStringList{"etfentrustno.data"});
}

// The worker thread saves and reads while the GUI thread edits the lists, units, side prices
// and switches: every save sees whole values (checked by the thread checker's build too).
TEST_F(SettingsStoreTest, SavesOnAnotherThreadNeverSeeAHalfChangedList)
{
    ConfigManager store(folder.path());
    std::atomic<bool> stop{false};
    std::atomic<int> saves{0};
    std::thread worker([&] {
        while (!stop.load()) {
            if (store.saveConfig())
                ++saves;
            store.functionSwitch(3);
            store.percentSetting2();
            store.sidePriceSettings();
            store.entrustNumbers();
        }
    });
    for (int i = 0; i < 300; ++i) {
        store.setCommon1Codes({codeEntry("510300", 1), codeEntry(i % 2 ? "510050" : "159919", i % 2)});
        store.addCommon2Code(codeEntry("510500", 1));
        store.removeCommon2Code(codeEntry("510500", 1));
        store.setBasketUnits(i % 2 ? std::vector<std::int32_t>{1, 2} : std::vector<std::int32_t>{3});
        store.setSidePriceSettings({{0, {i % 24, 0}}, {1, {23, 1}}});
        store.setFunctionSwitch(3, i % 2);
        store.setPercentSetting2(i / 300.0);
        store.addEntrustNumber(QString::number(i));
    }
    testkit::processEventsUntil([&] { return saves.load() > 10; });
    stop = true;
    worker.join();
    EXPECT_GT(saves.load(), 0);
    // whatever save came last, the file reads back as one consistent set
    ConfigManager read(folder.path());
    const size_t units = read.basketUnits().size();
    EXPECT_TRUE(units == 1 || units == 2);
    EXPECT_EQ(read.common1Codes().size(), 2u);
}
