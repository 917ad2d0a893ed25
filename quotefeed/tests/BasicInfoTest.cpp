/*
 * Checks the caches that hold the basic records of stocks, futures, options and Hong Kong stocks.
 * The first tests load servers on the simulated exchange, fetch the published records and compare
 * them, offset by offset, with the instruments they came from, so a moved field or changed padding
 * fails here. Others build an answer by hand, deliver it to a cache that stands alone, read it
 * back with GetData and release the buffer after each successful read. The last test reads on a
 * second thread while answers replace the records.
 */
#include "ReferenceFixture.h"

#include "include/BasicInfoRecords.h"
#include "platform/quotewire/simulation/ReferenceRecords.h"
#include "quotefeed/maintain/CMaintianFutureBasicInfo.h"
#include "quotefeed/maintain/CMaintianHKStockBasicInfo.h"
#include "quotefeed/maintain/CMaintianOptionBasicInfo.h"
#include "quotefeed/maintain/CMaintianStockBasicInfo.h"

#include <atomic>
#include <thread>

namespace {

// Finds a record by the offset and width of its code, so the search leans on the same layout the
// tests check. strnlen stops at the width, which keeps a code that fills its field from running on
// into the next one. The result points into the vector and is valid only as long as that is; it is
// null when no code matches.
template <typename Record>
const Record* findByCode(const std::vector<Record>& records, std::size_t codeOffset, std::size_t width,
                         const std::string& code)
{
    for (const Record& record : records) {
        const char* text = reinterpret_cast<const char*>(&record) + codeOffset;
        if (std::string(text, strnlen(text, width)) == code)
            return &record;
    }
    return nullptr;
}

// Builds Hong Kong records from instruments of market 8. An unknown code is reported as a failure
// but does not end the loop, so a record is added for it all the same.
std::vector<MDAPI_HKStockBasicInfo> hkRecords(std::initializer_list<const char*> codes)
{
    std::vector<MDAPI_HKStockBasicInfo> records;
    for (const char* code : codes) {
        sim::Instrument instrument;
        EXPECT_TRUE(sim::SimExchange::instance().findInstrument(code, 8, instrument));
        records.push_back(quotewire::ReferenceRecords::hkBasic(instrument));
    }
    return records;
}

} // namespace

using BasicInfo = ReferenceFixture;

