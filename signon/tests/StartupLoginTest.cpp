#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/simulation/CSimLoginFunctions.h"
#include "platform/tradelink/TradeLink.h"
#include "quotefeed/TZDCMarketApi.h"
#include "serverpick/CSiteSetStore.h"
#include "signon/CLoginSettings.h"
#include "signon/KZ_QLoginDialog.h"
#include "signon/LoginEntry.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

// The frame's start-up login as the terminal runs it: the exchange live on its own thread,
// the real market-data library and trade connection, the installation's site list.
TEST(StartupLogin, MarketServersOfFourMarketsAndTheTradeLoginComeUp)
{
    testkit::TempFolder folder;
    ASSERT_TRUE(QDir().mkpath(folder.path() + "/config"));
    ASSERT_TRUE(QDir().mkpath(folder.path() + "/Data"));
    ASSERT_TRUE(QFile::copy(testkit::sourceDir() + "/resources/config/TZSiteSet.xml",
                            folder.file("config/TZSiteSet.xml")));
    QFile::setPermissions(folder.file("config/TZSiteSet.xml"), QFile::ReadOwner | QFile::WriteOwner);
    QFile rights(folder.file("config/UserConfig.ini"));
    ASSERT_TRUE(rights.open(QIODevice::WriteOnly));
    rights.write("[LoginPower]\nStkPower=1\nCrePower=1\nFutPower=1\nOptPower=1\n");
    rights.close();
    CLoginSettings::SetFolderOverride(folder.path() + "/config", folder.path() + "/Data");
    CSiteSetStore::Instance()->Reset();

    sim::SimSettings settings;
    settings.log = [](const std::string&) {};
    ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
    ASSERT_TRUE(TZ_DCMarketStart());
    TZ_DCTradeStart();
    // the program's trade back end installs the broker's logins at start-up; this test must
    // not rely on another test of the program having done it before
    CSimLoginFunctions::registerInto(CTradeFunctionRouter::instance());

    // the user: waits for the link, types the demo account and logs in; keeps the account
    QTimer user;
    bool typed = false;
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                box->button(QMessageBox::Yes)->click();
        auto* dialog = qobject_cast<KZ_QLoginDialog*>(QApplication::activeModalWidget());
        int state = 0;
        if (typed || !dialog || TZ_DCTradeGetServerState(dialog->siteChoice().tradeServerId, state) != 0 ||
            state != TZDCTRADE_STATE_CONNECTED)
            return;
        typed = true;
        dialog->findChild<QComboBox*>("accountComboBox")->setEditText("880001");
        dialog->findChild<QLineEdit*>("lineEdit_password")->setText("111111");
        dialog->findChild<QPushButton*>("pushButton_login")->click();
    });
    user.start(20);
    EXPECT_EQ(DoModalLoginWnd(nullptr, LOGIN_ANY, true), 1);
    user.stop();

    // the four market-data servers connect and log in on the preferred site
    auto usable = [] {
        CTZDCMarketServerInfo* sites = nullptr;
        int* states = nullptr;
        int count = 0;
        int connected = 0;
        if (TZ_DCMarketGetAllLinkServer(sites, states, count) == 0)
            for (int i = 0; i < count; ++i)
                connected += states[i] == 1 ? 1 : 0;
        void* p = sites;
        TZ_MarketReleaseData(p, true);
        p = states;
        TZ_MarketReleaseData(p, true);
        return connected;
    };
    EXPECT_TRUE(testkit::processEventsUntil([&] { return usable() == 4; }, std::chrono::seconds(20)))
        << usable() << " market servers usable";

    CTZDCTradeServerAccountInfo* list = nullptr;
    int count = 0;
    ASSERT_EQ(TZ_DCTradeGetServerAccoutInfo(list, count, 0, nullptr), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].accountType, 10111);
    EXPECT_EQ(list[0].accountCount, 1);
    TZ_DCTrade_ReleasePointer(list, true);

    TZ_DCEndAllSpeedTradeServer();
    TZ_DCTradeStop();
    TZ_DCMarketStop();
    sim::SimExchange::instance().stop();
    CLoginSettings::SetFolderOverride(QString(), QString());
    CSiteSetStore::Instance()->Reset();
}
