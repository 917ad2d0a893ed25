/*
 * Drives the site list functions against copies of an XML fixture and checks both what they return
 * and what they leave in the file. The functions share one store that outlives a test, so the
 * fixture class resets it before and after each one. A load fills the cache and fixes the file
 * that later updates write to; an update made before any load has no file to go to. To prove that
 * something reached the disk, a test either parses the file with TinyXML itself or resets the
 * store and loads again, because a plain second load is answered from the cache.
 */
#include "SiteTestSupport.h"

#include "platform/win32/CodePage.h"
#include "serverpick/TZSiteSetApi.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <string>
#include <vector>

using sitetest::gbk;
using sitetest::text;

namespace {

// Gives each test an empty store and its own copy of the fixture, so a test may rewrite or delete
// the file without touching the next one.
class SiteSetStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first so that no list, switch or remembered path of an earlier test can
        // answer in place of the fresh copy.
        sitetest::resetStore();
        path = sitetest::copyFixture(folder).toStdString();
    }
    void TearDown() override { sitetest::resetStore(); }

    // Uses the buffer form in its two steps: the first call hands out a buffer and a count, the
    // second, with the last argument true, gives the buffer back. A failed load is reported by the
    // expectation and ends in an empty vector, since count then stays 0.
    std::vector<TZ_MarketInfo> loadMarket(const std::string& from)
    {
        char* records = nullptr;
        int count = 0;
        EXPECT_EQ(TZ_GetMarketSiteInfo(records, count, from.c_str(), false), 0);
        std::vector<TZ_MarketInfo> sites(static_cast<size_t>(count));
        // An empty list may come without a buffer, and memcpy must not be given a null pointer
        // even for zero bytes.
        if (count > 0)
            std::memcpy(sites.data(), records, sites.size() * sizeof(TZ_MarketInfo));
        // The records have to be copied out before this call, because it ends the life of the
        // buffer.
        TZ_GetMarketSiteInfo(records, count, nullptr, true);
        return sites;
    }
    // Works as loadMarket does, for the trade list. The result holds the sites of all account
    // types in one list, not those of a single type.
    std::vector<TZ_TradeInfo> loadTrade(const std::string& from)
    {
        char* records = nullptr;
        int count = 0;
        EXPECT_EQ(TZ_GetTradeSiteInfo(records, count, from.c_str(), false), 0);
        std::vector<TZ_TradeInfo> sites(static_cast<size_t>(count));
        if (count > 0)
            std::memcpy(sites.data(), records, sites.size() * sizeof(TZ_TradeInfo));
        TZ_GetTradeSiteInfo(records, count, nullptr, true);
        return sites;
    }
    // Reads the file again as a new process would.
    void reloadBoth(std::vector<TZ_MarketInfo>& market, std::vector<TZ_TradeInfo>& trade)
    {
        // Without the reset both loads would be served from the cache, and a comparison with them
        // would say nothing about the file.
        sitetest::resetStore();
        market = loadMarket(path);
        trade = loadTrade(path);
    }

    testkit::TempFolder folder;
    // Both lists are normally loaded from this one path, so market and trade updates rewrite the
    // same file and each must preserve what the other wrote.
    std::string path;
};

// The values one loaded market record must have. Name is UTF-8 here and goes through gbk() before
// the comparison, because the records hold GBK.
struct MarketCase
{
    const char* name;
    const char* address;
    int port;
    int usingType;
    int domainFlag;
    int preConnect;
};
// The order is that of the file, as the test compares by index. The first two rows share name and
// address, so merging sites by address alone would lose one.
const MarketCase fixtureMarketSites[] = {
    {"上海电信行情", "127.0.0.1", 7701, 0, 0, 1},
    {"上海电信行情", "127.0.0.1", 7702, 1, 1, 0},        // same site on another port
    {"深圳联通行情", "quote.example.cn", 7703, 17, 1, 0}, // user's domain site; any element name
    {"用户行情", "10.0.0.5", 0, 16, 0, 0},               // port "abc" reads as 0
};

