#pragma once

#include "CombTestSupport.h"
#include "CombWorld.h"
#include "platform/listkeeper/CBasketKeeper.h"
#include "platform/listkeeper/ListKeeper.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/CTradeRefreshPublisher.h"
#include "platform/tradehub/simulation/CSimStockFunctions.h"
#include "platform/tradehub/simulation/tests/DemoAccountLogin.h"
#include "platform/tradehub/TradeTypes.h"
#include "quotefeed/CMarketServerStock.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/TZDCMarketApi.h"
#include "spreadbook/common/CombModule.h"
#include "spreadbook/shell/TZStk_TradeWnd.h"
#include "spreadbook/shell/TZWnd_QueryTable.h"
#include "spreadbook/shell/TZWnd_TradeTable.h"
#include "spreadbook/tabs/TZ_BasketTrade.h"
#include "spreadbook/tabs/TZ_QryBasketInfo.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QTimerEvent>
#include <cstring>
#include <functional>

namespace combtest {

// The module window beside the stock market server on the simulated exchange (deterministic),
// with the basket manager's default baskets in a data folder of the test.
class BasketTradeWorld : public CombWorld
{
protected:
    void SetUp() override
    {
        // as CombWorld, with the demo account logged in for real when asked for, so that
        // queries and orders reach the simulated broker
        fundbaskettest::ModuleWorld::SetUp();
        if (realLogin) {
            CTradeFunctionRouter::instance().answers().clear();
            CTradeRefreshPublisher::instance().clear();
            CSimStockFunctions::install();
            LoginDemoNormalAccount([this](const std::function<bool()>& c) { return pumpUntil(c, 8000, 5); });
        } else {
            logInNormalAccount();
        }
        TZ_COMPOS_DeleteAllArbPosByType(comb::ARB_POS_TYPE, 0);
        CBasketKeeper::SetFolders(baskets.path(), testkit::sourceDir() + "/resources/Data/TZBasketDefault.txt");
        ASSERT_EQ(TZMGR_Init(), 0);
        CTZ_DCMarketServer::SetWorkersEnabled(false);
        ASSERT_TRUE(TZ_DCMarketStart());
        MarketSingleton::SetServerFactory([this](TZDCMARKET_TYPE type, const char* name) -> CTZ_DCMarketServer* {
            server = new CMarketServerStock(type, name);
            return server;
        });
    }
    void TearDown() override
    {
        window.reset();
        TZ_DCMarketEndServer(-1);
        quotewire::testing::settle();
        MarketSingleton::SetServerFactory(nullptr);
        CTZ_DCMarketServer::SetWorkersEnabled(true);
        CBasketKeeper::SetFolders(QString(), QString());
        CombWorld::TearDown();
    }

