// The ETF module's market worker on a generated reference-data folder of 1,000 ETFs (500 of
// each exchange, ten constituents each) over the simulated exchange in deterministic mode and
// the market-data library's stock server: one whole cycle of states 0 to 4 (ETF list, ETF
// snapshots, monitor figures, rows, emission), and building the ETF entries alone.

#include "fundbasket/workers/marketoperate.h"
#include "include/AnswerHead.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/CMarketServerStock.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/TZDCMarketApi.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Applies to each of two markets, giving 1,000 ETFs and 10,000 constituent lines. Above 10,000 the
// codes from 560000 would run into the creation codes from 570000.
constexpr int EtfsPerMarket = 500;
// Also the least number of stocks the shipped table must hold for the generation to go ahead.
constexpr int ComponentsPerEtf = 10;

struct Stock
{
    QString code;
    int market;
    QString name;
};

// The shipped reference data with 1,000 more ETFs in etfs.tsv and etf_components.tsv.
bool generateFolder(const QString& shipped, const QString& folder)
{
    // The shipped files are copied first, so the appends below extend tables that already have
    // their header line.
    QDir source(shipped);
    for (const QString& name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), folder + "/" + name);
    std::vector<Stock> stocks;
    QFile stockFile(source.filePath("stocks.tsv"));
    if (!stockFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&stockFile);
    in.setCodec("UTF-8");
    bool header = true;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Comments and blank lines are passed over before the header test, so the header is the
        // first line that is neither, wherever it stands.
        if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        if (header) {
            header = false;
            continue;
        }
        const QStringList fields = line.split('\t');
        if (fields.size() >= 3)
            stocks.push_back({fields[0], fields[1].toInt(), fields[2]});
    }
    QFile etfs(folder + "/etfs.tsv");
    QFile parts(folder + "/etf_components.tsv");
    if (stocks.size() < ComponentsPerEtf || !etfs.open(QIODevice::Append | QIODevice::Text)
        || !parts.open(QIODevice::Append | QIODevice::Text))
        return false;
    QTextStream etfOut(&etfs);
    QTextStream partOut(&parts);
    etfOut.setCodec("UTF-8");
    partOut.setCodec("UTF-8");
    for (int market : {0, 1}) {
        for (int i = 0; i < EtfsPerMarket; ++i) {
            const QString code = QString::number(market == 1 ? 560000 + i : 158000 + i);
            // In market 1 ETF 3 is 560003 with creation code 570003; in market 0 it is 158003 for
            // both.
            const QString creation = market == 1 ? QString::number(570000 + i) : code;
            etfOut << code << '\t' << market << '\t' << "生成ETF" << i << '\t' << creation << "\t3\t1000000\t0.10\t"
                   << "10000.00\t10200.00\t0.50\t1000000.00\t1.000\n";
            for (int c = 0; c < ComponentsPerEtf; ++c) {
                // Steps through the stocks and wraps at the end: with 30 stocks, ETF 1's
                // constituent 2 is (7 + 26) % 30 = 3. A stock keeps its own market, which may
                // differ from the ETF's.
                const Stock& stock = stocks[static_cast<size_t>((i * 7 + c * 13) % static_cast<int>(stocks.size()))];
                partOut << code << '\t' << market << '\t' << stock.code << '\t' << stock.market << '\t' << stock.name
                        << "\t1000\t1\t0.10\t0.10\t0.00\t0.00\n";
            }
        }
    }
    // The streams were declared after the files, so on return they are destroyed first and flush
    // their text while the files are still open.
    return true;
}

// Holds the whole chain from simulated exchange through stock server to market worker, driven step
// by step on a manual clock. It replaces process-wide hooks (clock, server factory, worker and
// timer switches), so only one may exist at a time.
class World
{
public:
    // Set only at the end of the constructor. Every early return leaves it false, and the
    // benchmarks then skip.
    bool ready = false;
    win32::ManualClock clock{1000000};
    // Filled in by the factory during server creation and not deleted through this pointer.
    CTZ_DCMarketServer* server = nullptr;
    QObject replyWindow;
    std::unique_ptr<MarketOperate> market;
    QTemporaryDir folder;

