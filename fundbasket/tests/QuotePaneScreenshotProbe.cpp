// Shows the ETF module's quote pane with live simulated prices of a Shanghai stock and saves
// its picture:
//   fundbasket_quote_probe <folder> [code] [market] [seconds]
// It runs from the program folder (the simulated market's data).
#include "fundbasket/panes/rightboardarea.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QByteArray code = argc > 2 ? QByteArray(argv[2]) : QByteArray("600000");
    const int market = argc > 3 ? QString(argv[3]).toInt() : 1;
    const int seconds = argc > 4 ? QString(argv[4]).toInt() : 8;
    // QPixmap::save does not create folders, so the target has to exist before the picture is
    // written.
    QDir().mkpath(folder);
    // start() is tried only when the market data loaded. The exit codes tell the stages apart: 2
    // for the exchange, 3 for the login, 1 for a picture that could not be saved.
    if (!sim::SimExchange::instance().loaded() || !sim::SimExchange::instance().start()) {
        std::cerr << "the simulated exchange did not start\n";
        return 2;
    }
    TZ_DCMarketStart();
    CTZDCMarketServerInfo site;
    std::memset(&site, 0, sizeof site);
    std::strcpy(site.address, "127.0.0.1");
    site.port = 7701;
    site.marketType = TZDCMARKET_STOCK;
    TZ_DCMarketCreateServer(TZDCMARKET_STOCK, &site, 1, 0);
    // This object serves as a gauge for the wait: the pane is built once it reports a login and a
    // code table that is not empty, or the program gives up after 15 seconds.
    CTZMarketStock probe;
    if (!testkit::processEventsUntil([&] { return probe.GetMarketAccountInfo() == 1 && probe.GetMarketCodeTable() > 0; },
                                     std::chrono::milliseconds(15000))) {
        std::cerr << "the market server did not log in\n";
        return 3;
    }
    RightBoardArea pane;
    pane.resize(260, 1000);
    pane.show();
    pane.setStockCode(code, market, false);
    int result = 0;
    // The lambda holds pane and result by reference, which works because both outlive app.exec().
    // A seconds argument that is no number becomes 0, and the picture is then taken as soon as the
    // event loop runs.
    QTimer::singleShot(seconds * 1000, [&] {
        result = pane.grab().save(folder + "/issue-56-right-pane-" + QString::fromLatin1(code) + ".png") ? 0 : 1;
        QCoreApplication::exit(0);
    });
    app.exec();
    TZ_DCMarketStop();
    sim::SimExchange::instance().stop();
    return result;
}
