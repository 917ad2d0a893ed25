/*
 * Sets up the surroundings the login tests run in and drives the login dialog through them without
 * a user. SetUp starts the simulated exchange and the trade connection, fills a temporary program
 * folder, then points the settings and the market-site calls at the test's own versions; TearDown
 * takes these redirections away again. Between the two, a test moves simulated time in small steps
 * and lets Qt deliver events after each, which is how replies reach the dialog. Market-site
 * requests are recorded by a fake that hands out copies of what the test put in.
 */
#include "LoginTestSupport.h"

#include "platform/portfoliostore/PortfolioStore.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/tradehub/simulation/CSimLoginFunctions.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"
#include "platform/win32/CodePage.h"
#include "serverpick/CSiteSetStore.h"
#include "signon/CLoginSettings.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>
#include <cstring>


namespace logintest {

std::string gbk(const char* utf8)
{
    return win32::utf8ToGbk(utf8);
}

// Gives one entry per account in list order, so two accounts of one type yield that type twice.
std::vector<int> portfolioAccountTypes()
{
    std::vector<int> types;
    for (const auto& account : portfoliostore::loginAccounts())
        types.push_back(account.accountType);
    return types;
}

// The site array is copied, so a test can look at it after the caller's array is gone. The answer
// is -1 for every request.
int FakeMarketCalls::CreateServer(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* infos, int count, int start)
{
    created.push_back({type, start, std::vector<CTZDCMarketServerInfo>(infos, infos + count)});
    return -1;
}

int FakeMarketCalls::SpeedServer(CTZDCMarketServerInfo*, int, char*)
{
    ++speedTests;
    return 0;
}

// Both outputs are cleared first, so a caller without results gets null and 0 along with -1. The
// count is in records, not bytes: two results give 2 and a block of twice the record size.
int FakeMarketCalls::GetSpeedData(char*& data, int& count)
{
    data = nullptr;
    count = 0;
    if (speedResults.empty())
        return -1;
    data = new char[speedResults.size() * sizeof(SpeedTestRecord)];
    std::memcpy(data, speedResults.data(), speedResults.size() * sizeof(SpeedTestRecord));
    count = static_cast<int>(speedResults.size());
    return 0;
}

// Servers and states are parallel lists, so they must have the same length: two servers with one
// state give -1 and cleared outputs.
int FakeMarketCalls::GetAllLinkServer(CTZDCMarketServerInfo*& infos, int*& states, int& count)
{
    infos = nullptr;
    states = nullptr;
    count = 0;
    if (linked.empty() || linked.size() != linkedStates.size())
        return -1;
    // Both blocks are allocated as char arrays because ReleaseData frees them as such, whatever
    // type the caller sees. They are separate blocks, each needing its own release.
    auto* sites = new char[linked.size() * sizeof(CTZDCMarketServerInfo)];
    std::memcpy(sites, linked.data(), linked.size() * sizeof(CTZDCMarketServerInfo));
    auto* stateBytes = new char[linkedStates.size() * sizeof(int)];
    std::memcpy(stateBytes, linkedStates.data(), linkedStates.size() * sizeof(int));
    infos = reinterpret_cast<CTZDCMarketServerInfo*>(sites);
    states = reinterpret_cast<int*>(stateBytes);
    count = static_cast<int>(linked.size());
    return 0;
}

// The array flag makes no difference here. Clearing the pointer lets a second release through the
// same variable do nothing.
void FakeMarketCalls::ReleaseData(void*& p, bool)
{
    delete[] static_cast<char*>(p);
    p = nullptr;
}

MessageBoxAnswerer::MessageBoxAnswerer(bool yes)
    : m_timer(new QTimer)
    , m_yes(yes)
{
    // A modal box runs its own event loop, in which this timer still fires; that is how a box gets
    // answered while the code that opened it is waiting.
    QObject::connect(m_timer, &QTimer::timeout, [this] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || box->property("answered").toBool())
                continue;
            // Marked before the click, since the click may run code that lets the timer fire
            // again. The mark keeps one box from being answered and noted twice.
            box->setProperty("answered", true);
            m_texts << box->text();
            // A box without the wanted Yes or No is closed by its OK button. With none of these
            // its text is still noted, but the box stays open.
            QAbstractButton* button = box->button(m_yes ? QMessageBox::Yes : QMessageBox::No);
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (button)
                button->click();
        }
    });
    m_timer->start(5);
}

