#pragma once

#include "include/FrameRecords.h"
#include "platform/win32/Clock.h"
#include "serverpick/MarketSiteCalls.h"
#include "platform/testkit/LoginCanceller.h"
#include "platform/testkit/TestSupport.h"
#include <QStringList>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class CTZ_DCMarketServer;
class QTimer;

namespace fundbaskettest {

// The text of a 24-byte code field, and the whole NUL-padded field of a code.
std::string codeOf(const char* field);
QByteArray codeField(const char* code);

// The market-data library with its stock server on the simulated exchange's market site
// (127.0.0.1:7701), whatever mode the exchange runs in.
class StockMarketSite
{
public:
    // Starts the library and creates the server; false when either fails.
    bool start();
    // Ends the server, lets the library's callbacks finish and removes the server factory.
    void stop();
    // Deterministic mode: moves the exchange on, runs the server's fast pass and delivers.
    void step(int ms);

    CTZ_DCMarketServer* server = nullptr;
};

// Answers every message box that shows while it lives with its first button (OK) and keeps
// the texts; duringBox runs once per box before it is answered.
// Declines the forced login while it lives, the simulated exchange stepping meanwhile.
class LoginCanceller : public testkit::LoginCanceller
{
public:
    LoginCanceller();
};

class BoxAnswerer
{
public:
    BoxAnswerer();
    ~BoxAnswerer();
    QStringList texts() const { return m_texts; }
    void clear() { m_texts.clear(); }
    std::function<void()> duringBox;

private:
    QTimer* m_timer;
    QStringList m_texts;
};

// Closes every modal dialog of a class that shows while it lives and notes its title.
class DialogCloser
{
public:
    explicit DialogCloser(const char* className);
    ~DialogCloser();
    QStringList titles;

private:
    QTimer* m_timer;
};

// The frame's main window as the module sees it: it keeps every record that
// WM_FRAME_OPEN_FUNCTION carried.
class FrameStandIn : public QWidget
{
public:
    std::vector<FunctionOpenRecord> opened;
    std::vector<LPARAM> secondParams;

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
};

// Market-data site calls for the login dialog: nothing is created or tested.
class NoMarketSites : public serverpick::MarketSiteCalls
{
public:
    int CreateServer(TZDCMARKET_TYPE, CTZDCMarketServerInfo*, int, int) override { return -1; }
    int SpeedServer(CTZDCMarketServerInfo*, int, char*) override { return 0; }
    int GetSpeedData(char*& data, int& count) override
    {
        data = nullptr;
        count = 0;
        return -1;
    }
};

// A started trade connection on the simulated exchange in deterministic mode, a login folder
// of its own and the module loaded through the window registry from the program folder.
class ModuleWorld : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The normal demo account listed as logged in on a trade server of its type.
    void logInNormalAccount();
    // An account of that type listed as logged in on a trade server of its own.
    void logInAccount(int accountType, const char* account);
    // The exchange running live on its own thread with the real clock, the market-data servers'
    // own workers on, and site's stock server started and logged in.
    void startLiveExchange(StockMarketSite& site);
    // Stops site's server and the exchange and gives the terminal the test's clock again.
    void stopLiveExchange(StockMarketSite& site);
    // The module's window as the frame opens it from the T0 menu, in host; null when none came.
    static QWidget* openModuleWindow(QWidget* host);

    win32::ManualClock clock;
    win32::ScopedClock scopedClock{&clock};
    testkit::TempFolder folder;
    NoMarketSites marketSites;
    FrameStandIn frame;
};

} // namespace fundbaskettest