// The values one loaded trade record must have. Name, room and center are converted to GBK for the
// comparison; address and qsid are compared as they stand, being plain ASCII in this table.
struct TradeCase
{
    const char* name;
    const char* address;
    int port;
    int accountType;
    int usingType;
    int domainFlag;
    int preConnect;
    const char* qsid;
    const char* room;
    const char* center;
};
// The third row repeats the name, address and port of the first under another account type, so
// those three alone do not identify a trade site.
const TradeCase fixtureTradeSites[] = {
    {"普通交易一", "127.0.0.1", 7801, 10111, 0, 0, 1, "8", "上海机房", "集中交易"},
    {"普通交易二", "trade.example.cn", 7802, 10111, 17, 1, 0, "", "深圳机房", "极速交易"},
    {"普通交易一", "127.0.0.1", 7801, 10112, 16, 0, 1, "8", "上海机房", "集中交易"},
};

TEST_F(SiteSetStore, LoadsMarketSitesOfTheFixture)
{
    const auto sites = loadMarket(path);
    // Stops the test on a wrong count, since the loop below indexes the expected table by the
    // position of the loaded site.
    ASSERT_EQ(sites.size(), std::size(fixtureMarketSites));
    for (size_t i = 0; i < sites.size(); ++i) {
        const MarketCase& c = fixtureMarketSites[i];
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.port));
        EXPECT_EQ(std::string(sites[i].Name), gbk(c.name));
        EXPECT_EQ(std::string(sites[i].Address), c.address);
        EXPECT_EQ(sites[i].Port, c.port);
        EXPECT_EQ(sites[i].UsingType, c.usingType);
        EXPECT_EQ(sites[i].DomainFlag, c.domainFlag);
        EXPECT_EQ(sites[i].PreConnect, c.preConnect);
        EXPECT_EQ(sites[i].MarketType, 10211);
        // The length is given explicitly because a string built from the pointer alone would end
        // at the first zero byte and hide anything after it. All 20 bytes must be zero.
        EXPECT_EQ(std::string(sites[i].Reserved, sizeof sites[i].Reserved), std::string(20, '\0'));
    }
    // Starts at the opposite of the expected value, so a call that leaves it alone fails the test.
    // The function takes no path: the switch was read along with the list.
    bool fastest = true;
    EXPECT_EQ(TZ_GetMarketSiteConfig(fastest), 0);
    EXPECT_FALSE(fastest);
}

TEST_F(SiteSetStore, LoadsTradeSitesOfTheFixture)
{
    const auto sites = loadTrade(path);
    ASSERT_EQ(sites.size(), std::size(fixtureTradeSites));
    for (size_t i = 0; i < sites.size(); ++i) {
        const TradeCase& c = fixtureTradeSites[i];
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.accountType));
        EXPECT_EQ(std::string(sites[i].Name), gbk(c.name));
        EXPECT_EQ(std::string(sites[i].Address), c.address);
        EXPECT_EQ(sites[i].Port, c.port);
        EXPECT_EQ(sites[i].AccountType, c.accountType);
        EXPECT_EQ(sites[i].UsingType, c.usingType);
        EXPECT_EQ(sites[i].DomainFlag, c.domainFlag);
        EXPECT_EQ(sites[i].PreConnect, c.preConnect);
        EXPECT_EQ(std::string(sites[i].qsid), c.qsid);
        EXPECT_EQ(std::string(sites[i].ServerRoom), gbk(c.room));
        EXPECT_EQ(std::string(sites[i].TradingCenter), gbk(c.center));
    }
    // Both switches start at the opposite of what the fixture holds, so each must really be
    // written by the call.
    bool fastest = false;
    bool routing = true;
    EXPECT_EQ(TZ_GetTradeSiteConfig(fastest, routing), 0);
    EXPECT_TRUE(fastest);
    EXPECT_FALSE(routing);
}