TEST_F(BasicInfo, StockRecordsFieldByFieldAtTheirOffsets)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    const auto records = Fetch<CTZDCM_StockBasicInfoData>(server, DATATYPE_STOCK_BASICINFO);
    // The stock list merges markets 0 and 1, so its length has to be the sum of both.
    ASSERT_EQ(records.size(),
              sim::SimExchange::instance().instruments(0).size() + sim::SimExchange::instance().instruments(1).size());
    EXPECT_EQ(At<std::int32_t>(&records.front(), 0), 0) << "Shenzhen first";
    EXPECT_EQ(At<std::int32_t>(&records.back(), 0), 1);

    const sim::Instrument in = InstrumentOf("600000", 1);
    const auto* r = findByCode(records, 32, 16, "600000");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(At<std::int32_t>(r, 0), 1);
    EXPECT_EQ(At<std::int32_t>(r, 4), in.securityType);
    EXPECT_EQ(At<std::int32_t>(r, 8), in.decimals);
    EXPECT_EQ(At<std::int32_t>(r, 12), in.listDate);
    EXPECT_EQ(TextAt(r, 16, 16), "SSE");
    EXPECT_EQ(TextAt(r, 48, 32), "浦发银行");
    EXPECT_EQ(TextAt(r, 80, 16), "主板");
    EXPECT_EQ(TextAt(r, 96, 8), "CNY");
    EXPECT_EQ(TextAt(r, 104, 4), "N");
    EXPECT_EQ(TextAt(r, 108, 4), "0");
    EXPECT_DOUBLE_EQ(At<double>(r, 112), 7.28);
    EXPECT_EQ(At<std::int32_t>(r, 120), 100);
    EXPECT_DOUBLE_EQ(At<double>(r, 124), 0.01);
    EXPECT_EQ(At<std::int64_t>(r, 132), in.minQty);
    EXPECT_EQ(At<std::int32_t>(r, 140), 1);
    EXPECT_EQ(At<std::int64_t>(r, 144), in.minQty);
    EXPECT_EQ(At<std::int64_t>(r, 152), in.maxMarketQty);
    EXPECT_EQ(At<std::int64_t>(r, 160), in.minQty);
    EXPECT_EQ(At<std::int64_t>(r, 168), in.maxQty);
    EXPECT_EQ(At<std::int32_t>(r, 176), 0);
    EXPECT_DOUBLE_EQ(At<double>(r, 180), 0.01);
    EXPECT_EQ(At<char>(r, 188), 'N');
    // From 188 on the fields follow each other without padding: one byte at 188, four at 189, four
    // at 193, then a double at 197. With natural alignment the first of these integers would move
    // to 192.
    EXPECT_EQ(At<std::uint32_t>(r, 189), static_cast<std::uint32_t>(in.limitUp));
    EXPECT_EQ(At<std::uint32_t>(r, 193), static_cast<std::uint32_t>(in.limitDown));
    EXPECT_DOUBLE_EQ(At<double>(r, 197), in.limitRatio);
    EXPECT_EQ(At<char>(r, 213), 'Y');
    EXPECT_EQ(At<char>(r, 214), 'N');
    EXPECT_EQ(At<std::int64_t>(r, 239), in.minQty);
    EXPECT_EQ(At<std::int64_t>(r, 247), in.maxMarketQty);
    EXPECT_EQ(At<std::int64_t>(r, 255), in.limitDown);
    EXPECT_EQ(At<std::int64_t>(r, 263), in.tickSize);
    EXPECT_EQ(At<std::int32_t>(r, 271), 1);
    // Not yet profitable, voting-rights difference, registration-based, agreement control.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r) + 275, 4), "NNNN");
    // The bond below keeps the code of its stock in the 24 bytes from 215 on; for a plain share
    // the first of them has to be zero.
    EXPECT_EQ(At<char>(r, 215), 0) << "no limit-rule code";
    EXPECT_EQ(TextAt(r, 279, 32), "浦发银行");
    EXPECT_EQ(TextAt(r, 311, 8), "A股");

    // A convertible bond carries its stock and conversion terms.
    const auto* bond = findByCode(records, 32, 16, "113050");
    ASSERT_NE(bond, nullptr);
    EXPECT_EQ(TextAt(bond, 80, 16), "债券");
    EXPECT_DOUBLE_EQ(At<double>(bond, 205), 9.68);
    EXPECT_EQ(TextAt(bond, 215, 24), "601009");
}

