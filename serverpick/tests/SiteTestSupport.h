#pragma once

#include "platform/testkit/TestSupport.h"
#include "serverpick/SiteRecords.h"

#include <QString>
#include <QStringList>
#include <string>

class QTimer;
class QWidget;

namespace sitetest {

// The fixture site list copied into a temporary folder, and the store forgotten, so that
// each test starts as a new process would.
QString copyFixture(const testkit::TempFolder& folder, const QString& fixture = "TZSiteSet.xml");
void resetStore();

// GBK bytes of a text, for comparing record fields.
std::string gbk(const char* utf8);
QString text(const char* field, int size);

// Answers every message box that opens while it lives with the given button, and keeps
// their texts.
class MessageBoxAnswerer
{
public:
    explicit MessageBoxAnswerer(bool yes = true);
    ~MessageBoxAnswerer();
    QStringList texts() const { return m_texts; }

private:
    QTimer* m_timer;
    bool m_yes;
    QStringList m_texts;
};

TZ_MarketInfo marketSite(const char* name, const char* address, int port, int usingType = 0, int preConnect = 0);
TZ_TradeInfo tradeSite(const char* name, const char* address, int port, int accountType, const char* room,
                       const char* center, int usingType = 0, int preConnect = 0);

} // namespace sitetest

#include "include/AnswerHead.h"
#include "include/MarketRecords.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace sitetest {

// Fills the site editor when it opens while this lives, and presses its OK button.
class EditorAnswerer
{
public:
    EditorAnswerer(const QString& name, bool domain, const QString& address, const QString& port);
    ~EditorAnswerer();
    int opened() const { return m_opened; }

private:
    QTimer* m_timer;
    int m_opened = 0;
};

// Runs fn once the event loop turns inside the next modal run, then lets the run go on.
void whenModal(std::function<void(QWidget* modal)> fn);

// The simulated exchange in its deterministic mode with the tests' clock, the trade
// connection started and the default site list of the installation loaded.
class SiteDialogTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Moves the simulation in small steps and lets the posted messages arrive.
    void advance(int ms, int stepMs = 1);
    // The answer of the market speed test, as the market-data library would post it.
    static const AnswerHead* marketSpeedHead();
    // Speed records of the market sites as the simulated exchange's site table gives them.
    static std::vector<SpeedTestRecord> simulatedMarketRecords(const std::vector<TZ_MarketInfo>& sites);

    win32::ManualClock clock;
    win32::ScopedClock scopedClock{&clock};
    testkit::TempFolder folder;
    std::string path;
};

} // namespace sitetest