TEST_F(SiteSetStore, VectorFormsGiveTheCacheWithoutReadingTheFile)
{
    // The vectors start with one and two blank entries, so clearing them, or mixing up the two
    // lists, shows in the sizes checked below.
    std::vector<TZ_MarketInfo> market(1);
    std::vector<TZ_TradeInfo> trade(2);
    // Nothing is loaded yet, so the result is 0 and the vectors keep their size. The same calls
    // give 1 once the cache is filled.
    EXPECT_EQ(TZ_GetMarketSiteInfo(market), 0);
    EXPECT_EQ(TZ_GetTradeSiteInfo(trade, 10111), 0);
    EXPECT_EQ(market.size(), 1u);
    EXPECT_EQ(trade.size(), 2u);

    loadMarket(path);
    loadTrade(path);
    EXPECT_EQ(TZ_GetMarketSiteInfo(market), 1);
    // Account type 0 asks for all types: the 2 blank entries and the 3 fixture sites make 5,
    // although one of those sites is of type 10112.
    EXPECT_EQ(TZ_GetTradeSiteInfo(trade, 0), 1);
    EXPECT_EQ(market.size(), 1u + std::size(fixtureMarketSites));   // appended, not cleared
    EXPECT_EQ(trade.size(), 2u + std::size(fixtureTradeSites));
}

