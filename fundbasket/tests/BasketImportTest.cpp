#include "DemoTradingFixture.h"
#include "FundbasketTestSupport.h"
#include "TradeWorkerSupport.h"
#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/main/fundbasket.h"
#include "fundbasket/panes/rightboardarea.h"
#include "fundbasket/panes/topbasketlistarea.h"
#include "fundbasket/workers/basketimport.h"
#include "spreadbook/import/BasketText.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/win32/CodePage.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include "platform/win32/ThreadOrder.h"
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using LineResult = BasketImport::LineResult;

using fundbaskettest::codeField;
using fundbaskettest::codeOf;

// Writes a document as a spreadsheet saves it: a header line, then the lines given.
QString writeCsv(const testkit::TempFolder& folder, const QString& name, const std::vector<std::string>& lines,
                 const char* lineEnd = "\n")
{
    const QString path = folder.file(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("证券代码,数量,证券名称");
    file.write(lineEnd);
    for (const std::string& line : lines) {
        file.write(line.data(), qint64(line.size()));
        file.write(lineEnd);
    }
    return path;
}

using Components = std::vector<std::pair<std::string, int>>;

Components componentsOf(const EtfFullInfo& info)
{
    Components out;
    for (const auto& c : info.components)
        out.emplace_back(codeOf(c.code), int(c.quantity));
    return out;
}

struct LineCase
{
    const char* line;
    LineResult result;
    const char* code;
    std::int64_t quantity;      // for Read
    const char* reason;         // for the refused lines
};

const LineCase lineCases[] = {
    {"600000 , 1200,x\n", LineResult::Read, "600000", 1200, nullptr},
    {"600000,1200\r\n", LineResult::Read, "600000", 1200, nullptr},
    {"\t000001\t,  300 ", LineResult::Read, "000001", 300, nullptr},
    {"600000,2147483647", LineResult::Read, "600000", 2147483647, nullptr},
    {"600000,0", LineResult::Read, "600000", 0, nullptr},
    // as spreadsheets write them: quoted fields, thousands separators, whole decimals, codes
    // stored as numbers
    {"\"600000\",\"100\",\"浦发银行\"", LineResult::Read, "600000", 100, nullptr},
    {"600519,\"4,500\"", LineResult::Read, "600519", 4500, nullptr},
    {"600519,\"1,234,500\"", LineResult::Read, "600519", 1234500, nullptr},
    {"600000,100.0", LineResult::Read, "600000", 100, nullptr},
    {"600000,100.00", LineResult::Read, "600000", 100, nullptr},
    // codes as written: the list they are matched against gives back the zeros a sheet dropped
    {"1,200", LineResult::Read, "1", 200, nullptr},
    {"00700,200", LineResult::Read, "00700", 200, nullptr},
    // a code written with its market
    {"600000.SH,100", LineResult::Read, "600000", 100, nullptr},
    {"000001.sz,100", LineResult::Read, "000001", 100, nullptr},
    {"00700.HK,100", LineResult::Read, "00700", 100, nullptr},
    {"600000.SZ,100", LineResult::BadCode, nullptr, 0, "代码与市场后缀不符"},
    {"\"a\"\"b\",5", LineResult::Read, "a\"b", 5, nullptr},
    {"12345678901234567890123,100", LineResult::Read, "12345678901234567890123", 100, nullptr},
    // quantities that are no whole number of shares are refused with the reason
    {"600000,x\n", LineResult::BadQuantity, nullptr, 0, "数量“x”不是数字"},
    {"600000,\n", LineResult::BadQuantity, nullptr, 0, "没有数量"},
    {"600000,12.5", LineResult::BadQuantity, nullptr, 0, "数量“12.5”不是整数"},
    {"600000,-100", LineResult::BadQuantity, nullptr, 0, "数量“-100”为负数"},
    {"600000,\"1,00\"", LineResult::BadQuantity, nullptr, 0, "数量“1,00”不是数字"},
    // numbers that the 32-bit quantity cannot hold
    {"600000,4294967396", LineResult::BadQuantity, nullptr, 0, "数量“4294967396”超出范围"},
    {"600000,2147483648", LineResult::BadQuantity, nullptr, 0, "数量“2147483648”超出范围"},
    {"600000,99999999999999999999999", LineResult::BadQuantity, nullptr, 0, "数量“99999999999999999999999”超出范围"},
    {"123456789012345678901234,100", LineResult::BadCode, nullptr, 0, "代码超过23个字符"},
    {"600000\n", LineResult::BadQuantity, nullptr, 0, "没有数量"},
    {"\r\n", LineResult::TooFewFields, nullptr, 0, nullptr},
    {"", LineResult::TooFewFields, nullptr, 0, nullptr},
    {" ,100", LineResult::NoCode, nullptr, 0, nullptr},
    {",,\r\n", LineResult::NoCode, nullptr, 0, nullptr},
};

TEST(BasketImportLines, CodeAndQuantityOfEachLine)
{
    for (const LineCase& c : lineCases) {
        SCOPED_TRACE(c.line);
        BasketImport::Entry entry;
        std::memset(&entry, 0x5a, sizeof entry);
        QString reason;
        const LineResult result = BasketImport::readLine(QByteArray(c.line), &entry, &reason);
        ASSERT_EQ(result, c.result);
        EXPECT_EQ(reason, c.reason ? QString::fromUtf8(c.reason) : QString());
        if (result != LineResult::Read)
            continue;
        EXPECT_EQ(codeOf(entry.code), c.code);
        EXPECT_EQ(entry.quantity, c.quantity);
        // the rest of the field is NUL, as a 24-byte code field is compared whole
        for (size_t i = std::strlen(c.code); i < sizeof entry.code; ++i)
            EXPECT_EQ(entry.code[i], '\0') << i;
    }
}

using Read = std::vector<std::pair<std::string, std::int64_t>>;

Read entriesOf(const std::vector<BasketImport::Entry>& entries)
{
    Read read;
    for (const auto& e : entries)
        read.emplace_back(codeOf(e.code), e.quantity);
    return read;
}

TEST(BasketImportFiles, FilesAreReadInOrderAfterTheirHeaders)
{
    testkit::TempFolder folder;
    const QString onlyHeader = writeCsv(folder, "header.csv", {});
    const QString first = writeCsv(folder, "first.csv", {"600519,100", "bad line", "600036, 4500,招商银行"}, "\r\n");
    const QString second = writeCsv(folder, "second.txt", {"000001,300", "123456789012345678901234,5", ",,"});
    // a last line without its line end still counts
    const QString third = folder.file("third.csv");
    {
        QFile file(third);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("600519,1\n601318,700");
    }

    EXPECT_TRUE(BasketImport::readFiles({onlyHeader}).entries.empty());
    EXPECT_TRUE(BasketImport::readFiles({}).entries.empty());
    const auto documents = BasketImport::readFiles({first, folder.file("missing.csv"), onlyHeader, second, third});
    // the header of every file is skipped; a file without one gives nothing, not its first line
    // taken for a header
    const Read expected = {{"600519", 100}, {"600036", 4500}, {"000001", 300}};
    EXPECT_EQ(entriesOf(documents.entries), expected);
    EXPECT_EQ(documents.notes(), QStringLiteral("文件“missing.csv”无法读取\n"
                                                "文件“third.csv”中没有找到代码列（如“证券代码”），未导入\n"
                                                "first.csv 第3行 bad line：没有数量未导入\n"
                                                "second.txt 第3行 123456789012345678901234：代码超过23个字符未导入"));
}

// Documents as spreadsheet programs and trading programs save them: each holds 600000 100,
// 000001 200 and 601318 300 under a header.
const char* const kRealDocuments[] = {
    "etf-utf8.csv",           "etf-utf8-bom.csv",      "etf-gbk-crlf.csv",          "etf-quoted-all.csv",
    "etf-thousands.csv",      "etf-codes-lost-zeros.csv", "etf-qty-two-decimals.csv", "etf-trailing-empty-rows.csv",
    "etf-tab-gbk.txt",        "etf-tab-utf8.txt",      "etf-tab-utf16le-bom.txt",   "etf-tab-utf16be-bom.txt",
};

QString realDocument(const char* name)
{
    return testkit::sourceDir() + "/fundbasket/tests/fixtures/real-baskets/" + QString::fromUtf8(name);
}

TEST(BasketImportFiles, DocumentsOfRealWritersReadToTheBasketTheyHold)
{
    for (const char* name : kRealDocuments) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(QFile::exists(realDocument(name)));
        const auto documents = BasketImport::readFiles({realDocument(name)});
        const Read basket = {{"600000", 100}, {"000001", 200}, {"601318", 300}};
        const Read thousands = {{"600000", 1000}, {"000001", 2000}, {"601318", 300}};
        // as written: the zeros come back when the codes are matched against a list
        const Read lostZeros = {{"600000", 100}, {"1", 200}, {"601318", 300}};
        const QByteArray document(name);
        EXPECT_EQ(entriesOf(documents.entries), document == "etf-thousands.csv"       ? thousands
                                                : document == "etf-codes-lost-zeros.csv" ? lostZeros
                                                                                         : basket);
        EXPECT_TRUE(documents.notes().isEmpty()) << documents.notes().toStdString();
    }
}

