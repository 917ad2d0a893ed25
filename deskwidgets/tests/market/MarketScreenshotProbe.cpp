// Shows the quote board in both themes with live simulated prices of a Shanghai stock and the
// creation/redemption list of a simulated ETF, and saves their pictures:
//   market_screenshot_probe <folder> [seconds]
// It runs from the program folder (the simulated market's data).
#include "deskwidgets/market/CTZ_TradeGroupBase.h"
#include "deskwidgets/market/TZQBiz_QMarketBoard.h"
#include "deskwidgets/market/TZ_QEtfListPopup.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/TestSupport.h"
#include "quotefeed/TZDCMarketApi.h"
#include "platform/win32/WindowMessages.h"
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    // The loaded check comes first, so start is not called on an exchange that has no data; either
    // failure ends the program with code 2.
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
    CTZ_TradeGroupBase* access = TZQBiz_TradeGroupBase();
    // The login completes while events are processed, so this waits in a pumping loop, at most 15
    // seconds, and asks again until the stock account reports 1.
    if (!testkit::processEventsUntil([&] { return access->GetMarketAccountInfo(1) == 1; },
                                     std::chrono::milliseconds(15000))) {
        std::cerr << "the market server did not log in\n";
        return 3;
    }

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    TZQBiz_QMarketBoard* boards[2];
    // The index doubles as the style number: board 0 ends up in the dark picture and board 1 in
    // the light one, so the order here must match the file names below.
    for (int theme = 0; theme < 2; ++theme) {
        boards[theme] = new TZQBiz_QMarketBoard(&window);
        boards[theme]->OnSetMarketBoardType(1);
        boards[theme]->OnSetBSHandicapNum(5);
        boards[theme]->SetPrcHQ_Style(theme);
        boards[theme]->SetProHQ_Font(11, QStringLiteral("Arial"));
        boards[theme]->SetShowHeadInfo(true);
        boards[theme]->setFixedSize(300, 440);
        layout->addWidget(boards[theme]);
    }
    window.show();
    // The code list and basic information come a little after the login; snapshot requests
    // of codes the library does not know yet are refused.
    testkit::processEventsUntil([&] {
        access->GetMarketCodeTable(1);
        return access->stockCodeCount > 0;
    }, std::chrono::milliseconds(15000));
    // The condition never becomes true, so this is a plain two-second pause that keeps events
    // running.
    testkit::processEventsUntil([&] { return false; }, std::chrono::milliseconds(2000));
    for (TZQBiz_QMarketBoard* board : boards)
        board->SetStockCode("600000", 1);

    int result = 0;
    const int seconds = argc > 2 ? QString(argv[2]).toInt() : 6;
    // The lambda captures main's locals by reference, which holds because app.exec() keeps this
    // frame alive until the lambda itself calls exit. A seconds argument that is not a number
    // becomes 0, and the pictures are then taken at once.
    QTimer::singleShot(seconds * 1000, [&]() {
        // The failures are collected as bits: 1 for a picture that could not be saved, 4 for a
        // missing ETF list, so 5 means both.
        result |= boards[0]->grab().save(folder + "/quoteboard_dark.png") ? 0 : 1;
        result |= boards[1]->grab().save(folder + "/quoteboard_light.png") ? 0 : 1;
        char* head = nullptr;
        char* list = nullptr;
        if (TZ_DCMarketETFInfo(access->marketServerId(TZTRADE_STOCK), const_cast<char*>("510050"), 1, head, list, 0) == 0 && head) {
            CTZMD_struETFRedemptionHead copy;
            std::memcpy(&copy, head, sizeof copy);
            TZ_QEtfListPopup popup(copy, reinterpret_cast<CTZMD_struETFRedemptionCodeList*>(list), std::max(copy.componentCount, 0),
                                   nullptr);
            popup.show();
            testkit::processEventsUntil([&] { return !popup.listText().isEmpty(); }, std::chrono::milliseconds(3000));
            result |= popup.grab().save(folder + "/etf_list_popup.png") ? 0 : 1;
        } else {
            std::cerr << "no ETF list of 510050\n";
            result |= 4;
        }
        // The popup was given the list pointer itself, so the blocks are released only here, after
        // the popup has gone out of scope.
        void* h = head;
        void* l = list;
        TZ_MarketReleaseData(h, true);
        TZ_MarketReleaseData(l, true);
        // The loop's own exit code is not used; main returns result.
        QCoreApplication::exit(0);
    });
    app.exec();
    TZ_DCMarketStop();
    sim::SimExchange::instance().stop();
    return result;
}