// Tells the failures apart: -1 for a file that cannot be read or parsed, -4 when there is no path
// at all, and -2 for releasing a null buffer.
TEST_F(SiteSetStore, ResultCodesOfTheBufferForms)
{
    // Any non-null address will do as a marker. It is never read through, only compared, to show
    // that the failing loads leave both output arguments alone.
    char* records = reinterpret_cast<char*>(this);
    int count = 99;
    const std::string missing = folder.file("missing.xml").toStdString();
    EXPECT_EQ(TZ_GetMarketSiteInfo(records, count, missing.c_str(), false), -1);
    EXPECT_EQ(TZ_GetTradeSiteInfo(records, count, missing.c_str(), false), -1);
    // A null path and an empty one count as the same thing, no path given. This holds only while
    // no list has been loaded.
    EXPECT_EQ(TZ_GetMarketSiteInfo(records, count, nullptr, false), -4);
    EXPECT_EQ(TZ_GetTradeSiteInfo(records, count, "", false), -4);
    EXPECT_EQ(records, reinterpret_cast<char*>(this));
    EXPECT_EQ(count, 99);

    // The marker has to go before the release call, which must only be given a buffer that a load
    // handed out, or null.
    records = nullptr;
    // Even when there is nothing to release, the count is set to 0, so the 99 from above is gone.
    EXPECT_EQ(TZ_GetMarketSiteInfo(records, count, nullptr, true), -2);
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(count, 0);

    QFile broken(folder.file("broken.xml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<MarketConfig><MarketServer1 Name=\"a\"");
    // Closing flushes the text to disk; the load below opens the file on its own and would
    // otherwise find it empty.
    broken.close();
    EXPECT_EQ(TZ_GetMarketSiteInfo(records, count, folder.file("broken.xml").toUtf8().constData(), false), -1);
}

TEST_F(SiteSetStore, LaterCallsUseTheCacheAndTheFirstPath)
{
    testkit::TempFolder other;
    const std::string otherPath = sitetest::copyFixture(other).toStdString();
    loadMarket(path);
    const auto again = loadMarket(otherPath);
    // Both copies hold the same sites, so this count cannot show where they came from. The update
    // below can, as only one of the two files receives it.
    EXPECT_EQ(again.size(), std::size(fixtureMarketSites));

    std::vector<TZ_MarketInfo> one = {sitetest::marketSite("新站点", "127.0.0.1", 7705)};
    EXPECT_EQ(TZ_UpdateMarketSiteInfo(reinterpret_cast<char*>(one.data()), 1), 0);
    // The files are opened only after the update, so they show what it left on disk.
    QFile first(QString::fromStdString(path));
    QFile second(QString::fromStdString(otherPath));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_TRUE(first.readAll().contains("新站点"));
    EXPECT_FALSE(second.readAll().contains("新站点"));
}

// Prints a top-level node (or a child of TradeConfig) for comparing what must stay as it was.
std::string printed(const TiXmlNode* node)
{
    // The printer lays the node out in its own way, so two results differ when the parsed content
    // differs, not when only the indentation in the file does.
    TiXmlPrinter printer;
    node->Accept(&printer);
    return printer.Str();
}

// Collects, in document order, the top-level nodes that site updates have no business changing,
// then TradeGoldInfo from inside TradeConfig. Comparing the lists from before and after a write
// reveals a node that was lost, altered or moved among the others. The file must contain a
// TradeConfig element.
std::vector<std::string> keptNodes(const std::string& file)
{
    TiXmlDocument doc;
    EXPECT_TRUE(doc.LoadFile(file.c_str(), TIXML_ENCODING_UTF8));
    std::vector<std::string> nodes;
    for (const TiXmlNode* node = doc.FirstChild(); node; node = node->NextSibling()) {
        const std::string name = node->ValueStr();
        if (node->ToComment() || name == "SiteSet" || name == "Notes")
            nodes.push_back(printed(node));
    }
    const TiXmlElement* gold = doc.FirstChildElement("TradeConfig")->FirstChildElement("TradeGoldInfo");
    // A lost element leaves the word "missing" in its place, which then differs from the printed
    // element of the earlier list.
    nodes.push_back(gold ? printed(gold) : std::string("missing"));
    return nodes;
}

TEST_F(SiteSetStore, WritingBackKeepsTheOtherElements)
{
    // Taken straight from the untouched file, before the store has read or written anything.
    const auto before = keptNodes(path);
    auto market = loadMarket(path);
    auto trade = loadTrade(path);

    // Four updates in a row write to the same file, so each has to carry over the results of those
    // before it as well as the foreign elements.
    EXPECT_EQ(TZ_UpdateMarketSiteInfo(reinterpret_cast<char*>(market.data()), static_cast<int>(market.size())), 0);
    EXPECT_EQ(TZ_UpdateTradeSiteInfo(reinterpret_cast<char*>(trade.data()), static_cast<int>(trade.size())), 0);
    // The new switches are the reverse of the fixture's: market goes from false to true, trade
    // from true and false to false and true. A switch that was not written would therefore come
    // back with its old value.
    EXPECT_EQ(TZ_UpdateMarketSiteConfig(true), 0);
    EXPECT_EQ(TZ_UpdateTradeSiteConfig(false, true), 0);

    const auto after = keptNodes(path);
    EXPECT_EQ(after, before);
    // Equal lists could also both lack the text, so one kept node is checked for content that the
    // fixture is known to have.
    EXPECT_NE(after[1].find("模拟证券"), std::string::npos);

    std::vector<TZ_MarketInfo> marketAgain;
    std::vector<TZ_TradeInfo> tradeAgain;
    reloadBoth(marketAgain, tradeAgain);
    ASSERT_EQ(marketAgain.size(), market.size());
    ASSERT_EQ(tradeAgain.size(), trade.size());
    // Compares whole records, including the bytes behind the end of each text, so loading must
    // fill unused space the same way each time.
    EXPECT_EQ(std::memcmp(marketAgain.data(), market.data(), market.size() * sizeof(TZ_MarketInfo)), 0);
    EXPECT_EQ(std::memcmp(tradeAgain.data(), trade.data(), trade.size() * sizeof(TZ_TradeInfo)), 0);
    bool marketFastest = false;
    bool tradeFastest = true;
    bool routing = false;
    TZ_GetMarketSiteConfig(marketFastest);
    TZ_GetTradeSiteConfig(tradeFastest, routing);
    EXPECT_TRUE(marketFastest);
    EXPECT_FALSE(tradeFastest);
    EXPECT_TRUE(routing);
}

// Non-ASCII addresses and qsid go through the same conversion as the names, so the file
// stays valid UTF-8 and reads back as it was written.
TEST_F(SiteSetStore, ChineseTextsSurviveAWriteAndAReload)
{
    // The loads are there to give the store its file. Without them the updates below would return
    // -4.
    loadMarket(path);
    loadTrade(path);
    std::vector<TZ_MarketInfo> market = {sitetest::marketSite("华东行情主站", "行情.例子.cn", 7701, 17, 1)};
    std::vector<TZ_TradeInfo> trade = {
        sitetest::tradeSite("华东交易主站", "交易.例子.cn", 7801, 10111, "上海机房", "集中交易", 17, 1)};
    win32::copyGbk(trade[0].qsid, sizeof trade[0].qsid, QString::fromUtf8("券商八"));
    EXPECT_EQ(TZ_UpdateMarketSiteInfo(reinterpret_cast<char*>(market.data()), 1), 0);
    EXPECT_EQ(TZ_UpdateTradeSiteInfo(reinterpret_cast<char*>(trade.data()), 1), 0);

    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("Address=\"行情.例子.cn\""));
    EXPECT_TRUE(bytes.contains("qsid=\"券商八\""));
    // Decoding replaces invalid bytes with a substitute character, so encoding again gives the
    // same bytes only if nothing was invalid.
    EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes);   // valid UTF-8 throughout

    std::vector<TZ_MarketInfo> marketAgain;
    std::vector<TZ_TradeInfo> tradeAgain;
    reloadBoth(marketAgain, tradeAgain);
    ASSERT_EQ(marketAgain.size(), 1u);
    ASSERT_EQ(tradeAgain.size(), 1u);
    // The reloaded record is compared with one built by the test helper, not with an earlier load,
    // so every field has to come through the file.
    EXPECT_EQ(std::memcmp(&marketAgain[0], &market[0], sizeof(TZ_MarketInfo)), 0);
    EXPECT_EQ(std::memcmp(&tradeAgain[0], &trade[0], sizeof(TZ_TradeInfo)), 0);
    EXPECT_EQ(text(tradeAgain[0].qsid, 16), QString::fromUtf8("券商八"));
}