TEST(BasketImportFiles, LinesThatCannotBeReadAsWrittenAreNamedWithTheirReason)
{
    const auto documents = BasketImport::readFiles({realDocument("etf-refused-rows.csv")});
    EXPECT_EQ(entriesOf(documents.entries), (Read{{"600000", 100}, {"600028", 4500}, {"601398", 100}}));
    EXPECT_EQ(documents.notes(), QStringLiteral("etf-refused-rows.csv 第3行 000001：数量“-200”为负数未导入\n"
                                                "etf-refused-rows.csv 第4行 601318：数量“100.5”不是整数未导入\n"
                                                "etf-refused-rows.csv 第5行 600519：数量“abc”不是数字未导入\n"
                                                "etf-refused-rows.csv 第6行 600036：没有数量未导入"));
    // many refused lines: the first are named, the rest counted
    testkit::TempFolder folder;
    std::vector<std::string> bad(comb::BasketText::kNamedRows + 3, "600519,-1");
    const QStringList notes = BasketImport::readFiles({writeCsv(folder, "bad.csv", bad)}).notes().split('\n');
    ASSERT_EQ(notes.size(), comb::BasketText::kNamedRows + 1);
    EXPECT_EQ(notes.first(), QStringLiteral("bad.csv 第2行 600519：数量“-1”为负数未导入"));
    EXPECT_EQ(notes.last(), QStringLiteral("……另有3行未导入"));
    // a header and blank rows only: nothing, and nothing to name
    const auto empty = BasketImport::readFiles({realDocument("etf-header-only.csv")});
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_TRUE(empty.notes().isEmpty());
}

