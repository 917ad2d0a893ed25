// Runs the frame on the simulated back end as a user sees it after logging in a normal and a
// futures account: the market-data library and the trade connection are started on the
// simulated sites, the two accounts logged in, and after a few seconds of live data (index
// ticker, link lights, account figures) a picture of the screen is saved:
//   deskhost_live_probe <picture.png> [seconds] [function title]
// With a function title (a menu entry, e.g. "ETF趋势套利(beta版)") the function is opened as the
// menu opens it, and the picture shows its tab after the seconds given.
// It runs from the program folder (skins, settings and the simulated market's data).
#include "frame/startup/AppPluginManager.h"
#include "frame/status/LibraryLinkStateSource.h"
#include "frame/menu/MenuWindow.h"
#include "frame/window/deskhost.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/simulation/CSimLoginFunctions.h"
#include "platform/tradehub/simulation/CSimStockFunctions.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"
#include "platform/win32/CodePage.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <iostream>

namespace {

CTZDCMarketServerInfo marketSite(int port)
{
    CTZDCMarketServerInfo site;
    std::memset(&site, 0, sizeof site);
    std::strcpy(site.address, "127.0.0.1");
    site.port = port;
    site.marketType = TZDCMARKET_STOCK;
    return site;
}

CTZDCTradeServerInfo tradeSite(int accountType)
{
    CTZDCTradeServerInfo site;
    std::memset(&site, 0, sizeof site);
    std::strcpy(site.address, "127.0.0.1");
    site.port = 7801;
    site.accountType = accountType;
    site.rating = -1;
    site.delay = -1;
    return site;
}

bool waitFor(const std::function<bool()>& condition)
{
    return testkit::processEventsUntil(condition, std::chrono::milliseconds(10000));
}

// Logs the demo account of the type in on its own trade server, as the login dialog does.
bool loginAccount(int accountType, const char* account, const char* password, const std::vector<int>& refresh)
{
    CTZDCTradeServerInfo site = tradeSite(accountType);
    const int serverId = TZ_DCTradeCreateServer(static_cast<TZDCTRADE_TYPE>(accountType), &site, 1, 0);
    if (!waitFor([&]() { int s = -1; TZ_DCTradeGetServerState(serverId, s); return s == TZDCTRADE_STATE_CONNECTED; }))
        return false;
    std::atomic<int> done{0};
    sim::SessionId session = 0;
    sim::Account logged;
    sim::SimExchange::instance().login(tradelink::linkOf(serverId), accountType, account, password,
                                       [&](const sim::BrokerAnswer& answer) {
                                           session = answer.session;
                                           logged = answer.account;
                                           done = answer.result == 0 ? 1 : -1;
                                       });
    if (!waitFor([&]() { return done != 0; }) || done != 1)
        return false;
    CTZTradeAccount record;
    std::memset(&record, 0, sizeof record);
    std::strncpy(record.account, win32::utf8ToGbk(logged.account).c_str(), sizeof record.account - 1);
    std::strncpy(record.fundAccount, record.account, sizeof record.fundAccount - 1);
    std::strncpy(record.clientName, win32::utf8ToGbk(logged.clientName).c_str(), sizeof record.clientName - 1);
    record.accountType = accountType;
    tradelink::setLoggedIn(serverId, session, reinterpret_cast<const char*>(&record));
    std::vector<int> ids = refresh;
    TZ_DCTradeSetAutoMaintian(reinterpret_cast<char*>(&record), static_cast<TZDCTRADE_TYPE>(accountType), ids.data(),
                              int(ids.size()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString picture = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("deskhost_live.png");
    if (!sim::SimExchange::instance().loaded() || !sim::SimExchange::instance().start()) {
        std::cerr << "the simulated exchange did not start\n";
        return 2;
    }
    TZ_StartLoad_Init();
    TZ_DCMarketStart();
    CTZDCMarketServerInfo sites[2] = {marketSite(7701), marketSite(7702)};
    TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites, 2, 0);
    TZ_DCTradeStart();
    // the simulated broker as the program installs it from its configuration
    CSimLoginFunctions::registerInto(CTradeFunctionRouter::instance());
    CSimStockFunctions::install();
    if (!loginAccount(TZDCTRADE_NORMAL, "880001", "111111", {110301})
        || !loginAccount(TZDCTRADE_FUTURES, "880003", "333333", {130301})) {
        std::cerr << "the demo accounts did not log in\n";
        return 3;
    }

    LibraryLinkStateSource links;
    auto* frame = new deskhost(links);
    auto* menu = new MenuWindow();
    frame->Init();
    menu->init();
    // as the terminal starts: the menu window at the top of the screen, the frame placed by
    // its own rule when it shows
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    menu->move(area.topLeft());
    menu->show();
    frame->AdjustFromTabHost(true);
    menu->raise();

    if (argc > 3) {
        const QString title = QString::fromLocal8Bit(argv[3]);
        QTimer::singleShot(2000, menu, [menu, title] {
            for (int group = 10000; group <= 60000; group += 10000) {
                for (AppPluginInfo* info : AppPluginManager::Instance()->plugins(group)) {
                    if (info->title == title) {
                        emit menu->ItemClicked(info);
                        return;
                    }
                }
            }
            std::cerr << "no menu entry " << title.toStdString() << "\n";
        });
    }

    int result = 1;
    const int seconds = argc > 2 ? QString(argv[2]).toInt() : 12;
    QTimer::singleShot(seconds * 1000, [&]() {
        // the screen itself where the platform can picture it (Xvfb), else the two windows
        QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        if (screen.isNull()) {
            screen = frame->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            QPainter painter(&screen);
            painter.drawPixmap(menu->pos() - frame->pos(), menu->grab());
            painter.end();
        }
        result = screen.save(picture) ? 0 : 1;
        QCoreApplication::exit(0);
    });
    app.exec();
    delete menu;
    delete frame;
    TZ_DCTradeStop();
    TZ_DCMarketStop();
    sim::SimExchange::instance().stop();
    return result;
}