TEST_F(SiteSetStore, TradeSitesAreNumberedByTheirPlaceInTheWholeList)
{
    loadTrade(path);
    // The account types alternate, so the number of a site in the whole list differs from its
    // position within its own element.
    std::vector<TZ_TradeInfo> trade = {
        sitetest::tradeSite("一", "127.0.0.1", 7801, 10111, "上海机房", "集中交易"),
        sitetest::tradeSite("二", "127.0.0.1", 7801, 10112, "上海机房", "集中交易"),
        sitetest::tradeSite("三", "127.0.0.1", 7802, 10111, "上海机房", "集中交易"),
        sitetest::tradeSite("期权", "127.0.0.1", 7803, 10114, "上海机房", "集中交易"),   // no element for options
    };
    // The result is 0 although the fourth site has no element to go into: such a site is left out
    // without an error.
    EXPECT_EQ(TZ_UpdateTradeSiteInfo(reinterpret_cast<char*>(trade.data()), 4), 0);

    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(path.c_str(), TIXML_ENCODING_UTF8));
    const TiXmlElement* config = doc.FirstChildElement("TradeConfig");
    std::vector<std::string> normal;
    for (const TiXmlElement* e = config->FirstChildElement("TradeNormalInfo")->FirstChildElement(); e;
         e = e->NextSiblingElement())
        normal.push_back(e->ValueStr() + "=" + e->Attribute("Name"));
    std::vector<std::string> credit;
    for (const TiXmlElement* e = config->FirstChildElement("TradeCreditInfo")->FirstChildElement(); e;
         e = e->NextSiblingElement())
        credit.push_back(e->ValueStr() + "=" + e->Attribute("Name"));
    // Number 2 went to the credit site, so the normal sites are numbered 1 and 3, with a gap.
    // Counting within each element would have given 1 and 2.
    EXPECT_EQ(normal, (std::vector<std::string>{"TradeServer1=一", "TradeServer3=三"}));
    EXPECT_EQ(credit, (std::vector<std::string>{"TradeServer2=二"}));
    // The element itself must survive even though no site of the new list belongs in it; only its
    // children go.
    EXPECT_EQ(config->FirstChildElement("TradeFutureInfo")->FirstChildElement(), nullptr);
    EXPECT_EQ(config->FirstChildElement("TradeOptionInfo"), nullptr);   // nothing creates elements

    const TiXmlElement* first = config->FirstChildElement("TradeNormalInfo")->FirstChildElement();
    std::vector<std::string> order;
    for (const TiXmlAttribute* a = first->FirstAttribute(); a; a = a->Next())
        order.push_back(a->Name());
    // TinyXML keeps attributes in the order they were added, so this pins the order of writing.
    // DomainFlag is not among them and has to be worked out again on loading.
    EXPECT_EQ(order, (std::vector<std::string>{"qsid", "ServerRoom", "TradingCenter", "Name", "Address", "Port",
                                               "UsingType", "PreConnect"}));
}