    World()
    {
        // Comes first, so everything started below reads the same manual clock that the exchange
        // is given.
        win32::setClock(&clock);
        // the shipped reference data of the program folder (bin/ beside the benchmark's folder)
        QString shipped = QCoreApplication::applicationDirPath() + "/simmarket";
        if (!QDir(shipped).exists())
            shipped = QCoreApplication::applicationDirPath() + "/../bin/simmarket";
        if (!folder.isValid() || !generateFolder(shipped, folder.path())) {
            std::fprintf(stderr, "cannot generate the reference data\n");
            return;
        }
        sim::SimSettings settings;
        settings.deterministic = true;
        settings.clock = &clock;
        // The variable's mere presence selects the shipped data, even if its value is empty or 0.
        settings.dataFolder = qEnvironmentVariableIsSet("ETF_BENCH_SHIPPED") ? shipped.toStdString() : folder.path().toStdString();
        settings.log = [](const std::string&) {};
        if (!sim::SimExchange::instance().reset(settings)) {
            std::fprintf(stderr, "the exchange refused the reference data\n");
            return;
        }
        // Without workers the server advances only when pump() calls it, which keeps the run
        // repeatable. It is set before the server is created.
        CTZ_DCMarketServer::SetWorkersEnabled(false);
        // The factory captures this object to keep the server pointer, so the destructor has to
        // take it out again.
        MarketSingleton::SetServerFactory([this](TZDCMARKET_TYPE type, const char* name) -> CTZ_DCMarketServer* {
            server = new CMarketServerStock(type, name);
            return server;
        });
        TZ_DCMarketStart();
        CTZDCMarketServerInfo site;
        std::memset(&site, 0, sizeof site);
        std::strcpy(site.address, "127.0.0.1");
        site.port = 7701;
        site.marketType = TZDCMARKET_STOCK;
        if (TZ_DCMarketCreateServer(TZDCMARKET_STOCK, &site, 1, 0) != 0 || !server) {
            std::fprintf(stderr, "no stock server\n");
            return;
        }
        // Runs in steps of 250 ms of simulated time: at least 25 steps even when the login comes
        // early, at most 240 when it never comes.
        for (int passed = 0; passed < 60000 && !(server->IsLoggedIn() && passed > 6000); passed += 250)
            pump(250);
        if (!server->IsLoggedIn()) {
            std::fprintf(stderr, "the stock server did not log in\n");
            return;
        }
        loadCodeTable();
        // With the timers off before the worker exists, its state moves only through runCycle().
        MarketOperate::setTimersEnabled(false);
        market = std::make_unique<MarketOperate>(win32::handleOf(&replyWindow));
        if (!market->initMarket()) {
            std::fprintf(stderr, "no code table\n");
            return;
        }
        // one cycle with the answers delivered, so the caches hold every ETF's figures
        runCycle(true);
        ready = !market->etfRows().empty();
        std::fprintf(stderr, "%zu ETF rows, %zu listed\n", market->etfRows().size(), market->etfCodeList().size());
    }

    ~World()
    {
        // The worker goes first, while the server it works with still stands. The factory and the
        // clock are reset last, since both refer to this object.
        market.reset();
        TZ_DCMarketEndServer(-1);
        quotewire::testing::settle();
        MarketSingleton::SetServerFactory(nullptr);
        win32::setClock(nullptr);
    }

    void pump(int ms)
    {
        // The exchange produces its data, the wire delivers it, the server handles it on its timer
        // call, and the second settle passes on what the server sent in return.
        sim::SimExchange::instance().step(ms);
        quotewire::testing::settle();
        server->OnFastTimer();
        quotewire::testing::settle();
    }

    void loadCodeTable()
    {
        // Lists are kept per market, and instruments of markets other than 0 and 1 are left out.
        MarketSingleton::CodeLists lists;
        for (const sim::Instrument& i : sim::SimExchange::instance().instruments()) {
            if (i.market != 0 && i.market != 1)
                continue;
            MarketCodeItem item;
            std::memset(&item, 0, sizeof item);
            item.market = i.market;
            // Copying one byte less than the field into a zeroed record keeps every text
            // terminated, also when it is cut short.
            std::strncpy(item.code, i.code.c_str(), sizeof item.code - 1);
            std::strncpy(item.code2, i.code.c_str(), sizeof item.code2 - 1);
            std::strncpy(item.name, win32::utf8ToGbk(i.name).c_str(), sizeof item.name - 1);
            item.kind = i.securityType;
            item.decimals = i.decimals;
            lists[i.market].push_back(item);
        }
        MarketSingleton::GetInstance()->SetStockCodeTable(lists);
    }

    void answer(int dataType)
    {
        // The message is a bare head without records; its id alone tells the worker which answer
        // has arrived. QByteArray copies the bytes, so the local head may go out of scope.
        AnswerHead head;
        std::memset(&head, 0, sizeof head);
        head.size = ANSWER_HEAD_SIZE;
        head.id = dataType;
        market->newMarketMessage(QByteArray(reinterpret_cast<const char*>(&head), sizeof head));
    }

    // States 0 to 4 and back to 0: the answers are the cache's, handed in as the bridge would.
    void runCycle(bool deliver)
    {
        market->cycleTick();              // 0: ETF list, entries, snapshot request
        // Without delivery the cycle works on the figures cached by the constructor's run, so the
        // exchange and the wire stay out of the timing.
        if (deliver)
            pump(250);
        answer(1101);                     // 1 -> 2
        market->cycleTick();              // 2: monitor request -> 3
        if (deliver)
            pump(250);
        answer(6302);                     // 3 -> 4: rows
        // The manual clock stands still by itself, so without this step no time would pass before
        // the emission tick.
        clock.advance(201);
        market->cycleTick();              // 4: emission -> 0
    }
};

// Points to the object in main and does not own it.
World* world = nullptr;

void BM_WholeCycle(benchmark::State& state)
{
    // SkipWithError does not leave the function, so the return is needed to keep the loop from
    // touching an unusable world.
    if (!world || !world->ready) {
        state.SkipWithError("no market");
        return;
    }
    for (auto _ : state) {
        world->runCycle(false);
        // Emptying the queue is not timed, yet it must happen each round or the requests would
        // pile up from one iteration to the next.
        state.PauseTiming();
        quotewire::testing::settle();     // the requests of the cycle leave the queue
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(world->market->etfRows().size());
}
BENCHMARK(BM_WholeCycle)->Unit(benchmark::kMillisecond);

void BM_BuildEtfEntries(benchmark::State& state)
{
    if (!world || !world->ready) {
        state.SkipWithError("no market");
        return;
    }
    for (auto _ : state) {
        // The worker was left at state 0 by a full cycle, so this rebuilds entries from data
        // already loaded.
        world->market->buildEtfEntries();
        state.PauseTiming();
        quotewire::testing::settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildEtfEntries)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Needs the application object for its folder path. It is built once, before the benchmark
    // flags are read, and shared by both benchmarks; when it fails they report an error, while the
    // program still returns 0.
    World shared;
    world = &shared;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    world = nullptr;
    return 0;
}
