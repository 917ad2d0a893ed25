/*
 * Sets up the surroundings that module tests need in one process: a simulated exchange, market and
 * trade servers, logged-in accounts and a frame window. ModuleWorld::SetUp resets the exchange,
 * starts the trade library and points the settings at a temporary folder before TZ_Init; TearDown
 * takes the fixture's objects out of the process-wide hooks again. A test then adds accounts,
 * opens the module window or changes to the live exchange between startLiveExchange and
 * stopLiveExchange. The dialog helpers poll with timers, because a modal dialog blocks its caller
 * while its event loop still runs them.
 */
#include "FundbasketTestSupport.h"

#include "include/WindowMessageIds.h"
#include "platform/panelhub/CPanelRegistry.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/portfoliostore/CCompositionEngine.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/tradehub/TradeHubRecords.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/tradelink/TradeLinkSessions.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/CMarketServerStock.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/TZDCMarketApi.h"
#include "signon/CLoginSettings.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <cstring>

namespace fundbaskettest {

LoginCanceller::LoginCanceller()
    : testkit::LoginCanceller([] { sim::SimExchange::instance().step(5); })
{
}

std::string codeOf(const char* field)
{
    // A code may fill all 24 bytes without a NUL, so the length is bounded by the field.
    return std::string(field, strnlen(field, 24));
}

QByteArray codeField(const char* code)
{
    QByteArray field(code);
    field.append(QByteArray(24 - field.size(), '\0'));
    return field;
}

bool StockMarketSite::start()
{
    // Installed before the server is created, since this callback is what fills server. It holds
    // this site's address, so the site must live until stop removes the factory.
    MarketSingleton::SetServerFactory([this](TZDCMARKET_TYPE type, const char* name) -> CTZ_DCMarketServer* {
        server = new CMarketServerStock(type, name);
        return server;
    });
    if (!TZ_DCMarketStart())
        return false;
    CTZDCMarketServerInfo site;
    std::memset(&site, 0, sizeof site);
    std::strcpy(site.address, "127.0.0.1");
    site.port = 7701;
    site.marketType = TZDCMARKET_STOCK;
    // Success needs both a zero result and a server that came through the factory.
    return TZ_DCMarketCreateServer(TZDCMARKET_STOCK, &site, 1, 0) == 0 && server;
}

void StockMarketSite::stop()
{
    TZ_DCMarketEndServer(-1);
    // Callbacks still under way may use the server or the factory, so they finish before both are
    // cleared.
    quotewire::testing::settle();
    MarketSingleton::SetServerFactory(nullptr);
    server = nullptr;
}

// Needs a successful start, as server is used unchecked. The first settle brings in what the
// exchange sent before the fast pass runs, the second finishes what that pass set off, and
// processEvents then delivers to the Qt side.
void StockMarketSite::step(int ms)
{
    sim::SimExchange::instance().step(ms);
    ASSERT_TRUE(quotewire::testing::settle());
    server->OnFastTimer();
    ASSERT_TRUE(quotewire::testing::settle());
    testkit::processEvents();
}

BoxAnswerer::BoxAnswerer()
    : m_timer(new QTimer)
{
    QObject::connect(m_timer, &QTimer::timeout, [this] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || box->property("answered").toBool())
                continue;
            // Marked before duringBox runs: that callback may process events and let this timer
            // fire again, which would otherwise record and answer the same box twice.
            box->setProperty("answered", true);
            m_texts << box->text();
            if (duringBox)
                duringBox();
            const QList<QAbstractButton*> buttons = box->buttons();
            if (!buttons.isEmpty())
                buttons.first()->click();
        }
    });
    m_timer->start(5);
}

BoxAnswerer::~BoxAnswerer()
{
    // Deleting the timer also ends its connection, whose lambda holds this object's address.
    delete m_timer;
}

DialogCloser::DialogCloser(const char* className)
    : m_timer(new QTimer)
{
    // A copy of the name, so the lambda does not depend on how long the caller's string lives.
    const QByteArray name(className);
    QObject::connect(m_timer, &QTimer::timeout, [this, name] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The class name must match exactly; a dialog of a derived class with its own meta-object
        // is left open.
        if (!dialog || !dialog->isVisible() || name != dialog->metaObject()->className())
            return;
        titles << dialog->windowTitle();
        dialog->reject();
    });
    m_timer->start(5);
}

DialogCloser::~DialogCloser()
{
    delete m_timer;
}

bool FrameStandIn::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const MSG* msg = static_cast<const MSG*>(message);
    if (eventType == "windows_generic_MSG" && msg && msg->message == WM_FRAME_OPEN_FUNCTION) {
        FunctionOpenRecord record;
        // wParam carries the address of the sender's record, so the contents are copied while the
        // message is being handled.
        std::memcpy(&record, reinterpret_cast<const void*>(msg->wParam), sizeof record);
        opened.push_back(record);
        secondParams.push_back(msg->lParam);
        return true;
    }
    return QWidget::nativeEvent(eventType, message, result);
}