TEST_F(SiteSetStore, PreConnectOtherThanZeroOrOneIsNotWritten)
{
    loadMarket(path);
    // The value -1 is left out of the file and an absent attribute loads as 0, so the first site
    // comes back changed, while the 1 of the second survives.
    std::vector<TZ_MarketInfo> market = {sitetest::marketSite("甲", "127.0.0.1", 7701, 0, -1),
                                         sitetest::marketSite("乙", "127.0.0.1", 7702, 0, 1)};
    EXPECT_EQ(TZ_UpdateMarketSiteInfo(reinterpret_cast<char*>(market.data()), 2), 0);
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(path.c_str(), TIXML_ENCODING_UTF8));
    const TiXmlElement* first = doc.FirstChildElement("MarketConfig")->FirstChildElement("MarketServer1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Attribute("PreConnect"), nullptr);
    sitetest::resetStore();
    const auto again = loadMarket(path);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].PreConnect, 0);
    EXPECT_EQ(again[1].PreConnect, 1);
}

// The trade switches belong to the trade file, the market switch to the market file.
TEST_F(SiteSetStore, SwitchesAreWrittenIntoTheirOwnListsFile)
{
    // A second copy in its own folder lets the two lists be loaded from different files, which
    // makes the store remember one path for each.
    testkit::TempFolder tradeFolder;
    const std::string tradePath = sitetest::copyFixture(tradeFolder).toStdString();
    loadMarket(path);
    loadTrade(tradePath);
    EXPECT_EQ(TZ_UpdateTradeSiteConfig(false, true), 0);

    TiXmlDocument marketDoc;
    TiXmlDocument tradeDoc;
    ASSERT_TRUE(marketDoc.LoadFile(path.c_str(), TIXML_ENCODING_UTF8));
    ASSERT_TRUE(tradeDoc.LoadFile(tradePath.c_str(), TIXML_ENCODING_UTF8));
    // Both copies contain all the switches. The market copy must still show the fixture's 1 and 0,
    // while the trade copy has the new 0 and 1.
    EXPECT_STREQ(marketDoc.FirstChildElement("ChooseFastestTradeServer")->Attribute("Value"), "1");
    EXPECT_STREQ(marketDoc.FirstChildElement("AutoRouting")->Attribute("Value"), "0");
    EXPECT_STREQ(tradeDoc.FirstChildElement("ChooseFastestTradeServer")->Attribute("Value"), "0");
    EXPECT_STREQ(tradeDoc.FirstChildElement("AutoRouting")->Attribute("Value"), "1");
}

TEST_F(SiteSetStore, UpdatesWithoutAFileSayWhy)
{
    std::vector<TZ_MarketInfo> market = {sitetest::marketSite("甲", "127.0.0.1", 7701)};
    std::vector<TZ_TradeInfo> trade = {sitetest::tradeSite("乙", "127.0.0.1", 7801, 10111, "上海机房", "集中交易")};
    // No list has been loaded since the reset, so there is no path to write to and each update
    // gives -4.
    EXPECT_EQ(TZ_UpdateMarketSiteInfo(reinterpret_cast<char*>(market.data()), 1), -4);
    EXPECT_EQ(TZ_UpdateTradeSiteInfo(reinterpret_cast<char*>(trade.data()), 1), -4);
    EXPECT_EQ(TZ_UpdateMarketSiteConfig(false), -4);
    EXPECT_EQ(TZ_UpdateTradeSiteConfig(false, false), -4);
    bool fastest = true;
    TZ_GetMarketSiteConfig(fastest);
    EXPECT_FALSE(fastest);   // the value stays in the store

    sitetest::resetStore();
    loadMarket(path);
    loadTrade(path);
    // The paths are remembered from the loads, but the file behind them is now gone. That gives
    // -1, unlike the -4 of a store that has no path.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    EXPECT_EQ(TZ_UpdateMarketSiteInfo(reinterpret_cast<char*>(market.data()), 1), -1);
    EXPECT_EQ(TZ_UpdateTradeSiteInfo(reinterpret_cast<char*>(trade.data()), 1), -1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));   // nothing creates the file
}

