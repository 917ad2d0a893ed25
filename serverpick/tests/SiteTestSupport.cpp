/*
 * Gives the site tests a repeatable world: writable copies of site files, zeroed site records with
 * GBK text, and a simulated exchange moved by hand. Windows that block in a nested event loop are
 * answered by 10 ms timers, which look for them in that same loop and press their buttons. The
 * fixture puts the simulator on the test clock before it installs the link, starts trading and
 * forgets the store before it loads a fresh site file, and ends the trade servers before it stops
 * trading.
 */
#include "SiteTestSupport.h"

#include "platform/win32/CodePage.h"
#include "serverpick/CSiteSetStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <cstring>

namespace sitetest {

QString copyFixture(const testkit::TempFolder& folder, const QString& fixture)
{
    const QString source = testkit::sourceDir() + "/serverpick/tests/fixtures/" + fixture;
    const QString target = folder.file("TZSiteSet.xml");
    // QFile::copy does not overwrite an existing file, so a target left by an earlier copy has to
    // go first.
    QFile::remove(target);
    QFile::copy(source, target);
    // The copy can take over read-only permissions from its source, and tests that save a
    // preferred site need to write to it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

void resetStore()
{
    CSiteSetStore::Instance()->Reset();
}

std::string gbk(const char* utf8)
{
    return win32::utf8ToGbk(utf8);
}

QString text(const char* field, int size)
{
    return win32::fromGbk(field, size);
}

MessageBoxAnswerer::MessageBoxAnswerer(bool yes)
    : m_timer(new QTimer)
    , m_yes(yes)
{
    QObject::connect(m_timer, &QTimer::timeout, [this] {
        // A blocking message box runs an event loop of its own, so this timer still fires while
        // the tested code waits for the answer.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            // The text is taken before the click, because the click may close the box and end its
            // life.
            m_texts << box->text();
            QAbstractButton* button = box->button(m_yes ? QMessageBox::Yes : QMessageBox::No);
            // A plain information box has neither Yes nor No, so OK is pressed instead; a box with
            // none of these buttons is left open.
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (button)
                button->click();
        }
    });
    m_timer->start(10);
}

MessageBoxAnswerer::~MessageBoxAnswerer()
{
    // The timer's lambda holds this object, so the timer must not outlive it; deleting it also
    // drops the connection.
    delete m_timer;
}

TZ_MarketInfo marketSite(const char* name, const char* address, int port, int usingType, int preConnect)
{
    TZ_MarketInfo site;
    // Fields not set below are then zero rather than stack leftovers.
    std::memset(&site, 0, sizeof site);
    win32::copyGbk(site.Name, sizeof site.Name, QString::fromUtf8(name));
    win32::copyGbk(site.Address, sizeof site.Address, QString::fromUtf8(address));
    site.Port = port;
    site.UsingType = usingType;
    // The low bit alone decides: a usingType of 3 gives 1, a usingType of 2 gives 0.
    site.DomainFlag = usingType & 1;
    site.PreConnect = preConnect;
    site.MarketType = 10211;
    return site;
}

TZ_TradeInfo tradeSite(const char* name, const char* address, int port, int accountType, const char* room,
                       const char* center, int usingType, int preConnect)
{
    TZ_TradeInfo site;
    std::memset(&site, 0, sizeof site);
    win32::copyGbk(site.Name, sizeof site.Name, QString::fromUtf8(name));
    win32::copyGbk(site.Address, sizeof site.Address, QString::fromUtf8(address));
    win32::copyGbk(site.ServerRoom, sizeof site.ServerRoom, QString::fromUtf8(room));
    win32::copyGbk(site.TradingCenter, sizeof site.TradingCenter, QString::fromUtf8(center));
    win32::copyGbk(site.qsid, sizeof site.qsid, QStringLiteral("8"));
    site.Port = port;
    site.AccountType = accountType;
    site.UsingType = usingType;
    site.DomainFlag = usingType & 1;
    site.PreConnect = preConnect;
    return site;
}

} // namespace sitetest

#include "include/MarketTypes.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"
#include "serverpick/CDlgSiteEdit.h"
#include "serverpick/TZSiteSetApi.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace sitetest {