MessageBoxAnswerer::~MessageBoxAnswerer()
{
    // Deleting the timer also ends the connection whose lambda uses this object.
    delete m_timer;
}

void LoginTest::SetUp()
{
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(sim::SimExchange::instance().resetDeterministic(17, std::string(), &clock));
    TZ_DCTradeStart();
    // The program installs these with its trade back end; a test may have replaced one.
    CSimLoginFunctions::registerInto(CTradeFunctionRouter::instance());
    CSiteSetStore::Instance()->Reset();
    ASSERT_TRUE(QDir().mkpath(configFolder()));
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    const QString sites = configFolder() + "/TZSiteSet.xml";
    ASSERT_TRUE(QFile::copy(testkit::sourceDir() + "/resources/config/TZSiteSet.xml", sites));
    // The copy may take over the permissions of the source file; writeSiteSwitches must be able to
    // open it for writing.
    QFile::setPermissions(sites, QFile::ReadOwner | QFile::WriteOwner);
    writeRights("1111");
    CLoginSettings::SetFolderOverride(configFolder(), dataFolder());
    serverpick::MarketSiteCalls::install(&market);
    portfoliostore::clearLoginAccounts();
}

void LoginTest::TearDown()
{
    // The installed object is a member of this fixture and dies with it, so it has to be
    // uninstalled first.
    serverpick::MarketSiteCalls::install(nullptr);
    CLoginSettings::SetFolderOverride(QString(), QString());
    TZ_DCEndAllSpeedTradeServer();
    TZ_DCTradeStop();
    CSiteSetStore::Instance()->Reset();
}

// The position of a digit picks the key, and a short string simply ends the list: "1101" writes
// StkPower=1, CrePower=1, FutPower=0 and OptPower=1, with no MgrPower line. A character other than
// '1' counts as 0.
void LoginTest::writeRights(const char* rights, const char* riskTip)
{
    QFile file(configFolder() + "/UserConfig.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const char* keys[] = {"StkPower", "CrePower", "FutPower", "OptPower", "MgrPower"};
    QByteArray text = "[LoginPower]\n";
    for (int i = 0; i < 5 && rights[i]; ++i)
        text += QByteArray(keys[i]) + "=" + (rights[i] == '1' ? "1" : "0") + "\n";
    text += QByteArray("[OPTIONSET]\nOptionRiskTip=") + riskTip + "\n";
    file.write(text);
}

// Works on the list as SetUp copied it: the searched text has the value 0, so a switch already at
// 1 is not found and stays at 1.
void LoginTest::writeSiteSwitches(bool fastestMarket, bool fastestTrade, bool autoRouting)
{
    const QString path = configFolder() + "/TZSiteSet.xml";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString xml = QString::fromUtf8(file.readAll());
    // An open QFile refuses to be opened again, and the same object is used for writing below.
    file.close();
    xml.replace("<ChooseFastestMarketServer Value=\"0\" />",
                QString("<ChooseFastestMarketServer Value=\"%1\" />").arg(fastestMarket ? 1 : 0));
    xml.replace("<ChooseFastestTradeServer Value=\"0\" />",
                QString("<ChooseFastestTradeServer Value=\"%1\" />").arg(fastestTrade ? 1 : 0));
    xml.replace("<AutoRouting Value=\"0\" />", QString("<AutoRouting Value=\"%1\" />").arg(autoRouting ? 1 : 0));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml.toUtf8());
}

// Only the exchange and the trade connection start over. The folder, the settings and the fake
// market calls stay as the test left them.
void LoginTest::restartBackEnd()
{
    TZ_DCEndAllSpeedTradeServer();
    TZ_DCTradeStop();
    ASSERT_TRUE(sim::SimExchange::instance().resetDeterministic(17, std::string(), &clock));
    TZ_DCTradeStart();
}

// Whole steps only, so the time is rounded up: 12 ms in steps of 5 moves the simulation by 15. The
// step must be above 0 for the loop to end.
void LoginTest::advance(int ms, int stepMs)
{
    for (int done = 0; done < ms; done += stepMs) {
        sim::SimExchange::instance().step(stepMs);
        testkit::processEvents();
    }
}