TEST_F(BasicInfo, FuturesOptionsAndHongKongRecordsAtTheirOffsets)
{
    CTZ_DCMarketServer* futures = LoadedServer(TZDCMARKET_FUTURE);
    ASSERT_NE(futures, nullptr);
    const auto contracts = Fetch<CTZDCM_FutureBasicInfoData>(futures, DATATYPE_FUTURE_BASICINFO);
    std::size_t expected = 0;
    // One futures server covers the four markets 2 to 5, so the expected number is added up over
    // them.
    for (int market : {2, 3, 4, 5})
        expected += sim::SimExchange::instance().instruments(market).size();
    EXPECT_EQ(contracts.size(), expected);
    const sim::Instrument ifc = InstrumentOf("IF2406", 2);
    const auto* f = findByCode(contracts, 0, 32, "IF2406");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(At<std::int32_t>(f, 32), 2);
    EXPECT_EQ(TextAt(f, 36, 32), "沪深300股指2406");
    EXPECT_EQ(TextAt(f, 68, 32), "CFFEX");
    EXPECT_EQ(TextAt(f, 100, 32), "IF");
    EXPECT_EQ(At<std::int32_t>(f, 133), ifc.expiryDate);
    // The instrument keeps its tick as an integer in ten-thousandths, and the record publishes it
    // as a double: 2000 would come out as 0.2.
    EXPECT_DOUBLE_EQ(At<double>(f, 161), ifc.tickSize / 10000.0);
    EXPECT_EQ(At<std::int32_t>(f, 169), 300);
    EXPECT_DOUBLE_EQ(At<double>(f, 196), ifc.marginRatio);
    // The prices from 263 on stay integers in ten-thousandths, so 35864000 means 3586.4.
    EXPECT_EQ(At<std::int32_t>(f, 263), 35864000);
    EXPECT_EQ(At<std::int32_t>(f, 267), ifc.limitUp);
    EXPECT_EQ(At<std::int32_t>(f, 271), ifc.limitDown);

    CTZ_DCMarketServer* options = LoadedServer(TZDCMARKET_OPTION);
    ASSERT_NE(options, nullptr);
    const auto contractsOfOptions = Fetch<CTZDCM_OptionBasicInfoData>(options, DATATYPE_OPTION_BASICINFO);
    ASSERT_FALSE(contractsOfOptions.empty());
    const auto& o = contractsOfOptions.front();
    // The instrument is looked up by the code of the first record, so no option contract is fixed
    // in the test. Asking market 6 relies on that market coming first, which the check at offset
    // 232 confirms.
    const sim::Instrument option = InstrumentOf(TextAt(&o, 0, 16), 6);
    EXPECT_EQ(TextAt(&o, 16, 24), option.code2);
    EXPECT_EQ(TextAt(&o, 72, 16), option.underlyingCode);
    EXPECT_EQ(At<char>(&o, 92), option.callPut);
    EXPECT_EQ(At<std::int32_t>(&o, 94), option.multiplier);
    EXPECT_EQ(At<std::int32_t>(&o, 98), option.strike);
    EXPECT_EQ(At<std::int32_t>(&o, 106), option.expiryDate);
    EXPECT_EQ(At<std::int32_t>(&o, 148), option.limitUp);
    EXPECT_EQ(At<std::int32_t>(&o, 152), option.limitDown);
    EXPECT_DOUBLE_EQ(At<double>(&o, 156), option.prevSettle / 10000.0);
    EXPECT_EQ(At<std::int32_t>(&o, 232), 6);
    EXPECT_EQ(At<std::int32_t>(&contractsOfOptions.back(), 232), 7) << "Shanghai options before Shenzhen";

    CTZ_DCMarketServer* hk = LoadedServer(TZDCMARKET_HKSTOCK);
    ASSERT_NE(hk, nullptr);
    const auto stocks = Fetch<CTZDCM_HKStockBasicInfoData>(hk, DATATYPE_HKSTOCK_BASICINFO);
    EXPECT_EQ(stocks.size(), sim::SimExchange::instance().instruments(8).size());
    const auto* h = findByCode(stocks, 8, 8, "00700");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(At<std::int32_t>(h, 0), 8);
    EXPECT_EQ(TextAt(h, 24, 24), "腾讯控股");
    EXPECT_EQ(TextAt(h, 106, 8), "HKD");
    EXPECT_DOUBLE_EQ(At<double>(h, 138), 368.20);
    EXPECT_EQ(At<std::int32_t>(h, 162), 100);
    // The lot is read once from the record and once through the exported function, and both have
    // to agree. The second stock has 500 instead of 100, so a lookup that gave the same lot for
    // every code would fail.
    EXPECT_EQ(TZ_GetHKStockRoundLot(8, "00700"), 100);
    const auto* cheung = findByCode(stocks, 8, 8, "00001");
    ASSERT_NE(cheung, nullptr);
    EXPECT_EQ(At<std::int32_t>(cheung, 162), 500);
    EXPECT_EQ(TZ_GetHKStockRoundLot(8, "00001"), 500);
}