// Documents of other shapes: the header is looked for in the first rows and names the code and
// quantity columns; a document whose columns cannot be found, or that is no text, gives nothing
// and is named in one line.
TEST(BasketImportFiles, TheHeaderPlacesTheColumnsAndADocumentWithoutOneGivesNothing)
{
    testkit::TempFolder folder;
    const struct
    {
        const char* name;
        QByteArray bytes;
        Read entries;
        QString notes;
    } cases[] = {
        {"name-between.csv", "证券代码,证券名称,数量\n600519,贵州茅台,100\n600036,招商银行,200\n",
         {{"600519", 100}, {"600036", 200}}, QString()},
        {"title-rows.csv", "510050成分股\n导出日期,2026-12-28\n序号,代码,数量\n1,600519,100\n2,600036.SH,200\n",
         {{"600519", 100}, {"600036", 200}}, QString()},
        {"english.csv", "Code,Qty\n600519,100\n", {{"600519", 100}}, QString()},
        {"no-header.csv", "600519,100\n600036,200\n", {},
         QStringLiteral("文件“no-header.csv”中没有找到代码列（如“证券代码”），未导入")},
        {"workbook.xlsx", QByteArray::fromHex("504b03041400060008000000210062ee9d685e01000090040000130008025b436f6e74656e745f"), {},
         QStringLiteral("文件“workbook.xlsx”不是文本文件，请另存为CSV后再导入")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.file(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        const auto documents = BasketImport::readFiles({path});
        EXPECT_EQ(entriesOf(documents.entries), c.entries);
        EXPECT_EQ(documents.notes(), c.notes);
    }
}

// A code of the document matches the list's code as written; a number that lost its zeros
// matches the listed code it means, a five-digit Hong Kong code included.
TEST(BasketImportFiles, CodesMatchTheListAsWrittenAndArePaddedOnlyToAListedCode)
{
    EtfFullInfo etf;
    std::memset(&etf.head, 0, sizeof etf.head);
    for (const char* code : {"00700", "00005", "000001", "600000"}) {
        CTZMD_struETFRedemptionCodeList component;
        std::memset(&component, 0, sizeof component);
        std::strcpy(component.code, code);
        etf.components.push_back(component);
    }
    std::vector<BasketImport::Entry> entries;
    for (const char* code : {"00700", "5", "1", "600000", "000700", "700000"}) {
        BasketImport::Entry entry;
        std::memset(&entry, 0, sizeof entry);
        std::strcpy(entry.code, code);
        entry.quantity = 100;
        entries.push_back(entry);
    }
    std::vector<QByteArray> notFound;
    const EtfFullInfo matched = BasketImport::match(entries, etf, &notFound);
    EXPECT_EQ(componentsOf(matched), (Components{{"00700", 100}, {"00005", 100}, {"000001", 100}, {"600000", 100}}));
    ASSERT_EQ(notFound.size(), 2u);
    EXPECT_EQ(codeOf(notFound[0].constData()), "000700");
    EXPECT_EQ(codeOf(notFound[1].constData()), "700000");
}

// The market worker in the worker thread of a real message bridge, over the market-data
// library on the simulated exchange in deterministic mode, with 510050's basket open; the
// trade worker's boxes show on the GUI thread and the test answers them.
class BasketImportWorkerTest : public SnapshotFixture
{
protected:
    void SetUp() override
    {
        SnapshotFixture::SetUp();
        MarketOperate::setTimersEnabled(false);
        stock = LoggedIn(TZDCMARKET_STOCK);
        ASSERT_TRUE(stock);
        tradeworkertest::openBridge(bridge, &owner, market, trade, store);
        ASSERT_NO_FATAL_FAILURE(tradeworkertest::loadEtfList(market));
        QObject::connect(market, &MarketOperate::basketDataUpdated, &receiver,
                         [this](QList<BasketListInfo> rows) { baskets.push_back(rows); });
    }

    void TearDown() override
    {
        bridge.reset();
        MarketOperate::setTimersEnabled(true);
        SnapshotFixture::TearDown();
    }

    void inWorker(const std::function<void()>& work)
    {
        win32::invokeAcross(market, work, Qt::BlockingQueuedConnection);
    }

    // Lets the market answer what the worker asked and the worker fetch the snapshots.
    void deliver()
    {
        ASSERT_NO_FATAL_FAILURE(fundbaskettest::stepQuotesOf([this](int ms) { Step(ms); }, stock));
        inWorker([this] { market->getEtfMarketData(); });
    }

    // 510050 chosen in the basket pane, with its constituents' snapshots held.
    void chooseEtf()
    {
        inWorker([this] { market->updateBasketDataCode(codeField("510050")); });
        deliver();
        ASSERT_FALSE(store->currentEtfInfo().components.empty());
        ASSERT_FALSE(store->basketImported());
    }

    // The documents as the quote pane sends them; the boxes that show meanwhile are answered
    // by the script (Ok where it says nothing).
    void import(const QList<QString>& paths)
    {
        std::atomic<bool> done{false};
        win32::invokeAcross(market, [&] {
            market->updateImportBasket(paths);
            done = true;
        }, Qt::QueuedConnection);
        ASSERT_TRUE(testkit::processEventsUntil([&] { return done.load(); }));
        testkit::processEvents();
    }

    QString question() const
    {
        return QStringLiteral("是否替换【510050  %1】成分股").arg(win32::fromGbk(QByteArray::fromStdString(GbkName("510050", 1))));
    }

    Components etfList()
    {
        EtfFullInfo info;
        market->getEtfInfo("510050", &info.head, info.components);
        return componentsOf(info);
    }

    CTZ_DCMarketServer* stock = nullptr;
    QWidget owner;
    QObject receiver;
    std::unique_ptr<DataManager> bridge;
    MarketOperate* market = nullptr;
    TradeOperate* trade = nullptr;
    UiDataManager* store = nullptr;
    std::vector<QList<BasketListInfo>> baskets;
    testkit::TempFolder csv;
};

// Documents of lines after the header; 600028 < 600036 < 600519 are in 510050's list.
struct ImportCase
{
    const char* name;
    std::vector<std::vector<std::string>> files;
    QStringList messages;          // after the question
    bool replaced;                 // false: the ETF's own list stays
    Components basket;
    bool asked = true;             // false: the documents gave nothing, no question came
};

const ImportCase importCases[] = {
    // documents that give no constituent never replace the basket
    {"only a header", {{}}, {QStringLiteral("导入失败，文件中没有可导入的成分股！")}, false, {}, false},
    {"spaces and a further field", {{"600519 , 1200,x"}}, {QStringLiteral("导入成功！")}, true, {{"600519", 1200}}},
    {"a code of another list",
     {{"600519,100", "XQ9999,200", "600036,300"}},
     {QStringLiteral("代码：XQ9999,\n非本ETF成分股")},
     true,
     {{"600036", 300}, {"600519", 100}}},
    {"no code of the list", {{"XQ9999,100", "XQ9998,5"}}, {QStringLiteral("导入成导入失败，未找到该ETF成分股！")}, false, {}},
    {"one code three times with one quantity",
     {{"600519,100", "600519,100", "600519,100"}},
     {QStringLiteral("代码：600519,\n重复代码仅保留一个"), QStringLiteral("导入成功！")},
     true,
     {{"600519", 100}}},
    {"six quantities of one code",
     {{"600519,100", "600519,200", "600519,300", "600519,400", "600519,500", "600519,600"}},
     {QStringLiteral("导入篮子成分股重复太多，请重新检查后再导入！")},
     false,
     {}},
    {"five quantities of one code",
     {{"600519,500", "600519,200", "600519,300", "600519,400", "600519,100"}},
     {QStringLiteral("导入成功！")},
     true,
     {{"600519", 100}, {"600519", 200}, {"600519", 300}, {"600519", 400}, {"600519", 500}}},
    {"two quantities of one code behind the single codes",
     {{"600519,300", "600036,500", "600036,200", "600028,100"}},
     {QStringLiteral("导入成功！")},
     true,
     {{"600028", 100}, {"600519", 300}, {"600036", 200}, {"600036", 500}}},
    {"single, repeated and several quantities, each group in code order",
     {{"600519,100", "600036,300", "600028,200", "600519,100", "600036,100", "601318,50", "601318,50"}},
     {QStringLiteral("代码：600519,601318,\n重复代码仅保留一个"), QStringLiteral("导入成功！")},
     true,
     {{"600028", 200}, {"600519", 100}, {"601318", 50}, {"600036", 100}, {"600036", 300}}},
    {"a number the quantity cannot hold",
     {{"600519,4294967396"}},
     {QStringLiteral("导入失败，文件中没有可导入的成分股！\ncase%1-0.csv 第2行 600519：数量“4294967396”超出范围未导入")},
     false,
     {},
     false},
    {"refused lines are named in the last box",
     {{"600519,100", "600036,-5", "600028,12.5"}},
     {QStringLiteral("case%1-0.csv 第3行 600036：数量“-5”为负数未导入\n"
                     "case%1-0.csv 第4行 600028：数量“12.5”不是整数未导入")},
     true,
     {{"600519", 100}}},
    {"refused lines and codes of another list",
     {{"XQ9999,1", "600036,x", "600519,\"1,200\""}},
     {QStringLiteral("代码：XQ9999,\n非本ETF成分股\ncase%1-0.csv 第3行 600036：数量“x”不是数字未导入")},
     true,
     {{"600519", 1200}}},
    {"refused lines and no code of the list",
     {{"XQ9999,1", "600036,x"}},
     {QStringLiteral("导入成导入失败，未找到该ETF成分股！\ncase%1-0.csv 第3行 600036：数量“x”不是数字未导入")},
     false,
     {}},
    {"two files into one list",
     {{"XQ0002,1", "600519,100"}, {"XQ0001,1", "600036,200"}},
     {QStringLiteral("代码：XQ0002,XQ0001,\n非本ETF成分股")},
     true,
     {{"600036", 200}, {"600519", 100}}},    {"codes written with their market",
     {{"600519.SH,100", "600036.SZ,5", "600028.sh,300"}},
     {QStringLiteral("case%1-0.csv 第3行 600036.SZ：代码与市场后缀不符未导入")},
     true,
     {{"600028", 300}, {"600519", 100}}},
};

TEST_F(BasketImportWorkerTest, ImportedDocumentsReplaceTheBasketByTheRulesOfTheList)
{
    const Components ownList = etfList();
    ASSERT_GE(ownList.size(), 4u);
    int caseNumber = 0;
    std::vector<std::pair<std::string, std::int64_t>> before;
    for (const ImportCase& c : importCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(chooseEtf());
        trade->mergeSellHistory({{"600519", {100}}});
        QList<QString> paths;
        std::vector<std::pair<std::string, std::int64_t>> lines;
        for (const auto& lines_ : c.files) {
            paths << writeCsv(csv, QStringLiteral("case%1-%2.csv").arg(caseNumber).arg(paths.size()), lines_);
            for (const std::string& line : lines_) {
                BasketImport::Entry e;
                if (c.asked && BasketImport::readLine(QByteArray::fromStdString(line), &e) == LineResult::Read)
                    lines.emplace_back(codeOf(e.code), e.quantity);
            }
        }
        QStringList messages;
        for (const QString& message : c.messages)
            messages << (message.contains("%1") ? message.arg(caseNumber) : message);
        ++caseNumber;
        tradeworkertest::ScriptedBoxes boxes;
        ASSERT_NO_FATAL_FAILURE(import(paths));

        EXPECT_EQ(boxes.texts, (c.asked ? QStringList{question()} : QStringList()) + messages);
        EXPECT_EQ(boxes.titles.value(0), QStringLiteral("提示"));
        if (c.asked) {
            EXPECT_EQ(boxes.buttonTexts.value(0).size(), 2) << "the question can be declined";
        }
        // the confirmed documents are the import list, in file and line order; documents
        // without a constituent leave the last one
        std::vector<std::pair<std::string, std::int64_t>> kept;
        inWorker([&] {
            for (const auto& e : market->importList())
                kept.emplace_back(codeOf(e.code), e.quantity);
        });
        EXPECT_EQ(kept, c.asked ? lines : before);
        before = kept;
        EXPECT_EQ(trade->sellHistory().empty(), c.asked);
        const EtfFullInfo now = store->currentEtfInfo();
        EXPECT_EQ(store->basketImported(), c.replaced);
        EXPECT_EQ(componentsOf(now), c.replaced ? c.basket : ownList);
        EXPECT_EQ(+now.head.componentCount, int(now.components.size()));
        if (c.replaced && !c.basket.empty()) {
            EXPECT_EQ(codeOf(now.head.code), "510050");
        }
    }
}

TEST_F(BasketImportWorkerTest, DocumentsOfRealWritersImportTheBasketTheyHoldAndTheLastBoxSaysWhatWasLeftOut)
{
    // of 600000, 000001 and 601318 only 601318 is in 510050's list; a code is named as written
    for (const char* name : kRealDocuments) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(chooseEtf());
        tradeworkertest::ScriptedBoxes boxes;
        ASSERT_NO_FATAL_FAILURE(import({realDocument(name)}));
        const QString notListed = QByteArray(name) == "etf-codes-lost-zeros.csv" ? QStringLiteral("代码：600000,1,\n非本ETF成分股")
                                                                                : QStringLiteral("代码：600000,000001,\n非本ETF成分股");
        EXPECT_EQ(boxes.texts, (QStringList{question(), notListed}));
        EXPECT_TRUE(store->basketImported());
        EXPECT_EQ(componentsOf(store->currentEtfInfo()), (Components{{"601318", 300}}));
    }
    // a document without a constituent keeps the basket shown, whatever it is
    const Components imported = componentsOf(store->currentEtfInfo());
    tradeworkertest::ScriptedBoxes boxes;
    ASSERT_NO_FATAL_FAILURE(import({realDocument("etf-header-only.csv")}));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("导入失败，文件中没有可导入的成分股！")});
    EXPECT_TRUE(store->basketImported());
    EXPECT_EQ(componentsOf(store->currentEtfInfo()), imported);
}