void ModuleWorld::SetUpTestSuite()
{
    // the module as the frame gets it: loaded by the registry from the program folder
    CPanelRegistry::Instance().LoadPlugins(testkit::programFolder() + "/plugins");
}

// A reset exchange hands out broker sessions from 1 again and has forgotten every push
// subscription: the position manager, which lives on in the process, must not take a new
// session for one it already subscribed to (it would never hear that session's fills).
static void forgetExchangeSessions()
{
    CCompositionEngine::instance().reset();
}

void ModuleWorld::SetUp()
{
    ASSERT_TRUE(sim::SimExchange::instance().resetDeterministic(17, std::string(), &clock));
    forgetExchangeSessions();
    ASSERT_EQ(TZ_DCTradeStart(), 0);
    const QString config = folder.path() + "/config";
    const QString data = folder.path() + "/Data";
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QFile::copy(testkit::sourceDir() + "/resources/config/TZSiteSet.xml", config + "/TZSiteSet.xml"));
    ASSERT_TRUE(QFile::copy(testkit::sourceDir() + "/resources/config/UserConfig.ini", config + "/UserConfig.ini"));
    // QFile::copy takes over the source's permissions, so a read-only original would give a copy
    // that cannot be written.
    QFile::setPermissions(config + "/TZSiteSet.xml", QFile::ReadOwner | QFile::WriteOwner);
    // Set before TZ_Init, so that settings read from then on come from the test's own folder.
    CLoginSettings::SetFolderOverride(config, data);
    serverpick::MarketSiteCalls::install(&marketSites);
    TZ_Init();
    TZ_OnSetActiveHwnd(win32::handleOf(&frame));
}

void ModuleWorld::TearDown()
{
    // The frame, the site calls and the folder are members that die with the fixture, so the
    // process-wide references to them are withdrawn first.
    TZ_OnSetActiveHwnd(0);
    serverpick::MarketSiteCalls::install(nullptr);
    CLoginSettings::SetFolderOverride(QString(), QString());
    TZ_DCEndAllSpeedTradeServer();
    TZ_DCTradeStop();
}

void ModuleWorld::logInNormalAccount()
{
    logInAccount(10111, "880001");
}

// The account type serves three times, as the server's type, in its site record and in the account
// record, so that they agree. The account is then marked as logged in directly, at index 0 of the
// new server.
void ModuleWorld::logInAccount(int accountType, const char* account)
{
    CTZDCTradeServerInfo site;
    std::memset(&site, 0, sizeof site);
    std::strcpy(site.address, "127.0.0.1");
    site.port = 7801;
    site.accountType = accountType;
    const int server = TZ_DCTradeCreateServer(static_cast<TZDCTRADE_TYPE>(accountType), &site, 1, 0);
    CTZTradeAccount record;
    std::memset(&record, 0, sizeof record);
    std::strncpy(record.account, account, sizeof record.account - 1);
    std::strncpy(record.fundAccount, account, sizeof record.fundAccount - 1);
    record.accountType = accountType;
    ASSERT_TRUE(tradelink::setLoggedIn(server, 0, reinterpret_cast<const char*>(&record)));
}

void ModuleWorld::startLiveExchange(StockMarketSite& site)
{
    // The real clock comes back before the exchange is reset without a manual one; left in place,
    // the test's clock would stand still while the live threads run.
    win32::setClock(nullptr);
    sim::SimSettings settings = sim::SimExchange::instance().settings();
    settings.deterministic = false;
    settings.clock = nullptr;
    ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
    forgetExchangeSessions();
    ASSERT_TRUE(sim::SimExchange::instance().start());
    CTZ_DCMarketServer::SetWorkersEnabled(true);
    ASSERT_TRUE(site.start());
    // The login arrives from other threads, so events are processed until it is there, for 20
    // seconds at most.
    ASSERT_TRUE(testkit::processEventsUntil([&] { return site.server->IsLoggedIn(); }, std::chrono::seconds(20)));
}

void ModuleWorld::stopLiveExchange(StockMarketSite& site)
{
    // The site stops first, while the exchange it is connected to still runs; the test's clock
    // returns once both have stopped.
    site.stop();
    sim::SimExchange::instance().stop();
    win32::setClock(&clock);
}

QWidget* ModuleWorld::openModuleWindow(QWidget* host)
{
    // Stays null when the call supplies no widget, and that null is passed on to the caller.
    void* widget = nullptr;
    bool isNew = false;
    TZ_ActivaQtWidget(0, 20000, 20101, host, widget, isNew);
    return static_cast<QWidget*>(widget);
}

} // namespace fundbaskettest
