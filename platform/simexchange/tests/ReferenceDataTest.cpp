/*
 * Checks what the exchange holds after loading its reference data: instruments, index members,
 * price limits and lots, fund baskets and contract terms. The fixture resets the exchange on the
 * source tree's data folder before each test, so all but the last two tests only query it. Those
 * two copy the folder, damage one file in the copy and reset the exchange on it: a missing column
 * must fail the whole load, while a bad row must cost one log line. Prices are scaled integers,
 * with 7.28 held as 72800.
 */
#include "SimFixture.h"

#include "platform/simexchange/PriceRules.h"
#include "platform/testkit/TestSupport.h"
#include <QDir>
#include <QFile>
#include <algorithm>
#include <fstream>
#include <set>

using namespace sim;

using ReferenceData = SimFixture;

namespace {

int countKind(const std::vector<Instrument>& list, InstrumentKind kind)
{
    return static_cast<int>(std::count_if(list.begin(), list.end(), [&](const Instrument& i) { return i.kind == kind; }));
}

} // namespace

TEST_F(ReferenceData, LoadsEveryKindOfInstrument)
{
    const std::vector<Instrument> all = ex.instruments();
    // The counts are lower bounds, so rows can be added to the data without touching the test, but
    // removing enough of them fails it.
    EXPECT_GE(countKind(all, InstrumentKind::Stock), 300);
    EXPECT_GE(countKind(all, InstrumentKind::Etf), 8);
    EXPECT_GE(countKind(all, InstrumentKind::Bond), 4);
    EXPECT_GE(countKind(all, InstrumentKind::HkStock), 20);
    EXPECT_GE(countKind(all, InstrumentKind::Option), 20);
    std::set<int> futureMarkets;
    std::set<int> optionMarkets;
    for (const Instrument& in : all) {
        if (in.kind == InstrumentKind::Future)
            futureMarkets.insert(in.market);
        if (in.kind == InstrumentKind::Option)
            optionMarkets.insert(in.market);
        EXPECT_GT(in.prevClose, 0) << in.code;
        EXPECT_FALSE(in.name.empty()) << in.code;
    }
    // The market sets are compared exactly: a future or option listed under a further market fails
    // the test just as a missing market does.
    EXPECT_EQ(futureMarkets, (std::set<int>{2, 3, 4, 5}));
    EXPECT_EQ(optionMarkets, (std::set<int>{6, 7}));
    EXPECT_GE(ex.newIssues().size(), 3u);
}

TEST_F(ReferenceData, MainIndicesAreListedWithMembers)
{
    struct IndexCase { const char* code; int market; const char* name; };
    const IndexCase cases[] = {
        {"000001", 1, "上证指数"}, {"000300", 1, "沪深300"}, {"399001", 0, "深证成指"},
        {"399006", 0, "创业板指"}, {"000016", 1, "上证50"}, {"000905", 1, "中证500"}, {"399005", 0, "中小100"},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.code);
        Instrument in;
        // A failed lookup ends the whole test, not just this case, because the checks below read
        // what it filled in; SCOPED_TRACE names the code in the failure.
        ASSERT_TRUE(ex.findInstrument(c.code, c.market, in));
        EXPECT_EQ(in.name, c.name);
        EXPECT_EQ(in.kind, InstrumentKind::Index);
        EXPECT_FALSE(ex.indexMembers(c.code, c.market).empty());
    }
    // 000001 is both the Shanghai composite and a Shenzhen bank: the market tells them apart.
    Instrument bank;
    ASSERT_TRUE(ex.findInstrument("000001", 0, bank));
    EXPECT_EQ(bank.name, "平安银行");
}