TEST_F(BasketImportWorkerTest, AnImportedBasketIsPricedLiveAndIsWhatTheBasketOrdersRead)
{
    ASSERT_NO_FATAL_FAILURE(chooseEtf());
    const QString path = writeCsv(csv, "basket.csv", {"600519,300", "601318,1000", "600036,2000"});
    trade->mergeSellHistory({{"600036", {2000}}});
    tradeworkertest::ScriptedBoxes boxes;
    baskets.clear();
    ASSERT_NO_FATAL_FAILURE(import({path}));
    EXPECT_EQ(boxes.texts, (QStringList{question(), QStringLiteral("导入成功！")}));
    EXPECT_TRUE(trade->sellHistory().empty());

    // the rows come at once, from the snapshots already held
    ASSERT_FALSE(baskets.empty());
    const Components expected = {{"600036", 2000}, {"600519", 300}, {"601318", 1000}};
    auto checkRows = [&](const QList<BasketListInfo>& rows) {
        ASSERT_EQ(rows.size(), 3);
        for (int i = 0; i < rows.size(); ++i) {
            const BasketListInfo& row = rows[i];
            SCOPED_TRACE(row.code);
            EXPECT_EQ(codeOf(row.code), expected[size_t(i)].first);
            EXPECT_EQ(+row.componentQty, expected[size_t(i)].second);
            CTZDCM_struStockMarketData snapshot;
            ASSERT_TRUE(market->findSnapshot(row.code, &snapshot));
            EXPECT_GT(+row.lastPrice, 0);
            EXPECT_EQ(+row.lastPrice, std::int64_t(snapshot.last)) << "the row shows the snapshot's last trade";
            // one unit: the basket buys the imported quantity
            if (row.priceStatus != 3) {
                EXPECT_EQ(+row.buyQty, expected[size_t(i)].second);
            }
        }
    };
    checkRows(baskets.back());

    // the market moves: the rows follow at the imported quantities
    const auto before = baskets.back();
    bool moved = false;
    for (int second = 0; second < 30 && !moved; ++second) {
        Step(1000);
        ASSERT_NO_FATAL_FAILURE(deliver());
        inWorker([this] { market->computeBasket(); });
        testkit::processEvents();
        for (int i = 0; i < 3; ++i)
            moved = moved || baskets.back()[i].lastPrice != before[i].lastPrice;
        ASSERT_NO_FATAL_FAILURE(checkRows(baskets.back()));
    }
    EXPECT_TRUE(moved);

    // three stocks are not a creation unit: no basket prices and no estimate against one
    std::vector<QVariantList> benefits;
    QObject::connect(market, &MarketOperate::benefitInfoUpdated, &receiver,
                     [&](QVariantList benefit) { benefits.push_back(benefit); });
    inWorker([this] { market->computeBasket(); });
    testkit::processEvents();
    ASSERT_FALSE(benefits.empty());
    ASSERT_EQ(benefits.back().size(), 14);
    for (int position : {2, 6, 8, 11, 13})
        EXPECT_FALSE(benefits.back()[position].isValid()) << "position " << position;
    EXPECT_GT(benefits.back()[5].toDouble(), 0) << "the imported orders' value";

    // what the basket orders take: the imported list, flagged as imported
    EXPECT_TRUE(store->basketImported());
    EXPECT_EQ(componentsOf(store->currentEtfInfo()), expected);

    // choosing the ETF again gives back its own list
    ASSERT_NO_FATAL_FAILURE(chooseEtf());
    EXPECT_EQ(componentsOf(store->currentEtfInfo()), etfList());

    // an import of the whole list is a creation unit again: its estimate shows
    std::vector<std::string> lines;
    for (const auto& [code, quantity] : etfList())
        lines.push_back(code + "," + std::to_string(quantity));
    ASSERT_NO_FATAL_FAILURE(import({writeCsv(csv, "whole.csv", lines)}));
    benefits.clear();
    inWorker([this] { market->computeBasket(); });
    testkit::processEvents();
    ASSERT_FALSE(benefits.empty());
    EXPECT_TRUE(store->basketImported());
    EXPECT_TRUE(benefits.back()[6].isValid());
    EXPECT_TRUE(benefits.back()[8].isValid());
}