// The condition is checked before each step, so one that already holds costs no simulated time.
bool LoginTest::advanceUntil(const std::function<bool()>& condition, int maxMs)
{
    for (int done = 0; done < maxMs; done += 5) {
        if (condition())
            return true;
        advance(5);
    }
    // what the simulated time produced may still be on its way through the link's own threads,
    // which a busy machine runs late: wait for them in real time, with no further simulated time
    return testkit::processEventsUntil(condition, std::chrono::seconds(10));
}

std::unique_ptr<KZ_QLoginDialog> LoginTest::openDialog(int mode, bool startup)
{
    auto dialog = std::make_unique<KZ_QLoginDialog>();
    dialog->setStartupLogin(startup);
    // A non-fatal check, because the fatal ones cannot be used in a function that returns a value.
    EXPECT_EQ(dialog->CheckLoginMode(mode), 0);
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    testkit::processEvents();
    return dialog;
}

// A text that is not in the list gives index -1, which leaves the box with no selection.
void LoginTest::chooseType(KZ_QLoginDialog& dialog, const char* typeText)
{
    auto* combo = child<QComboBox>(dialog, "accountTypeComboBox");
    combo->setCurrentIndex(combo->findText(QString::fromUtf8(typeText)));
}

bool LoginTest::waitTradeLinked(KZ_QLoginDialog& dialog, int maxMs)
{
    // The server number is read from the dialog on each check, so the wait follows a site choice
    // that changes meanwhile.
    return advanceUntil([&dialog] {
        int state = 0;
        return TZ_DCTradeGetServerState(dialog.siteChoice().tradeServerId, state) == 0 &&
               state == TZDCTRADE_STATE_CONNECTED;
    }, maxMs);
}

void LoginTest::enter(KZ_QLoginDialog& dialog, const QString& account, const QString& password)
{
    child<QComboBox>(dialog, "accountComboBox")->setEditText(account);
    child<QLineEdit>(dialog, "lineEdit_password")->setText(password);
}

void LoginTest::clickLogin(KZ_QLoginDialog& dialog)
{
    child<QPushButton>(dialog, "pushButton_login")->click();
}

QString LoginTest::errorLine(KZ_QLoginDialog& dialog)
{
    return child<QLabel>(dialog, "labelErrorTip")->text();
}

// The timer must be running, as id 0 fails the test. The event is sent, not posted, so its effects
// are complete on return.
void LoginTest::tick(KZ_QLoginDialog& dialog, KZ_QLoginDialog::LoginTimer timer)
{
    const int id = dialog.timerIdOf(timer);
    ASSERT_NE(id, 0);
    QTimerEvent event(id);
    QCoreApplication::sendEvent(&dialog, &event);
}

// Both structures are zeroed first, so fields not set here are 0. The texts are copied without a
// length check and must fit their fields.
void LoginTest::markLoggedIn(int accountType, const char* account, int port, const char* siteName)
{
    CTZDCTradeServerInfo site;
    std::memset(&site, 0, sizeof site);
    std::strcpy(site.address, "127.0.0.1");
    site.port = port;
    std::strcpy(site.name, gbk(siteName).c_str());
    site.accountType = accountType;
    const int server = TZ_DCTradeCreateServer(static_cast<TZDCTRADE_TYPE>(accountType), &site, 1, 0);
    CTZTradeAccount record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.account, account);
    std::strcpy(record.fundAccount, account);
    record.accountType = accountType;
    ASSERT_TRUE(tradelink::setLoggedIn(server, 0, reinterpret_cast<const char*>(&record)));
}

// Looks through every server entry of the type. The account records are read as raw bytes, 220
// apart with the account text at offset 24, so the second account's text starts at byte 244.
bool LoginTest::loggedIn(int accountType, const char* account)
{
    CTZDCTradeServerAccountInfo* list = nullptr;
    int count = 0;
    bool found = false;
    if (TZ_DCTradeGetServerAccoutInfo(list, count, 0, nullptr) == 0) {
        for (int i = 0; list && i < count; ++i) {
            const char* accounts = reinterpret_cast<const char*>(list[i].accounts);
            for (int a = 0; list[i].accountType == accountType && accounts && a < list[i].accountCount; ++a)
                found = found || std::strcmp(accounts + a * 220 + 24, account) == 0;
        }
    }
    TZ_DCTrade_ReleasePointer(list, true);
    return found;
}

} // namespace logintest