TEST_F(ReferenceData, BoardsGetTheirLimitsAndLots)
{
    // 688981 is the case that keeps lot and minQty apart: lot 1 with a minimum of 200. In the
    // other rows the two are equal, so mixing up the fields would go unnoticed there.
    struct BoardCase { const char* code; int market; int type; double ratio; std::int64_t lot; std::int64_t minQty; };
    const BoardCase cases[] = {
        {"688981", 1, kSecStar, 0.20, 1, 200},
        {"300750", 0, kSecChiNext, 0.20, 100, 100},
        {"600000", 1, kSecMainBoard, 0.10, 100, 100},
        {"002594", 0, kSecMainBoard, 0.10, 100, 100},
        {"510300", 1, kSecEtf, 0.10, 100, 100},
        {"113050", 1, kSecConvertible, 0.20, 10, 10},
    };
    for (const BoardCase& c : cases) {
        SCOPED_TRACE(c.code);
        Instrument in;
        ASSERT_TRUE(ex.findInstrument(c.code, c.market, in));
        EXPECT_EQ(in.securityType, c.type);
        EXPECT_DOUBLE_EQ(in.limitRatio, c.ratio);
        EXPECT_EQ(in.lotSize, c.lot);
        EXPECT_EQ(in.minQty, c.minQty);
        const double prev = static_cast<double>(in.prevClose);
        // The tolerance is one tick because the limits are rounded to a multiple of it. For
        // 600000, 72800 x 1.1 = 80080 against a limit of 80100, which is 20 away.
        EXPECT_NEAR(static_cast<double>(in.limitUp), prev * (1 + c.ratio), static_cast<double>(in.tickSize));
        EXPECT_NEAR(static_cast<double>(in.limitDown), prev * (1 - c.ratio), static_cast<double>(in.tickSize));
        EXPECT_EQ(in.limitUp % in.tickSize, 0);
        EXPECT_EQ(in.limitDown % in.tickSize, 0);
    }
}

TEST_F(ReferenceData, LimitsRoundHalfUpToTheCent)
{
    // 7.28 x 1.1 = 8.008 -> 8.01 and 7.28 x 0.9 = 6.552 -> 6.55 (浦发银行 in the data).
    Instrument in;
    ASSERT_TRUE(ex.findInstrument("600000", 1, in));
    ASSERT_EQ(in.prevClose, 72800);
    EXPECT_EQ(in.limitUp, 80100);
    EXPECT_EQ(in.limitDown, 65500);
}

TEST_F(ReferenceData, HongKongSharesCarryTheirRoundLots)
{
    struct LotCase { const char* code; const char* name; std::int64_t lot; };
    const LotCase cases[] = {{"00700", "腾讯控股", 100}, {"00005", "汇丰控股", 400}, {"09988", "阿里巴巴-SW", 100},
                             {"00941", "中国移动", 500}};
    for (const LotCase& c : cases) {
        SCOPED_TRACE(c.code);
        Instrument in;
        ASSERT_TRUE(ex.findInstrument(c.code, kMarketHongKong, in));
        EXPECT_EQ(in.name, c.name);
        EXPECT_EQ(in.lotSize, c.lot);
        EXPECT_EQ(in.limitUp, 0);   // Hong Kong has no price limits
    }
}

TEST_F(ReferenceData, HongKongPriceStepsFollowTheBands)
{
    struct BandCase { double price; double tick; };
    const BandCase cases[] = {{0.20, 0.001}, {0.30, 0.005}, {5.0, 0.01}, {15.0, 0.02}, {66.35, 0.05},
                              {150.0, 0.1}, {368.2, 0.2}, {800.0, 0.5}, {1500.0, 1.0}};
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.price);
        // The price and the expected step are both scaled and passed through toPrice, so the
        // comparison is made in the same units as the exchange's prices.
        EXPECT_EQ(SimExchange::hkTickSize(PriceRules::toPrice(c.price * kPriceScale)),
                  PriceRules::toPrice(c.tick * kPriceScale));
    }
}

TEST_F(ReferenceData, EtfListsHoldCrossMarketAndHongKongComponents)
{
    const std::vector<EtfBasket> etfs = ex.etfBaskets();
    ASSERT_GE(etfs.size(), 8u);
    for (const EtfBasket& etf : etfs) {
        SCOPED_TRACE(etf.code);
        EXPECT_GT(etf.creationUnit, 0);
        EXPECT_FALSE(etf.components.empty());
    }
    EtfBasket hs300;
    ASSERT_TRUE(ex.findEtf("510301", kMarketShanghai, hs300));   // found by its creation code
    // The basket found under 510301 carries 510300 as its code, so a caller cannot assume that the
    // code it asked for comes back.
    EXPECT_EQ(hs300.code, "510300");
    EXPECT_TRUE(std::any_of(hs300.components.begin(), hs300.components.end(), [](const EtfComponent& c) {
        return c.market == kMarketShenzhen && c.cashFlag == kCashCrossRefund;
    }));
    EXPECT_TRUE(std::any_of(hs300.components.begin(), hs300.components.end(),
                            [](const EtfComponent& c) { return c.cashFlag == kCashForbidden; }));
    EtfBasket hangSeng;
    ASSERT_TRUE(ex.findEtf("159920", kMarketShenzhen, hangSeng));
    // all_of also holds for an empty list; the loop over the baskets above is what rules out one
    // without components.
    EXPECT_TRUE(std::all_of(hangSeng.components.begin(), hangSeng.components.end(),
                            [](const EtfComponent& c) { return c.market == kMarketHongKong && c.cashOnly(); }));
    // Only components flagged kCashHkMust need a creation amount here; a zero under another cash
    // flag passes.
    for (const EtfComponent& c : hangSeng.components)
        if (c.cashFlag == kCashHkMust) {
            EXPECT_GT(c.creationAmount, 0) << c.code;
        }
}