TEST_F(BasketImportWorkerTest, NothingChangesWithoutACurrentEtfOrWhenTheQuestionIsNotConfirmed)
{
    const QString path = writeCsv(csv, "basket.csv", {"600519,300"});
    {
        // no ETF chosen yet: no question, nothing kept
        tradeworkertest::ScriptedBoxes boxes;
        ASSERT_NO_FATAL_FAILURE(import({path}));
        EXPECT_TRUE(boxes.texts.isEmpty());
        EXPECT_TRUE(store->currentEtfInfo().components.empty());
        std::vector<BasketImport::Entry> kept;
        inWorker([&] { kept = market->importList(); });
        EXPECT_TRUE(kept.empty());
    }

    ASSERT_NO_FATAL_FAILURE(chooseEtf());
    const Components ownList = etfList();
    trade->mergeSellHistory({{"600519", {100}}});
    {
        tradeworkertest::ScriptedBoxes boxes;
        boxes.press(QMessageBox::Cancel);
        ASSERT_NO_FATAL_FAILURE(import({path}));
        EXPECT_EQ(boxes.texts, QStringList{question()});
    }
    {
        // a box of the worker is open already: the question is answered Cancel at once; the
        // first box is closed once the import ended
        tradeworkertest::ScriptedBoxes boxes;
        std::atomic<bool> imported{false};
        boxes.act([&](QMessageBox* box) {
            win32::invokeAcross(market, [&] {
                market->updateImportBasket({path});
                imported = true;
            }, Qt::QueuedConnection);
            QPointer<QMessageBox> open = box;
            auto* poll = new QTimer(box);
            QObject::connect(poll, &QTimer::timeout, [&imported, open] {
                if (imported && open)
                    open->button(QMessageBox::Ok)->click();
            });
            poll->start(3);
        });
        std::atomic<bool> answered{false};
        win32::invokeAcross(trade, [&] {
            trade->messageBox(QStringLiteral("先开着的提示"), QMessageBox::Ok);
            answered = true;
        }, Qt::QueuedConnection);
        ASSERT_TRUE(testkit::processEventsUntil([&] { return imported && answered; }));
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("先开着的提示")});
    }
    EXPECT_EQ(componentsOf(store->currentEtfInfo()), ownList);
    EXPECT_FALSE(store->basketImported());
    EXPECT_EQ(trade->sellHistory().count("600519"), 1u);
    std::vector<BasketImport::Entry> kept;
    inWorker([&] { kept = market->importList(); });
    EXPECT_TRUE(kept.empty());
}