TEST_F(SiteSetStore, AnEmptyListRemovesEverySiteElement)
{
    loadMarket(path);
    // A null pointer is accepted together with a count of 0 and means an empty list, not a missing
    // argument.
    EXPECT_EQ(TZ_UpdateMarketSiteInfo(nullptr, 0), 0);
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(path.c_str(), TIXML_ENCODING_UTF8));
    // Asks for any child, not just an element, so leftover text or comments inside MarketConfig
    // would fail as well.
    EXPECT_EQ(doc.FirstChildElement("MarketConfig")->FirstChild(), nullptr);
    std::vector<TZ_MarketInfo> sites;
    EXPECT_EQ(TZ_GetMarketSiteInfo(sites), 0);
}

TEST_F(SiteSetStore, ALongNameIsCutOnACharacterBoundary)
{
    loadMarket(path);
    std::string name;
    for (int i = 0; i < 70; ++i)
        name += "行";   // 140 bytes in GBK
    // A record cannot carry the long name, as its Name field has only 128 bytes. A short
    // placeholder site is written first, and the name is then put into the file through TinyXML.
    TZ_MarketInfo site = sitetest::marketSite("x", "127.0.0.1", 7701);
    std::vector<TZ_MarketInfo> market = {site};
    EXPECT_EQ(TZ_UpdateMarketSiteInfo(reinterpret_cast<char*>(market.data()), 1), 0);
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(path.c_str(), TIXML_ENCODING_UTF8));
    doc.FirstChildElement("MarketConfig")->FirstChildElement()->SetAttribute("Name", name.c_str());
    ASSERT_TRUE(doc.SaveFile(path.c_str()));

    // Drops the cached placeholder so that the edited file is really read.
    sitetest::resetStore();
    const auto again = loadMarket(path);
    ASSERT_EQ(again.size(), 1u);
    // Each character takes 3 bytes in UTF-8 and 2 in GBK, so the first 192 bytes of the source
    // become exactly the 128 bytes of the field. The length must be passed, as no zero byte ends
    // the text.
    EXPECT_EQ(std::string(again[0].Name, 128), gbk(name.substr(0, 64 * 3).c_str()));   // 64 characters, no NUL
}

// Files that once made the XML reader read past its buffer, ask for 2^63 bytes or run out of
// stack: each is a plain failure, the store keeps what it had and the process goes on.
TEST_F(SiteSetStore, BrokenFilesAreRefusedAndTheStoreKeepsItsSettings)
{
    // With folder set, a directory is created at the path and bytes is not used; otherwise bytes
    // becomes the content of the file.
    struct BrokenCase { const char* label; QByteArray bytes; bool folder; };
    QByteArray nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    const BrokenCase cases[] = {
        {"ends inside a multi-byte character", QByteArray("<o>\xE8"), false},
        {"BOM, then ends inside a multi-byte character", QByteArray("\xEF\xBB\xBF<e>\xD9"), false},
        {"nested 100000 deep", nested, false},
        {"a path naming a folder", QByteArray(), true},
    };
    // The update fails for want of a file, yet the store keeps the false. Each refused load below
    // must leave that value in place.
    ASSERT_EQ(TZ_UpdateMarketSiteConfig(false), -4);   // a switch the store now holds
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.label);
        const QString broken = folder.file(c.folder ? "sites.d" : "broken.xml");
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(broken));
        } else {
            // The inner block closes the file before the store opens it. The file cases share one
            // name, so each replaces the content of the one before.
            QFile file(broken);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
        }
        const std::string brokenPath = broken.toStdString();
        char* records = nullptr;
        int count = 0;
        // A refused path must not be remembered either: if it were, the good load at the end would
        // be sent back to it instead of using its own path.
        EXPECT_EQ(TZ_GetMarketSiteInfo(records, count, brokenPath.c_str(), false), -1);
        EXPECT_EQ(records, nullptr);
        EXPECT_EQ(TZ_GetTradeSiteInfo(records, count, brokenPath.c_str(), false), -1);
        bool fastest = true;
        TZ_GetMarketSiteConfig(fastest);
        EXPECT_FALSE(fastest);
        if (!c.folder) {
            // A refused file must keep its bytes exactly; a failed load may not write anything
            // back.
            QFile file(broken);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.bytes);
        }
    }
    // nested as deep as a real list, a file still loads
    EXPECT_FALSE(loadMarket(path).empty());
}

} // namespace
