#pragma once

#include "include/MarketRecords.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/TradeHubRecords.h"
#include "platform/win32/Clock.h"
#include "serverpick/MarketSiteCalls.h"
#include "signon/KZ_QLoginDialog.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class CTZ_LockScreenHook;

namespace logintest {

std::string gbk(const char* utf8);

// Account types that the login handed to the combination position manager.
std::vector<int> portfolioAccountTypes();

// The market-data library's site calls as the tests see them: servers created and speed
// tests asked for are recorded, speed results are what the test puts in.
class FakeMarketCalls : public serverpick::MarketSiteCalls
{
public:
    struct Created
    {
        int type;
        int start;
        std::vector<CTZDCMarketServerInfo> servers;
    };
    std::vector<Created> created;
    int speedTests = 0;
    std::vector<SpeedTestRecord> speedResults;
    // The servers' links as the library would hand them out, with their states.
    std::vector<CTZDCMarketServerInfo> linked;
    std::vector<int> linkedStates;

    int CreateServer(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* infos, int count, int start) override;
    int SpeedServer(CTZDCMarketServerInfo* infos, int count, char* head) override;
    int GetSpeedData(char*& data, int& count) override;
    int GetAllLinkServer(CTZDCMarketServerInfo*& infos, int*& states, int& count) override;
    void ReleaseData(void*& p, bool isArray) override;
};

// Answers every message box that shows while it lives and keeps their texts; yes decides
// the questions.
class MessageBoxAnswerer
{
public:
    explicit MessageBoxAnswerer(bool yes = true);
    ~MessageBoxAnswerer();
    QStringList texts() const { return m_texts; }
    void clear() { m_texts.clear(); }
    void setYes(bool yes) { m_yes = yes; }

private:
    QTimer* m_timer;
    bool m_yes;
    QStringList m_texts;
};

// The login's world: a temporary program folder with the installation's site list and a
// user configuration of all rights, the simulated exchange in deterministic mode behind a
// started trade connection, and the market-data calls replaced.
class LoginTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Rewrites the rights of the user configuration ("1111" = normal, credit, futures,
    // options, and a fifth digit for asset management) and the option risk tip.
    void writeRights(const char* rights, const char* riskTip = "0");
    void writeSiteSwitches(bool fastestMarket, bool fastestTrade, bool autoRouting);
    // Starts the back end again: every trade server and login gone.
    void restartBackEnd();

    // Moves the simulation in steps and lets posted messages arrive.
    void advance(int ms, int stepMs = 5);
    bool advanceUntil(const std::function<bool()>& condition, int maxMs = 5000);

    // A dialog set up for the mode (not shown modally).
    std::unique_ptr<KZ_QLoginDialog> openDialog(int mode, bool startup = false);
    static void chooseType(KZ_QLoginDialog& dialog, const char* typeText);
    bool waitTradeLinked(KZ_QLoginDialog& dialog, int maxMs = 2000);
    static void enter(KZ_QLoginDialog& dialog, const QString& account, const QString& password);
    static void clickLogin(KZ_QLoginDialog& dialog);
    static QString errorLine(KZ_QLoginDialog& dialog);
    // Delivers one tick of a dialog timer at once.
    static void tick(KZ_QLoginDialog& dialog, KZ_QLoginDialog::LoginTimer timer);

    // An account listed as logged in on the trade server of its type (no broker session),
    // linked to the site of that port and name (UTF-8) of the site list.
    void markLoggedIn(int accountType, const char* account, int port = 7801, const char* siteName = "");
    static bool loggedIn(int accountType, const char* account);

    QString configFolder() const { return folder.path() + "/config"; }
    QString dataFolder() const { return folder.path() + "/Data"; }
    QString accountFile() const { return dataFolder() + "/Account.data"; }

    win32::ManualClock clock;
    win32::ScopedClock scopedClock{&clock};
    testkit::TempFolder folder;
    FakeMarketCalls market;
    MessageBoxAnswerer boxes{true};   // no box may wait for a user
};

template <typename T>
T* child(QWidget& parent, const char* name)
{
    return parent.findChild<T*>(name);
}

} // namespace logintest