TEST(BasketImportButton, TheQuotePaneOffersTheChosenDocuments)
{
    RightBoardArea pane;
    QPushButton* button = pane.importButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->objectName(), QStringLiteral("btnImportBasket"));
    EXPECT_EQ(button->text(), QStringLiteral("导入篮子"));
    EXPECT_EQ(pane.findChild<QPushButton*>("btnImportBasket"), button);

    QSignalSpy offered(&pane, &RightBoardArea::updateImportBasket);
    QStringList chosen = {QStringLiteral("/data/篮子一.csv"), QStringLiteral("/data/b.txt")};
    QWidget* askedWith = nullptr;
    int asked = 0;
    pane.setFileChooser([&](QWidget* parent) {
        askedWith = parent;
        ++asked;
        return chosen;
    });
    pane.show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedWith, &pane);
    ASSERT_EQ(offered.count(), 1);
    EXPECT_EQ(offered.at(0).at(0).value<QList<QString>>(), chosen);

    // the user gave up choosing: nothing is offered
    chosen.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(offered.count(), 1);
}

// The module as the frame opens it after the login, on the simulated exchange in
// deterministic mode: the test moves the exchange and the clock while the window's worker
// runs its own cycle.
class BasketImportModuleTest : public fundbaskettest::ModuleWorld
{
protected:
    void SetUp() override
    {
        ModuleWorld::SetUp();
        CTZ_DCMarketServer::SetWorkersEnabled(false);
        ASSERT_TRUE(marketSite.start());
        // until the server logged in and its code list came
        for (int waited = 0; waited < 60000 && !(marketSite.server->IsLoggedIn() && waited > 6000); waited += 250)
            marketSite.step(250);
        ASSERT_TRUE(marketSite.server->IsLoggedIn());
        logInNormalAccount();
    }