TEST_F(ReferenceData, BondsOptionsAndFuturesCarryTheirTerms)
{
    const std::vector<ConvertibleBond> bonds = ex.convertibleBonds();
    ASSERT_FALSE(bonds.empty());
    for (const ConvertibleBond& b : bonds) {
        Instrument stock;
        EXPECT_TRUE(ex.findInstrument(b.stockCode, b.stockMarket, stock)) << b.code;
        EXPECT_GT(b.conversionPrice, 0);
    }
    Instrument call;
    ASSERT_TRUE(ex.findInstrument("10007001", kMarketShOption, call));
    EXPECT_EQ(call.underlyingCode, "510050");
    EXPECT_EQ(call.multiplier, 10000);
    EXPECT_GT(call.strike, 0);
    EXPECT_NE(call.code2.find("510050C"), std::string::npos);
    // No ratio is checked for the option, only that the limits lie strictly on either side of the
    // previous close.
    EXPECT_LT(call.limitDown, call.prevClose);
    EXPECT_GT(call.limitUp, call.prevClose);
    Instrument index;
    ASSERT_TRUE(ex.findInstrument("IF2406", kMarketCffex, index));
    EXPECT_EQ(index.multiplier, 300);
    EXPECT_EQ(index.tickSize, 2000);   // 0.2 point
    EXPECT_EQ(index.prevSettle, index.prevClose);
}

TEST_F(ReferenceData, MissingColumnRefusesTheFolder)
{
    testkit::TempFolder temp;
    const QString source = QString::fromStdString(dataFolder());
    for (const QString& name : QDir(source).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(source + "/" + name, temp.file(name)));
    {
        // Truncating replaces the copied table with one whose header lacks prevClose. The inner
        // block closes the stream, which flushes it before the reset reads the file.
        std::ofstream out(temp.file("stocks.tsv").toStdString(), std::ios::trunc);
        out << "code\tmarket\tname\n600000\t1\t浦发银行\n";
    }
    std::vector<std::string> lines;
    // The reset is called directly because resetWith would put back the source data folder and a
    // log that discards its lines.
    SimSettings settings;
    settings.deterministic = true;
    settings.dataFolder = temp.path().toStdString();
    settings.log = [&](const std::string& line) { lines.push_back(line); };
    EXPECT_FALSE(ex.reset(settings));
    EXPECT_FALSE(ex.loaded());
    // SetUp had loaded good data, so this shows that a refused folder leaves no instruments of the
    // earlier load behind.
    EXPECT_TRUE(ex.instruments().empty());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("prevClose"), std::string::npos) << lines.back();
}

TEST_F(ReferenceData, BrokenRowsAreSkippedWithALine)
{
    testkit::TempFolder temp;
    const QString source = QString::fromStdString(dataFolder());
    for (const QString& name : QDir(source).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(source + "/" + name, temp.file(name)));
    {
        // Appending keeps the existing rows and adds a single bad one; holdings.tsv must end with
        // a newline for it to start a row of its own.
        std::ofstream out(temp.file("holdings.tsv").toStdString(), std::ios::app);
        out << "880001\t777777\t1\tL\t100\t1.0\n";
    }
    std::vector<std::string> lines;
    SimSettings settings;
    settings.deterministic = true;
    settings.dataFolder = temp.path().toStdString();
    settings.log = [&](const std::string& line) { lines.push_back(line); };
    EXPECT_TRUE(ex.reset(settings));
    // Exactly one line also proves that the rest of the reset logs nothing.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("777777"), std::string::npos) << lines[0];
}