    // The stock server of the default market site, logged in with its lists loaded.
    void logInMarket()
    {
        CTZDCMarketServerInfo site;
        std::memset(&site, 0, sizeof site);
        std::strcpy(site.address, "127.0.0.1");
        site.port = 7701;
        site.marketType = TZDCMARKET_STOCK;
        ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, &site, 1, 0), 0);
        ASSERT_NE(server, nullptr);
        for (int passed = 0; passed < 60000 && !(server->IsLoggedIn() && passed > 6000); passed += 250)
            pump(250);
        ASSERT_TRUE(server->IsLoggedIn());
    }

    // Moves the exchange and the clock on and delivers what fell due, market and trade.
    void pump(int ms)
    {
        sim::SimExchange::instance().step(ms);
        ASSERT_TRUE(quotewire::testing::settle());
        if (server) {
            server->OnFastTimer();
            ASSERT_TRUE(quotewire::testing::settle());
        }
        testkit::processEvents();
    }
    bool pumpUntil(const std::function<bool()>& condition, int maxMs = 20000, int stepMs = 250)
    {
        for (int passed = 0; passed < maxMs; passed += stepMs) {
            if (condition())
                return true;
            pump(stepMs);
        }
        return condition();
    }

    // The module with the market logged in first, so the window finds the code table.
    void openModule()
    {
        logInMarket();
        open();
        trade = static_cast<comb::TZ_BasketTrade*>(window->lowerArea()->tradeArea()->tab(0));
        samples = static_cast<comb::TZ_QryBasketInfo*>(window->lowerArea()->queryArea()->tab(0));
        testkit::processEvents();
    }

    template <typename Widget>
    Widget* child(const char* name)
    {
        Widget* widget = trade->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString label(const char* name) { return child<QLabel>(name)->text(); }
    QLineEdit* codeField() { return child<QLineEdit>("lineEditBasket"); }
    QComboBox* basketList() { return child<QComboBox>("cmbSelectBasket"); }
    QComboBox* directions() { return child<QComboBox>("cmbEntrustType"); }
    QString tradeButton() { return child<QPushButton>("btnTrade")->text(); }

    // Types an ETF code and waits for the priced items.
    void typeEtf(const char* code)
    {
        codeField()->setFocus();
        codeField()->clear();
        codeField()->setText(QString::fromLatin1(code));
        ASSERT_TRUE(pumpUntil([this] { return label("labelPosCountValue") != "-"; }));
    }

    // Chooses a basket of the manager by its name.
    void chooseBasket(const QString& name)
    {
        child<QCheckBox>("checkSelfBasket")->setChecked(true);
        const int index = basketList()->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        basketList()->setCurrentIndex(index);
    }

    // The combination positions the manager holds now.
    std::vector<ArbPositionRecord> positions()
    {
        char* records = nullptr;
        int count = 0;
        std::vector<ArbPositionRecord> out;
        if (TZ_COMPOS_GetAllArbPosInfoByType_1(comb::ARB_POS_TYPE, 0, &records, &count) && records) {
            for (int i = 0; i < count; ++i) {
                ArbPositionRecord record;
                std::memcpy(&record, records + std::size_t(i) * sizeof record, sizeof record);
                out.push_back(record);
            }
        }
        TZ_COMPOS_ReleasePtr(&records, 1);
        return out;
    }
    ArbPositionRecord positionRecord(const std::string& id)
    {
        ArbPositionRecord record;
        std::memset(&record, 0, sizeof record);
        EXPECT_TRUE(TZ_COMPOS_GetArbPosInfoByIdentify(comb::ARB_POS_TYPE, id, reinterpret_cast<char*>(&record)));
        return record;
    }

    // A position whose closing started, so that it takes no more orders (real login only: a
    // close sends only what was opened, so 600000 is bought at the limit-up price first).
    std::string closingPosition(const QString& name, const CTZTradeAccountEntry* account)
    {
        std::string comId;
        const std::string id = createPosition(name);
        EXPECT_TRUE(TZ_COMPOS_CreateCom(comb::ARB_POS_TYPE, id, 1, comId, std::string()));
        EXPECT_TRUE(TZ_COMPOS_SetComAccount(comb::ARB_POS_TYPE, id, comId, account));
        ComEntrustItem item;
        std::memset(&item, 0, sizeof item);
        std::strcpy(item.code, "600000");
        item.market = 1;
        item.direction = 1;
        item.quantity = 100;
        item.priceType = PRICETYPE_LIMITUP;
        EXPECT_TRUE(TZ_COMPOS_ComEntrustOpen(comb::ARB_POS_TYPE, id, comId, {item}));
        EXPECT_TRUE(pumpUntil([&] { return positionRecord(id).status == ARBPOS_OPENED; }));
        item.direction = 2;
        item.quantity = 0;
        EXPECT_TRUE(TZ_COMPOS_ComEntrustClose(comb::ARB_POS_TYPE, id, comId, {item}));
        EXPECT_GE(positionRecord(id).status, 4);
        return id;
    }

    // Presses "导入篮子", picks path in the file dialog (or cancels it for an empty path),
    // answers every box and returns their texts; duringDialog runs while the dialog is open.
    QStringList importFile(const QString& path, const std::function<void(QFileDialog*)>& duringDialog = {})
    {
        LibraryBoxAnswerer answerer;
        answerer.duringBox = duringBox;
        bool picked = false;
        QTimer picker;
        QObject::connect(&picker, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(comb::CombModule::importFileDialog());
            if (picked || !dialog || !dialog->isVisible())
                return;
            picked = true;
            dialogTitle = dialog->windowTitle();
            dialogFilters = dialog->nameFilters();
            dialogDirectory = dialog->directory().absolutePath();
            if (duringDialog)
                duringDialog(dialog);
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        picker.start(2);
        child<QPushButton>("btnImportBasket")->click();
        EXPECT_TRUE(picked);
        EXPECT_EQ(comb::CombModule::importFileDialog(), nullptr);
        EXPECT_FALSE(trade->importRunning());
        // what the boxes show: a box of several lines is rich text
        QStringList shown;
        for (const QString& text : answerer.texts) {
            QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
            shown << plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
        }
        return shown;
    }

    static QStringList codesOf(const std::vector<comb::BasketItemRecord>& items)
    {
        QStringList codes;
        for (const auto& item : items)
            codes << QString::fromLatin1(item.code);
        return codes;
    }

    bool realLogin = false;
    // what the import's file dialog showed, and what runs while a box of the import is open
    std::function<void()> duringBox;
    QString dialogTitle;
    QStringList dialogFilters;
    QString dialogDirectory;
    testkit::TempFolder baskets;
    CTZ_DCMarketServer* server = nullptr;
    comb::TZ_BasketTrade* trade = nullptr;
    comb::TZ_QryBasketInfo* samples = nullptr;
};

} // namespace combtest