TEST_F(BasicInfo, ReadsBeforeTheAnswerAndWithAForeignKindAreRefused)
{
    CMaintianStockBasicInfo info;
    // Both outputs start with values that a refused read has to overwrite, so the null and the 0
    // below cannot be leftovers.
    char* out = new char[8];
    int count = 9;
    EXPECT_EQ(info.GetData(MDAPI_KIND_BASICINFO, out, count, 0, nullptr, 0, TICKDATA_DEFAULT), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(count, 0);

    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    CTZ_MarketMaintian* cached = server->FindMaintian(DATATYPE_STOCK_BASICINFO);
    // The cache is loaded here, so the refusal is due to the kind alone. It clears the pointer but
    // leaves a count above 0, so a caller has to go by the return value and not by the count.
    EXPECT_EQ(cached->GetData(MDAPI_KIND_OPTION_BASICINFO, out, count, 0, nullptr, 0, TICKDATA_DEFAULT), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_GT(count, 0) << "the count of cached records stays";
}

TEST_F(BasicInfo, AReconnectTellsTheWindowsAndEmptiesTheCacheUntilTheNewAnswer)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    AnswerReceiver window;
    MarketRequestHead head = RequestHead(DATATYPE_STOCK_BASICINFO, window.handle());
    // The list is already loaded and the server gets no further time before the check, so the
    // first message is about records already held.
    ASSERT_EQ(TZ_DCMarketSendReqData(server->ServiceHandle(), reinterpret_cast<char*>(&head), nullptr, nullptr,
                                     nullptr, nullptr, nullptr),
              0);
    testkit::processEvents();
    EXPECT_EQ(window.answers.size(), 1u);

    // ReUpdate alone brings the second message. From then on a read fails with -1, which tells an
    // emptied cache from a successful read of nothing.
    server->FindMaintian(DATATYPE_STOCK_BASICINFO)->ReUpdate();
    testkit::processEvents();
    EXPECT_EQ(window.answers.size(), 2u);
    int result = 0;
    EXPECT_TRUE(Fetch<CTZDCM_StockBasicInfoData>(server, DATATYPE_STOCK_BASICINFO, &result).empty());
    EXPECT_EQ(result, -1);

    // Only here does the server get time to ask again, so the third message goes with the new
    // answer, and the fetch below finds records once more.
    RunFast(server, 1000);
    testkit::processEvents();
    EXPECT_EQ(window.answers.size(), 3u);
    EXPECT_FALSE(Fetch<CTZDCM_StockBasicInfoData>(server, DATATYPE_STOCK_BASICINFO).empty());
}

TEST_F(BasicInfo, GroupsWithAnotherRecordSizeAreSkipped)
{
    const sim::Instrument pufa = InstrumentOf("600000", 1);
    const sim::Instrument bank = InstrumentOf("000001", 0);
    CMaintianStockBasicInfo info;
    HandAnswer<MDAPI_AnsSecurityCode> answer;
    answer.head.apiKind = MDAPI_KIND_BASICINFO;
    // Shanghai declares 400-byte records: copied as declared they would overrun 344-byte room.
    std::vector<char> large(2 * 400, 'x');
    MDAPI_AnsSecurityCode& shanghai = answer.AddGroup();
    shanghai.eMarketType = 1;
    // Two records of 400 bytes match the 800 bytes in the block, so the group agrees with itself
    // and can be told apart only by its record size.
    shanghai.count = 2;
    shanghai.size = 400;
    shanghai.records = answer.Block(large.data(), large.size());
    const std::vector<MDAPI_StockBasicInfo> good{quotewire::ReferenceRecords::stockBasic(bank, 20240603, nullptr)};
    // The usable group comes after the refused one, so the walk has to step over a bad group and
    // go on instead of ending there.
    MDAPI_AnsSecurityCode& shenzhen = answer.AddGroup();
    shenzhen.eMarketType = 0;
    shenzhen.count = 1;
    shenzhen.size = sizeof(MDAPI_StockBasicInfo);
    shenzhen.records = answer.Block(good);
    answer.DeliverTo(info);

    char* out = nullptr;
    int count = 0;
    ASSERT_EQ(info.GetData(MDAPI_KIND_BASICINFO, out, count, 0, nullptr, 0, TICKDATA_DEFAULT), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(TextAt(out, 32, 16), "000001");
    void* buffer = out;
    TZ_MarketReleaseData(buffer, true);

    // A Shanghai answer later replaces only Shanghai.
    HandAnswer<MDAPI_AnsSecurityCode> later;
    later.head.apiKind = MDAPI_KIND_BASICINFO;
    const std::vector<MDAPI_StockBasicInfo> shanghaiRecords{
        quotewire::ReferenceRecords::stockBasic(pufa, 20240603, nullptr)};
    MDAPI_AnsSecurityCode& group = later.AddGroup();
    group.eMarketType = 1;
    group.count = 1;
    group.size = sizeof(MDAPI_StockBasicInfo);
    group.records = later.Block(shanghaiRecords);
    later.DeliverTo(info);
    out = nullptr;
    ASSERT_EQ(info.GetData(MDAPI_KIND_BASICINFO, out, count, 0, nullptr, 0, TICKDATA_DEFAULT), 0);
    // 000001 is kept from the first answer and 600000 comes from the second. Had the later answer
    // replaced the whole list, the count would be 1. The second record starts one published record
    // size after the first.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(TextAt(out, 32, 16), "000001");
    EXPECT_EQ(TextAt(out + sizeof(CTZDCM_StockBasicInfoData), 32, 16), "600000");
    buffer = out;
    TZ_MarketReleaseData(buffer, true);
}

TEST_F(BasicInfo, HongKongWalksTheGroupsOnceAndSkipsAWrongSize)
{
    CMaintianHKStockBasicInfo info;
    HandAnswer<MDAPI_AnsSecurityCode> answer;
    answer.head.apiKind = MDAPI_KIND_BASICINFO;
    answer.head.count = 3;   // three blocks would repeat the same groups
    const auto records = hkRecords({"00700", "00001"});
    MDAPI_AnsSecurityCode& group = answer.AddGroup();
    group.eMarketType = 8;
    group.count = 2;
    group.size = sizeof(MDAPI_HKStockBasicInfo);
    group.records = answer.Block(records);
    std::vector<char> wide(300, 'y');
    MDAPI_AnsSecurityCode& odd = answer.AddGroup();
    odd.eMarketType = 8;
    odd.count = 1;
    odd.size = 300;
    odd.records = answer.Block(wide.data(), wide.size());
    answer.DeliverTo(info);

    char* out = nullptr;
    int count = 0;
    ASSERT_EQ(info.GetData(MDAPI_KIND_BASICINFO, out, count, 0, nullptr, 0, TICKDATA_DEFAULT), 0);
    // One pass gives two records. Three passes that added up would give 6, and taking in the
    // 300-byte record as well would give 3.
    EXPECT_EQ(count, 2);
    void* buffer = out;
    TZ_MarketReleaseData(buffer, true);
    // The lookup takes only market and code, so a caller needs no pointer to the cache to learn
    // the lot.
    EXPECT_EQ(TZ_GetHKStockRoundLot(8, "00001"), 500);

    // An answer without records keeps the held ones; a reconnect keeps them until OnTimer.
    HandAnswer<MDAPI_AnsSecurityCode> empty;
    empty.head.apiKind = MDAPI_KIND_BASICINFO;
    empty.AddGroup().eMarketType = 8;
    empty.DeliverTo(info);
    info.ReUpdate();
    out = nullptr;
    // Unlike the stock cache, whose reads fail with -1 right after ReUpdate, this one goes on
    // serving what it holds.
    EXPECT_EQ(info.GetData(MDAPI_KIND_BASICINFO, out, count, 0, nullptr, 0, TICKDATA_DEFAULT), 0);
    EXPECT_EQ(count, 2);
    buffer = out;
    TZ_MarketReleaseData(buffer, true);
}

TEST_F(BasicInfo, HongKongReadsStayWholeWhileAnswersReplaceTheRecords)
{
    CMaintianHKStockBasicInfo info;
    const auto records = hkRecords({"00700", "00001", "00005"});
    // The writer sets this flag after the last answer and the reader tests it before each read, so
    // the reader runs during all 200 deliveries. It is atomic because two threads use it without a
    // lock.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            char* out = nullptr;
            int count = 0;
            // Reads that come before the first answer are refused; the loop just tries again.
            if (info.GetData(MDAPI_KIND_BASICINFO, out, count, 0, nullptr, 0, TICKDATA_DEFAULT) == 0) {
                // The answers hold either 3 records or 1, so a count such as 2 or 4 would mean
                // that a read had mixed two of them.
                EXPECT_TRUE(count == 1 || count == 3) << count;
                void* buffer = out;
                TZ_MarketReleaseData(buffer, true);
            }
        }
    });
    for (int i = 0; i < 200; ++i) {
        HandAnswer<MDAPI_AnsSecurityCode> answer;
        answer.head.apiKind = MDAPI_KIND_BASICINFO;
        // Even turns send all three records, odd turns only the first, 00700, both taken from the
        // front of the same vector.
        const std::size_t count = i % 2 == 0 ? 3 : 1;
        MDAPI_AnsSecurityCode& group = answer.AddGroup();
        group.eMarketType = 8;
        group.count = static_cast<int>(count);
        group.size = sizeof(MDAPI_HKStockBasicInfo);
        group.records = answer.Block(records.data(), count * sizeof(MDAPI_HKStockBasicInfo));
        answer.DeliverTo(info);
    }
    // The flag has to be set before the join, or the reader would never leave its loop. The join
    // in turn has to come before the end of the test, since the reader uses its local cache by
    // reference.
    done = true;
    reader.join();
}