    void TearDown() override
    {
        window.reset();
        marketSite.stop();
        CTZ_DCMarketServer::SetWorkersEnabled(true);
        ModuleWorld::TearDown();
    }

    // Runs the window while the market moves on, until the condition holds.
    bool runUntil(const std::function<bool()>& condition)
    {
        return testkit::processEventsUntil(
            [&] {
                marketSite.step(50);
                return condition();
            },
            std::chrono::seconds(30));
    }

    fundbaskettest::StockMarketSite marketSite;
    QWidget tabHost;
    std::unique_ptr<fundbasket> window;
};

TEST_F(BasketImportModuleTest, TheImportButtonReplacesTheShownBasketByTheImportedComponentsAtLivePrices)
{
    window.reset(qobject_cast<fundbasket*>(openModuleWindow(&tabHost)));
    ASSERT_TRUE(window);
    MarketOperate* market = window->dataManager().marketOperate();
    UiDataManager* store = window->dataManager().uiDataManager();
    QObject receiver;
    QList<BasketListInfo> rows;
    QObject::connect(market, &MarketOperate::basketDataUpdated, &receiver,
                     [&](QList<BasketListInfo> basket) { rows = basket; });
    ASSERT_TRUE(runUntil([&] { return market->isEtfCode("510050"); }));

    // 510050 shown with its own list at live prices, chosen as the ETF list's click chooses it
    window->topArea()->setEtfCode(codeField("510050"));
    auto priced = [&](int count) {
        int withPrice = 0;
        for (const BasketListInfo& row : rows)
            withPrice += row.lastPrice > 0 ? 1 : 0;
        return rows.size() == count && withPrice == count;
    };
    EtfFullInfo own;
    ASSERT_TRUE(market->getEtfInfo("510050", &own.head, own.components));
    ASSERT_TRUE(runUntil([&] { return priced(int(own.components.size())); }));

    testkit::TempFolder documents;
    const QString path = writeCsv(documents, "510050.csv", {"601318,1000", "600519,300"}, "\r\n");
    window->rightArea()->setFileChooser([path](QWidget*) { return QStringList{path}; });
    tradeworkertest::ScriptedBoxes boxes;
    QTest::mouseClick(window->rightArea()->importButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return boxes.texts.size() == 2 && priced(2); })) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(boxes.texts.at(0).left(13), QStringLiteral("是否替换【510050  "));
    EXPECT_EQ(boxes.texts.at(1), QStringLiteral("导入成功！"));
    EXPECT_TRUE(store->basketImported());
    EXPECT_EQ(codeOf(rows[0].code), "600519");
    EXPECT_EQ(+rows[0].componentQty, 300);
    EXPECT_EQ(codeOf(rows[1].code), "601318");
    EXPECT_EQ(+rows[1].componentQty, 1000);

    // the prices stay live: the rows follow the market at the imported quantities
    const std::int64_t first[2] = {rows[0].lastPrice, rows[1].lastPrice};
    ASSERT_TRUE(runUntil([&] { return priced(2) && (rows[0].lastPrice != first[0] || rows[1].lastPrice != first[1]); }));
    EXPECT_EQ(+rows[0].componentQty, 300);
    EXPECT_EQ(+rows[1].componentQty, 1000);
}

} // namespace