EditorAnswerer::EditorAnswerer(const QString& name, bool domain, const QString& address, const QString& port)
    : m_timer(new QTimer)
{
    // The values are captured by copy because the constructor's arguments may be gone when the
    // timer fires.
    QObject::connect(m_timer, &QTimer::timeout, [this, name, domain, address, port] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* editor = qobject_cast<CDlgSiteEdit*>(widget);
            if (!editor || !editor->isVisible())
                continue;
            // An editor still visible at the next tick is counted and filled again.
            ++m_opened;
            // A disabled name field is left alone, as a user could not type into it either.
            if (editor->findChild<QLineEdit*>("edit_Name")->isEnabled())
                editor->findChild<QLineEdit*>("edit_Name")->setText(name);
            // The address kind is switched before the address is typed, so whatever the editor
            // does on the switch cannot undo the typed text.
            editor->findChild<QRadioButton*>(domain ? "rBtn_Domain" : "rBtn_IP")->click();
            editor->findChild<QLineEdit*>(domain ? "edit_Domain" : "edit_IP")->setText(address);
            editor->findChild<QLineEdit*>("edit_Port")->setText(port);
            editor->findChild<QPushButton*>("btn_OK")->click();
        }
    });
    m_timer->start(10);
}

EditorAnswerer::~EditorAnswerer()
{
    delete m_timer;
}

// Returns at once, so it has to be called before the blocking call that opens the modal window.
// The timer looks every 10 ms until one is active and then serves fn a single time.
void whenModal(std::function<void(QWidget* modal)> fn)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopped before fn runs, since fn may turn the event loop itself and a live timer would
        // then call it again. The timer is deleted later, not here, because its own signal is
        // still being delivered and its closure holds fn.
        timer->stop();
        timer->deleteLater();
        fn(modal);
    });
    timer->start(10);
}

void SiteDialogTest::SetUp()
{
    ASSERT_TRUE(sim::SimExchange::instance().resetDeterministic(11, std::string(), &clock));
    tradelink::installSimulatedLink();
    TZ_DCTradeStart();
    resetStore();
    const QString target = folder.file("TZSiteSet.xml");
    ASSERT_TRUE(QFile::copy(testkit::sourceDir() + "/resources/config/TZSiteSet.xml", target));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    path = target.toStdString();
    char* records = nullptr;
    int count = 0;
    // The records are not used here: the read loads the list from the file, and the second call,
    // with the release flag, gives the buffer back.
    ASSERT_EQ(TZ_GetMarketSiteInfo(records, count, path.c_str(), false), 0);
    TZ_GetMarketSiteInfo(records, count, nullptr, true);
    ASSERT_EQ(TZ_GetTradeSiteInfo(records, count, path.c_str(), false), 0);
    TZ_GetTradeSiteInfo(records, count, nullptr, true);
}

void SiteDialogTest::TearDown()
{
    TZ_DCEndAllSpeedTradeServer();
    TZ_DCTradeStop();
    resetStore();
}

void SiteDialogTest::advance(int ms, int stepMs)
{
    // Steps are never shortened: advance(10, 3) makes four steps and moves the simulation by 12
    // ms. stepMs must be above zero or the loop does not end.
    for (int done = 0; done < ms; done += stepMs) {
        sim::SimExchange::instance().step(stepMs);
        testkit::processEvents();
    }
}

const AnswerHead* SiteDialogTest::marketSpeedHead()
{
    // Static, so the returned pointer stays valid after the call; later calls hand out the same
    // head.
    static AnswerHead head = [] {
        AnswerHead h;
        std::memset(&h, 0, sizeof h);
        h.size = ANSWER_HEAD_SIZE;
        h.id = DATATYPE_MARKET_SPEED;
        h.result = 0;
        return h;
    }();
    return &head;
}

std::vector<SpeedTestRecord> SiteDialogTest::simulatedMarketRecords(const std::vector<TZ_MarketInfo>& sites)
{
    std::vector<SpeedTestRecord> records;
    const auto table = sim::SimExchange::instance().sites(sim::SiteKind::Market);
    for (const auto& site : sites) {
        SpeedTestRecord record;
        std::memset(&record, 0, sizeof record);
        std::memcpy(record.server.address, site.Address, 127);
        std::memcpy(record.server.name, site.Name, 127);
        record.server.port = site.Port;
        record.server.marketType = site.MarketType;
        // A site that is down or absent from the simulator's table keeps -1 in both fields, which
        // the login's choice does not accept as a usable rating.
        record.rating = -1;
        record.delay = -1;
        for (const auto& simulated : table) {
            if (simulated.port != site.Port || simulated.address != site.Address || !simulated.up)
                continue;
            record.delay = simulated.delayMs;
            // The bounds are 200 and 500 ms: 199 rates 1, 200 and 500 rate 2, 501 rates 3.
            record.rating = simulated.delayMs < 200 ? 1 : simulated.delayMs <= 500 ? 2 : 3;
            const char* text = record.rating == 1 ? "良好" : record.rating == 2 ? "一般" : "差";
            win32::copyGbk(record.ratingText, sizeof record.ratingText, QString::fromUtf8(text));
        }
        records.push_back(record);
    }
    return records;
}

} // namespace sitetest
