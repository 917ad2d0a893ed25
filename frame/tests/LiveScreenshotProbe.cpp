// Runs the frame on the simulated back end as a user sees it after logging in a normal and a
// futures account: the market-data library and the trade connection are started on the
// simulated sites, the two accounts logged in, and after a few seconds of live data (index
// ticker, link lights, account figures) a picture of the screen is saved:
//   deskhost_live_probe <picture.png> [seconds] [function title] [comb-close]
// With a function title (a menu entry, e.g. "ETF趋势套利(beta版)") the function is opened as the
// menu opens it, and the picture shows its tab after the seconds given. With "comb-close" after
// the combination module's title, the probe trades in it as a user would (an ETF's list bought,
// then 601318 closed, 600036 closed at a price that rests, cancelled and closed again), answering
// every box with its confirm button, and saves a picture after each step (<picture>-N.png).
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
#include "platform/tradelink/TradeLinkSimulation.h"
#include "platform/win32/CodePage.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <functional>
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

template <typename Widget>
Widget* named(const char* name)
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            if (auto* found = qobject_cast<Widget*>(w))
                return found;
    return nullptr;
}

void click(QAbstractItemView* view, const QModelIndex& index)
{
    const QPoint at = view->visualRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    QApplication::sendEvent(view->viewport(), &release);
}

// Ticks only the summary row of the code (the check column is the first, the code the third).
void tickOnly(const char* code)
{
    auto* view = named<QAbstractItemView>("tableViewPosInfo");
    if (!view)
        return;
    QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const bool wanted = model->index(row, 2).data().toString() == QLatin1String(code);
        const bool ticked = model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        if (wanted != ticked)
            click(view, model->index(row, 0));
    }
}

void press(const char* button)
{
    if (auto* b = named<QPushButton>(button))
        b->click();
}

void choose(const char* box, int index)
{
    if (auto* b = named<QComboBox>(box))
        b->setCurrentIndex(index);
}

// The trading steps of "comb-close", each with its picture after it.
void driveCombination(const std::function<void(int)>& picture)
{
    // every box of the module is answered with its confirm button
    auto* answer = new QTimer(qApp);
    QObject::connect(answer, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            if (auto* ok = box->findChild<QPushButton*>("pushButtonOk"))
                ok->click();
    });
    answer->start(300);
    struct Step { int ms; std::function<void()> act; int shot; };
    const Step steps[] = {
        {1000, [] { if (auto* e = named<QLineEdit>("lineEditBasket")) e->setText("510050"); }, 0},
        {4000, [] { choose("cmbEntrustPrice", 2); press("btnTrade"); }, 0},
        {8000, [] {}, 1},
        {9000, [] { tickOnly("601318"); choose("cmbPriceType", 24); press("btnPosClose"); }, 0},
        {13000, [] {}, 2},
        {14000, [] { tickOnly("600036"); choose("cmbPriceType", 2); press("btnPosClose"); }, 0},
        {18000, [] {}, 3},
        {19000, [] { tickOnly("600036"); press("btnCancel"); }, 0},
        {23000, [] {}, 4},
        {24000, [] { tickOnly("600036"); choose("cmbPriceType", 24); press("btnPosClose"); }, 0},
        {28000, [] {}, 5},
    };
    for (const Step& step : steps)
        QTimer::singleShot(step.ms, qApp, [step, picture] {
            step.act();
            if (step.shot > 0)
                picture(step.shot);
        });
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
    // the screen itself where the platform can picture it (Xvfb), else the two windows
    const auto grabScreen = [&]() {
        QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        if (!screen.isNull())
            return screen;
        screen = frame->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QPainter painter(&screen);
        if (menu->isVisible())
            painter.drawPixmap(menu->pos() - frame->pos(), menu->grab());
        painter.end();
        return screen;
    };
    if (argc > 4 && QString::fromLocal8Bit(argv[4]) == QLatin1String("comb-close")) {
        menu->hide();   // the module's tab in full
        QTimer::singleShot(4000, qApp, [&]() {
            driveCombination([&](int n) {
                QString name = picture;
                name.insert(name.lastIndexOf('.'), QStringLiteral("-%1").arg(n));
                frame->grab().save(name);
            });
        });
    }

    // a button of the opened function to click, by object name, 6 s after the start: the menu
    // window is put away, and every confirmation that comes is answered "下单"
    if (argc > 4) {
        const QString button = QString::fromLocal8Bit(argv[4]);
        QTimer::singleShot(6000, frame, [frame, menu, button] {
            menu->hide();
            for (QPushButton* found : frame->findChildren<QPushButton*>(button)) {
                if (found->isVisible()) {
                    found->click();
                    return;
                }
            }
        });
        auto* confirmations = new QTimer(frame);
        QObject::connect(confirmations, &QTimer::timeout, [] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (!window->isVisible())
                    continue;
                for (QPushButton* found : window->findChildren<QPushButton*>()) {
                    if (found->text() == QStringLiteral("下单")) {
                        found->click();
                        return;
                    }
                }
            }
        });
        confirmations->start(200);
    }

    int result = 1;
    const int seconds = argc > 2 ? QString(argv[2]).toInt() : 12;
    QTimer::singleShot(seconds * 1000, [&]() {
        result = grabScreen().save(picture) ? 0 : 1;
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
