/*
 * Drives the equity desk main window through its plugin entries, static helpers, window messages
 * and keys. MainWindowTest writes a settings file with hot keys and opens the window with create,
 * which goes through TZ_CreateQtWidget as the host program would. With an account already logged
 * in the window comes back hidden; without one the call runs a modal login dialog, so a timer or
 * helper has to be set up beforehand to answer it. Posted messages are only queued, so tests
 * process events before looking at the result. Hot keys, the settings file and the login folders
 * are process-wide and are put back after each fixture test.
 */
#include "EquityDeskFixture.h"
#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/TZDialog_equitydesk.h"
#include "equitydesk/TZ_QEntryTab.h"
#include "equitydesk/TZ_QMarketView.h"
#include "platform/chartpanes/CMarketAnalysisChart.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PanelHubRecords.h"
#include "platform/panelhub/PluginEntry.h"
#include "platform/prefstore/PrefStore.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "signon/CLoginSettings.h"
#include "platform/tradehub/simulation/CSimLoginFunctions.h"
#include "platform/tradelink/TradeLink.h"
#include "signon/KZ_QLoginDialog.h"
#include "ui_TZDialog_equitydesk.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLibrary>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <functional>
#include "platform/testkit/TestSupport.h"
#include <gtest/gtest.h>

namespace {

using equitydesk::hotKeyOf;

// Counts the key presses and posted messages that reach a page of the entry tabs, and takes
// the holdings handed to it.
class EntryPage : public QWidget, public TZ_QEntryTab
{
public:
    int keys = 0;
    int tradeSetMessages = 0;
    int fills = 0;
    std::string lastCode;

    void fillFromHolding(const char* record) override
    {
        ++fills;
        // The code is read as a zero-terminated string at offset 60 of the holding, so a test
        // record must hold it there.
        lastCode = std::string(record + 60);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++keys;
        // Qt offers an ignored key press to the parent widget next, so a key counted here can
        // climb back towards the window. A count of one therefore also shows that the window does
        // not send it down a second time.
        event->ignore();
    }
    bool nativeEvent(const QByteArray& type, void* message, long*) override
    {
        const MSG* msg = static_cast<const MSG*>(message);
        // The type is compared before the message is read, because the pointer means an MSG only
        // for this event type. Returning true ends the handling of the counted message; others go
        // on to Qt.
        if (type == "windows_generic_MSG" && msg && msg->message == WM_TRADESET_CHANGED) {
            ++tradeSetMessages;
            return true;
        }
        return false;
    }
};

// Replaces an entry tab's page by a counting one (same title).
EntryPage* replacePage(QTabWidget* tabs, int index)
{
    const QString title = tabs->tabText(index);
    // Removing and inserting a page can move the current tab, so its index is kept and set again
    // at the end. Without this, the test would start on a different entry tab.
    const int current = tabs->currentIndex();
    QWidget* old = tabs->widget(index);
    tabs->removeTab(index);
    // removeTab only detaches the page and leaves it alive, so it is deleted here. The new page
    // belongs to the tab widget once inserted, and the returned pointer is good only as long as
    // that widget lives.
    delete old;
    auto* page = new EntryPage;
    tabs->insertTab(index, page, title);
    tabs->setCurrentIndex(current);
    return page;
}

TZ_struHotKey hotKey(int id, int key, const char* name)
{
    TZ_struHotKey record;
    std::memset(&record, 0, sizeof record);
    record.id = id;
    record.key = key;
    std::strcpy(record.name, name);
    return record;
}

TEST(PluginEntry, RegistersTheModuleAndReturnsItsIdWhateverTheRegistrySays)
{
    TZ_Init();
    EXPECT_EQ(TZ_RegistInit(), 10101);
    EXPECT_EQ(TZ_RegistInit(), 10101) << "the second registration is refused by the registry";
    void* records = nullptr;
    int count = 0;
    ASSERT_EQ(TZ_GetRegitWnd(records, count), 0);
    int found = 0;
    for (int i = 0; i < count; ++i) {
        PluginRegistration record;
        // The registry hands out one block of records spaced PLUGIN_REGISTRATION_SIZE bytes apart.
        // Record i starts at i times that size, and copying it to a local avoids reading fields
        // through an untyped pointer.
        std::memcpy(&record, static_cast<const char*>(records) + size_t(i) * PLUGIN_REGISTRATION_SIZE, sizeof record);
        if (record.windowId != 10101)
            continue;
        ++found;
        EXPECT_EQ(record.groupId, 10000);
        EXPECT_EQ(record.kind, 1);
        EXPECT_EQ(win32::fromGbk(record.title), QStringLiteral("QT-沪深交易"));
        EXPECT_EQ(win32::fromGbk(record.name), QStringLiteral("QT-沪深交易"));
        EXPECT_STREQ(record.maxSizeKey, "StockTradeMax");
        EXPECT_STREQ(record.minSizeKey, "StockTradeMin");
        EXPECT_EQ(record.runtimeClassRef, 0u);
        EXPECT_EQ(record.embed, 1);
    }
    // Two registrations were made above, yet the list must hold the window once. The block is the
    // caller's to release after reading.
    EXPECT_EQ(found, 1);
    TZ_RegistWnd_ReleasePointer(records, true);
}

TEST(PluginEntry, TheModuleInThePluginFolderExportsBothEntries)
{
    QLibrary module(testkit::programFolder() + "/plugins/libequitydesk.so");
    ASSERT_TRUE(module.load()) << module.errorString().toStdString();
    EXPECT_NE(module.resolve("TZ_RegistInit"), nullptr);
    EXPECT_NE(module.resolve("TZ_CreateQtWidget"), nullptr);
    // This is the linker name of TZ_QListView::setViewKind(int). The two entries are looked up by
    // plain names, so only they need to be visible outside the library.
    EXPECT_EQ(module.resolve("_ZN12TZ_QListView11setViewKindEi"), nullptr) << "its classes stay inside";
}

TEST(MainWindowValues, HotKeysOfTheRecordsReplaceTheModuleValues)
{
    // The hot key table is global, so it is reset on both sides of the test to keep its values
    // from reaching other tests.
    equitydesk::resetHotKeys();
    // Covers three cases at once: 1101 comes twice, first as F1 and last as F5; 1110 is absent and
    // keeps code 0; 1999 is an id the table does not have, and applying it must not add an entry.
    const TZ_struHotKey records[] = {
        hotKey(1101, Qt::Key_F1, "F1"), hotKey(1102, Qt::Key_F2, "F2"), hotKey(1109, Qt::Key_F3, "F3"),
        hotKey(1999, Qt::Key_F9, "F9"), hotKey(1101, Qt::Key_F5, "F5"),
    };
    TZDialog_equitydesk::applyHotKeys(records, 5);
    EXPECT_EQ(hotKeyOf(1101)->code, int(Qt::Key_F5)) << "a later record of the id wins";
    EXPECT_EQ(hotKeyOf(1101)->text, QStringLiteral("F5"));
    EXPECT_EQ(hotKeyOf(1102)->code, int(Qt::Key_F2));
    EXPECT_EQ(hotKeyOf(1109)->code, int(Qt::Key_F3));
    EXPECT_EQ(hotKeyOf(1110)->code, 0) << "not in the records";
    EXPECT_EQ(hotKeyOf(1999), nullptr);
    TZDialog_equitydesk::applyHotKeys(nullptr, 0);
    EXPECT_EQ(hotKeyOf(1101)->code, int(Qt::Key_F5)) << "no records keep the earlier values";
    EXPECT_EQ(equitydesk::hotKeyIdOf(Qt::Key_F2), 1102);
    EXPECT_EQ(equitydesk::hotKeyIdOf(0), 0) << "the unset 1110 never matches a key 0";
    EXPECT_EQ(equitydesk::hotKeyIdOf(Qt::Key_F9), 0);
    equitydesk::resetHotKeys();
}

TEST(MainWindowValues, ReEntrustModeFromTheOemSettings)
{
    testkit::TempFolder folder;
    EXPECT_EQ(TZDialog_equitydesk::readReEntrustMode(folder.path()), 0) << "missing file";
    QDir().mkpath(folder.file("config"));
    QFile file(folder.file("config/OEMSET.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[System]\nReEntrust=1\n");
    // Closing writes the buffered text to disk; before that, a reader could still find the file
    // empty.
    file.close();
    EXPECT_EQ(TZDialog_equitydesk::readReEntrustMode(folder.path()), 1);
}

TEST(MainWindowValues, RealTradeInfoLine)
{
    TZ_struLog log;
    std::memset(&log, 0, sizeof log);
    log.date = 20220105;
    log.time = 93015123;
    const std::string gbk = win32::utf8ToGbk("委托:600000,买入，100股");
    // Copies the text without a terminator; the zeroed record supplies it.
    std::memcpy(log.message, gbk.data(), gbk.size());
    // The time is padded to nine digits, so 93015123 gives 09:30:15.123 where the log table shows
    // 9:30:15.123. In the message the plain colon becomes a full-width one, and both the plain and
    // the full-width comma become three spaces.
    EXPECT_EQ(TZDialog_equitydesk::realTradeInfoText(log),
              QStringLiteral(" 2022-01-05  09:30:15.123   委托：600000   买入   100股"));
}

class MainWindowTest : public EquityDeskFixture
{
protected:
    void SetUp() override
    {
        EquityDeskFixture::SetUp();
        TZ_Init();
        testkit::TempFolder* folder = &m_settings;
        QFile file(folder->file("TradeSet.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // These keys must be in the file before a window is created, as the window takes its hot
        // keys from it. Buy=F6 is the key that later tests press and look up under id 1101.
        file.write("[HotKey]\nBuy=F6\nSell=F7\nEtfCreate=F8\nEtfRedeem=F9\n");
        file.close();
        TZ_TradeSet_SetFile(QFile::encodeName(folder->file("TradeSet.ini")).constData());
        equitydesk::resetHotKeys();
    }

    void TearDown() override
    {
        // Takes back the process-wide overrides before the base fixture ends. Otherwise, later
        // tests would go on using folders and a settings file that vanish with this fixture's
        // temporary folders.
        CLoginSettings::SetFolderOverride(QString(), QString());
        TZ_TradeSet_SetFile(nullptr);
        equitydesk::resetHotKeys();
        EquityDeskFixture::TearDown();
    }

    // The login library's settings from a folder of the test's own: the right to a normal
    // account and the shipped site list.
    void useLoginFolderWithTheStockRight()
    {
        ASSERT_TRUE(QDir().mkpath(m_login.file("config")));
        ASSERT_TRUE(QDir().mkpath(m_login.file("Data")));
        QFile rights(m_login.file("config/UserConfig.ini"));
        ASSERT_TRUE(rights.open(QIODevice::WriteOnly));
        rights.write("[LoginPower]\nStkPower=1\n");
        rights.close();
        ASSERT_TRUE(QFile::copy(testkit::sourceDir() + "/resources/config/TZSiteSet.xml",
                                m_login.file("config/TZSiteSet.xml")));
        CLoginSettings::SetFolderOverride(m_login.file("config"), m_login.file("Data"));
    }

    TZDialog_equitydesk* create()
    {
        QWidget* widget = nullptr;
        int winId = 0;
        // A false result means no window was made, which the callers see as null. On success the
        // window is still hidden, its handle matches the returned id, and the caller becomes its
        // owner.
        if (!TZ_CreateQtWidget(nullptr, &widget, &winId))
            return nullptr;
        EXPECT_NE(widget, nullptr);
        EXPECT_FALSE(widget->isVisible());
        EXPECT_EQ(HWND(winId), win32::handleOf(widget));
        return qobject_cast<TZDialog_equitydesk*>(widget);
    }

    testkit::TempFolder m_settings;
    testkit::TempFolder m_login;
};

TEST_F(MainWindowTest, WithoutAnAccountTheCancelledLoginLeavesTheOutputsAlone)
{
    // the user has the right to a normal account, so the login dialog comes up
    ASSERT_NO_FATAL_FAILURE(useLoginFolderWithTheStockRight());
    // Marker values that are compared but not dereferenced. If they come back unchanged, the
    // failed call wrote to neither output.
    QWidget* widget = reinterpret_cast<QWidget*>(0x1234);
    int winId = 77;
    // Has to exist before the call, because TZ_CreateQtWidget does not return until the modal
    // login dialog has been closed.
    ModalCloser closer;
    EXPECT_FALSE(TZ_CreateQtWidget(nullptr, &widget, &winId));
    EXPECT_EQ(widget, reinterpret_cast<QWidget*>(0x1234));
    EXPECT_EQ(winId, 77);
    EXPECT_TRUE(closer.classes.contains(QStringLiteral("KZ_QLoginDialog"))) << closer.classes.join(",").toStdString() << " " << closer.texts.join(",").toStdString();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TZDialog_equitydesk*>(top), nullptr) << "the window was destroyed";
}

// While the module's login dialog runs, the window already has its handle: the trade
// settings' change message and the module's own messages and keys may reach it before its
// form exists, and are let pass.
TEST_F(MainWindowTest, MessagesAndKeysDuringTheLoginArePassedOver)
{
    ASSERT_NO_FATAL_FAILURE(useLoginFolderWithTheStockRight());
    // The four messages the window may receive early, each posted once, hence the expected count
    // of 4 below.
    const UINT messages[] = {WM_TRADESET_CHANGED, equitydesk::WM_SHOW_PREPLACED_ORDERS, equitydesk::WM_TOGGLE_TRADE_AREA,
                             equitydesk::WM_QUICK_ORDER_FILL};
    // Static, so the address posted in wParam stays valid whenever the message is delivered, even
    // after the posting callback has returned.
    static char holding[271] = "600000";
    int posted = 0;
    bool keyed = false;
    QTimer during;
    QStringList others;
    // Works as a small state machine inside the login dialog's own event loop. The first turn with
    // the dialog visible posts the messages, the next sends the keys, and the one after rejects
    // the dialog so that the create call can return. Any other visible modal dialog is noted and
    // rejected, as it would block the sequence.
    QObject::connect(&during, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* dialog = qobject_cast<KZ_QLoginDialog*>(modal);
        if (modal && !dialog && modal->isVisible()) {
            others << QString::fromLatin1(modal->metaObject()->className());
            modal->reject();
            return;
        }
        if (!dialog || !dialog->isVisible())
            return;
        if (posted == 0) {
            for (UINT message : messages)
                posted += PostMessage(equitydesk::mainWindowHandle, message,
                                      message == equitydesk::WM_QUICK_ORDER_FILL ? WPARAM(holding) : 0, 0)
                    ? 1
                    : 0;
            return;   // delivered on the dialog's own loop before the next turn
        }
        if (!keyed) {
            keyed = true;
            if (QObject* window = win32::objectOf(equitydesk::mainWindowHandle)) {
                // F12 toggles the trade area and F6 is the buy key of the settings file. Both lead
                // to parts of the form, which does not exist yet.
                for (int key : {int(Qt::Key_F12), int(Qt::Key_F6)}) {
                    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                    QCoreApplication::sendEvent(window, &press);
                }
            }
            return;
        }
        dialog->reject();
    });
    during.start(2);
    QWidget* widget = nullptr;
    int winId = 0;
    EXPECT_FALSE(TZ_CreateQtWidget(nullptr, &widget, &winId));
    EXPECT_EQ(posted, 4) << "the window took the messages while its login ran; " << others.join(",").toStdString();
    EXPECT_TRUE(keyed);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TZDialog_equitydesk*>(top), nullptr) << "the window was destroyed";
}

// Logs the demo normal account in through the login dialog the module brings up, as a user
// does: once its trade site is connected, the account and password typed and 登录 pressed; the
// message boxes after it (keep the account?) are answered no. The simulation moves between turns.
class LoginDialogDriver
{
public:
    explicit LoginDialogDriver(std::function<void()> step) : m_step(std::move(step))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
        m_timer.start(2);
    }

    bool dialogShown = false;
    QStringList boxes;

private:
    // One turn of the timer, which keeps firing inside modal loops. Message boxes are handled
    // before the dialog, since a box opened over it is the active modal widget. While the login
    // dialog is up, the turn waits for the trade site and then fills in the form once.
    void turn()
    {
        // Runs first on every turn, also while a box is open, because the connection and the login
        // answer only advance when the simulation is stepped.
        m_step();
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            box->reject();
            return;
        }
        auto* dialog = qobject_cast<KZ_QLoginDialog*>(modal);
        if (!dialog || !dialog->isVisible())
            return;
        dialogShown = true;
        // a login that never comes through is given up, so that the test fails instead of hanging
        if (++m_turns > kMaxTurns) {
            dialog->findChild<QPushButton*>("pushButton_cancel")->click();
            return;
        }
        int state = 0;
        // Waits until the state of the chosen trade server can be read and is 1. Pressing the
        // login button earlier would send the login before there is a connection.
        if (m_sent || TZ_DCTradeGetServerState(dialog->siteChoice().tradeServerId, state) != 0 || state != 1)
            return;
        // Set before the click, because the click may open a box or another event loop in which
        // the timer calls turn again. Setting it afterwards would allow a second login.
        m_sent = true;
        dialog->findChild<QComboBox*>("accountComboBox")->setEditText(QStringLiteral("880001"));
        dialog->findChild<QLineEdit*>("lineEdit_password")->setText(QStringLiteral("111111"));
        dialog->findChild<QPushButton*>("pushButton_login")->click();
    }

    // Turns are counted only while the login dialog is visible. At 2 ms a turn, 4000 of them take
    // at least 8 seconds before the login is cancelled.
    static constexpr int kMaxTurns = 4000;
    std::function<void()> m_step;
    QTimer m_timer;
    bool m_sent = false;
    int m_turns = 0;
};

TEST_F(MainWindowTest, AnAccountLoggedInWhenTheModuleOpensIsTheOneItsEntryFormsShow)
{
    // no account yet: the module asks for a normal account, and the user logs one in there
    ASSERT_NO_FATAL_FAILURE(useLoginFolderWithTheStockRight());
    // the program installs the login functions with its trade back end
    CSimLoginFunctions::registerInto(CTradeFunctionRouter::instance());
    std::unique_ptr<TZDialog_equitydesk> window;
    {
        // The driver must be running before create blocks in the login dialog. The inner block
        // ends its timer as soon as the window is there, so it does not act on dialogs opened
        // later.
        LoginDialogDriver driver([this] { Step(5); });
        window.reset(create());
        EXPECT_TRUE(driver.dialogShown);
        EXPECT_TRUE(driver.boxes.isEmpty() || window) << driver.boxes.join('|').toStdString();
    }
    ASSERT_NE(window, nullptr);
    // The unique_ptr owns the window. With delete-on-close left on, closing it would free it once
    // and the pointer would free it again.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    const QList<QLabel*> accounts = window->findChildren<QLabel*>("labelFundAccountValue");
    ASSERT_GE(accounts.size(), 2) << "the quick order and the sweep";
    for (const QLabel* account : accounts)
        EXPECT_EQ(account->text().toStdString(), "880001") << account->parentWidget()->objectName().toStdString();
    window.reset();
}

TEST_F(MainWindowTest, ALoggedInAccountGivesTheHiddenWindowWithItsLayout)
{
    login();
    std::unique_ptr<TZDialog_equitydesk> window(create());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->loginOk);
    Ui::TZDialog_equitydesk* ui = window->form();
    EXPECT_EQ(window->objectName(), QStringLiteral("TZDialog_equitydesk"));
    EXPECT_EQ(ui->splitter->orientation(), Qt::Vertical);
    EXPECT_EQ(ui->splitter->widget(0), ui->wndMarketView);
    EXPECT_EQ(ui->splitter->widget(1), ui->wndTradeView);
    ASSERT_EQ(ui->tabStockTrade->count(), 3);
    EXPECT_EQ(ui->tabStockTrade->tabText(2), QStringLiteral("扫盘"));
    ASSERT_EQ(ui->tabQueryTrade->count(), 7);
    EXPECT_EQ(ui->tabQueryTrade->tabText(6), QStringLiteral("日志"));
    EXPECT_EQ(ui->tabStockTrade->currentIndex(), 0);
    EXPECT_EQ(ui->tabQueryTrade->currentIndex(), 0);
    // The corner widget is not one of the seven tabs, so its labels are searched separately for
    // the F12 hint.
    QWidget* corner = ui->tabQueryTrade->cornerWidget(Qt::TopRightCorner);
    ASSERT_NE(corner, nullptr);
    QStringList cornerTexts;
    for (QLabel* label : corner->findChildren<QLabel*>())
        cornerTexts << label->text();
    EXPECT_TRUE(cornerTexts.contains(QStringLiteral("F12显示/隐藏")));
    EXPECT_TRUE(window->styleSheet().contains("#btnBuy"));
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(equitydesk::mainWindowHandle, win32::handleOf(window.get()));
    // Shows that creating the window loaded the file written in SetUp: Buy=F6 arrives under 1101
    // and EtfRedeem=F9 under 1110, both unset after the reset.
    EXPECT_EQ(hotKeyOf(1101)->code, int(Qt::Key_F6)) << "hot keys of the settings file";
    EXPECT_EQ(hotKeyOf(1110)->text, QStringLiteral("F9"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
}

TEST_F(MainWindowTest, RealTradeInfoShowsTheFirstRecordAndAnEmptyVectorClears)
{
    login();
    std::unique_ptr<TZDialog_equitydesk> window(create());
    ASSERT_NE(window, nullptr);
    TZ_struLog first;
    std::memset(&first, 0, sizeof first);
    first.date = 20220105;
    first.time = 93015123;
    std::strcpy(first.message, "a:b");
    // Copies date and time, so only the message tells which of the two records is displayed.
    TZ_struLog second = first;
    std::strcpy(second.message, "second");
    window->showRealTradeInfo({first, second});
    EXPECT_EQ(window->form()->labelRealTradeInfo->text(), QStringLiteral(" 2022-01-05  09:30:15.123   a：b"));
    window->showRealTradeInfo({});
    EXPECT_TRUE(window->form()->labelRealTradeInfo->text().isEmpty());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
}

// The one-line display shows the newest line of 日志 (a trigger line may be long): cut where
// the window ends, whole in its tip, never widening the window.
TEST_F(MainWindowTest, ALongLogLineIsCutToTheWindowInsteadOfWideningIt)
{
    login();
    std::unique_ptr<TZDialog_equitydesk> window(create());
    ASSERT_NE(window, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(1024, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TZ_struLog record;
    std::memset(&record, 0, sizeof record);
    record.date = 20220105;
    record.time = 93015123;
    const std::string gbk = win32::utf8ToGbk(std::string(60, 'x') + "预埋单号:20220105093015,证券代码:600000,预埋单1已委托,未收到委托应答,当日委托中也未找到,请核对"
                                             + std::string(60, 'y'));
    // Copies at most one byte less than the field holds. The last byte stays zero from the memset,
    // so even a text that fills the field is terminated.
    std::memcpy(record.message, gbk.data(), std::min(gbk.size(), sizeof record.message - 1));
    window->showRealTradeInfo({record});
    // Lets layout and resize events run first, because the cut depends on the label's final width.
    testkit::processEvents();
    QLabel* label = window->form()->labelRealTradeInfo;
    const QString whole = TZDialog_equitydesk::realTradeInfoText(record);
    EXPECT_EQ(label->toolTip(), whole);
    EXPECT_NE(label->text(), whole);
    // U+2026 is the single ellipsis character that ends a shortened text. The tool tip above still
    // has the whole line.
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    EXPECT_EQ(window->width(), 1024);
    EXPECT_GE(label->width(), label->minimumSizeHint().width()) << "what it shows fits";
    // wider, more of the line shows
    const int shown = label->text().size();
    window->resize(1600, 700);
    testkit::processEvents();
    EXPECT_GT(label->text().size(), shown);
}

TEST_F(MainWindowTest, F12AndTheChartsMessageToggleTheTradeArea)
{
    login();
    std::unique_ptr<TZDialog_equitydesk> window(create());
    ASSERT_NE(window, nullptr);
    window->resize(919, 519);
    // Visibility and focus are only meaningful for a window on screen, so the test waits until it
    // is exposed before pressing keys.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QWidget* tradeArea = window->form()->wndTradeView;
    ASSERT_TRUE(tradeArea->isVisible());

    QTest::keyClick(window.get(), Qt::Key_F12);
    EXPECT_TRUE(window->isTradeAreaHidden());
    EXPECT_FALSE(tradeArea->isVisible());
    EXPECT_TRUE(window->form()->wndMarketView->hasFocus()) << "hiding gives the chart the focus";
    // The posted message and F12 flip the same state: F12 has hidden the area, this shows it
    // again, and F12 in the chart below hides it once more.
    PostMessage(win32::handleOf(window.get()), equitydesk::WM_TOGGLE_TRADE_AREA, 0, 0);
    testkit::processEvents();
    EXPECT_FALSE(window->isTradeAreaHidden());
    EXPECT_TRUE(tradeArea->isVisible());

    // F12 pressed in the chart reaches its own window
    auto* chart = window->form()->wndMarketView->findChild<CMarketAnalysisChart*>();
    ASSERT_NE(chart, nullptr);
    QTest::keyClick(chart, Qt::Key_F12);
    EXPECT_TRUE(window->isTradeAreaHidden());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
}

TEST_F(MainWindowTest, MessagesOfTheModule)
{
    login();
    std::unique_ptr<TZDialog_equitydesk> window(create());
    ASSERT_NE(window, nullptr);
    Ui::TZDialog_equitydesk* ui = window->form();
    EntryPage* quick = replacePage(ui->tabStockTrade, 0);
    EntryPage* sweep = replacePage(ui->tabStockTrade, 2);
    const HWND handle = win32::handleOf(window.get());

    // A zeroed record with the code at offset 60, where the page reads it. Only its address is
    // posted, so the array must live until processEvents has delivered the message.
    char holding[271] = {};
    std::strcpy(holding + 60, "600000");
    PostMessage(handle, equitydesk::WM_QUICK_ORDER_FILL, 0, 0);
    testkit::processEvents();
    EXPECT_EQ(quick->fills, 0) << "wParam 0 is ignored";
    PostMessage(handle, equitydesk::WM_QUICK_ORDER_FILL, WPARAM(holding), 0);
    testkit::processEvents();
    EXPECT_EQ(quick->fills, 1);
    EXPECT_EQ(quick->lastCode, "600000");
    // The fill goes to whichever entry tab is current. With tab 2 in front the sweep page receives
    // it and the quick order page stays at one fill.
    ui->tabStockTrade->setCurrentIndex(2);
    PostMessage(handle, equitydesk::WM_QUICK_ORDER_FILL, WPARAM(holding), 0);
    testkit::processEvents();
    EXPECT_EQ(sweep->fills, 1);
    ui->tabStockTrade->setCurrentIndex(1);
    // Tab 3 is neither the first query tab nor the one the pre-placed message selects, so a
    // dropped fill that still switched tabs would be noticed.
    ui->tabQueryTrade->setCurrentIndex(3);
    PostMessage(handle, equitydesk::WM_QUICK_ORDER_FILL, WPARAM(holding), 0);
    testkit::processEvents();
    EXPECT_EQ(quick->fills + sweep->fills, 2) << "dropped on the pre-placed tab";
    EXPECT_EQ(ui->tabStockTrade->currentIndex(), 1);
    EXPECT_EQ(ui->tabQueryTrade->currentIndex(), 3);

    // Both tab rows start from 0, so that landing on 1 and 5 must come from the message itself.
    ui->tabStockTrade->setCurrentIndex(0);
    ui->tabQueryTrade->setCurrentIndex(0);
    PostMessage(handle, equitydesk::WM_SHOW_PREPLACED_ORDERS, 0, 0);
    testkit::processEvents();
    EXPECT_EQ(ui->tabStockTrade->currentIndex(), 1);
    EXPECT_EQ(ui->tabQueryTrade->currentIndex(), 5);

    // 1282 reloads the hot keys and is passed on to the quick order tab
    QFile file(m_settings.file("TradeSet.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only Buy changes, from F6 to F10. The window still holds F6 at this point and takes the new
    // key when the message arrives.
    file.write("[HotKey]\nBuy=F10\nSell=F7\nEtfCreate=F8\nEtfRedeem=F9\n");
    file.close();
    TZ_TradeSet_SetFile(QFile::encodeName(m_settings.file("TradeSet.ini")).constData());
    PostMessage(handle, WM_TRADESET_CHANGED, 0, 0);
    testkit::processEvents();
    // A second round delivers what was posted while the first was being handled, such as the
    // message passed on to the tab.
    testkit::processEvents();
    EXPECT_EQ(hotKeyOf(1101)->code, int(Qt::Key_F10));
    EXPECT_EQ(quick->tradeSetMessages, 1);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
}

TEST_F(MainWindowTest, HotKeysGoToTheQuickOrderTabOnly)
{
    login();
    std::unique_ptr<TZDialog_equitydesk> window(create());
    ASSERT_NE(window, nullptr);
    Ui::TZDialog_equitydesk* ui = window->form();
    EntryPage* quick = replacePage(ui->tabStockTrade, 0);
    QTest::keyClick(window.get(), Qt::Key_F6);
    EXPECT_EQ(quick->keys, 1) << "the buy key on the quick order tab";
    QTest::keyClick(window.get(), Qt::Key_F11);
    EXPECT_EQ(quick->keys, 1) << "not a hot key";
    // On the other two tabs the same buy key must not reach the quick order page behind them, so
    // its count stays at the one press made while it was in front.
    for (int tab : {1, 2}) {
        ui->tabStockTrade->setCurrentIndex(tab);
        QTest::keyClick(window.get(), Qt::Key_F6);
        EXPECT_EQ(quick->keys, 1) << "tab " << tab;
    }
    ui->tabStockTrade->setCurrentIndex(0);
    QKeyEvent unknown(QEvent::KeyPress, 0, Qt::NoModifier);
    // Clears the last hot key so that its code equals the key of the event. A lookup comparing
    // only the numbers would take 1110 for pressed; code 0 has to count as unset.
    equitydesk::hotKeyOf(1110)->code = 0;
    QApplication::sendEvent(window.get(), &unknown);
    EXPECT_EQ(quick->keys, 1) << "a key 0 matches no unset hot key";
    window->setAttribute(Qt::WA_DeleteOnClose, false);
}

TEST_F(MainWindowTest, EachWindowsChildrenPostToTheirOwnWindow)
{
    login();
    std::unique_ptr<TZDialog_equitydesk> first(create());
    std::unique_ptr<TZDialog_equitydesk> second(create());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(equitydesk::mainWindowHandle, win32::handleOf(second.get())) << "the last one built";
    // The global handle now names the second window, so a child of the first can only find its own
    // window by going through its parents, which mainWindowOf is asked to do here.
    QWidget* child = first->form()->tabQueryTrade->widget(3);
    EXPECT_EQ(equitydesk::mainWindowOf(child), win32::handleOf(first.get()));
    EXPECT_EQ(equitydesk::mainWindowOf(second->form()->tabQueryTrade->widget(3)), win32::handleOf(second.get()));

    // F12 in the first window's chart toggles the first window
    auto* chart = first->form()->wndMarketView->findChild<CMarketAnalysisChart*>();
    ASSERT_NE(chart, nullptr);
    // If the chart posted to the global handle, the second window would toggle instead. Checking
    // both windows tells the two cases apart.
    QTest::keyClick(chart, Qt::Key_F12);
    EXPECT_TRUE(first->isTradeAreaHidden());
    EXPECT_FALSE(second->isTradeAreaHidden());
    first->setAttribute(Qt::WA_DeleteOnClose, false);
    second->setAttribute(Qt::WA_DeleteOnClose, false);
}

TEST_F(MainWindowTest, ChartFollowsTheSplitterAndTheEntryCodes)
{
    login();
    std::unique_ptr<TZDialog_equitydesk> window(create());
    ASSERT_NE(window, nullptr);
    window->resize(919, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TZ_QMarketView* view = window->form()->wndMarketView;
    auto* chart = view->findChild<CMarketAnalysisChart*>();
    ASSERT_NE(chart, nullptr);
    const QRect g = view->geometry();
    RECT rect = view->geometryRect();
    // The rectangle's right and bottom are the last pixels inside the view: left 0 and width 900
    // give 899. The chart itself still gets the full width and height, as the next check shows.
    EXPECT_EQ(rect.right, g.left() + g.width() - 1);
    EXPECT_EQ(rect.bottom, g.top() + g.height() - 1);
    EXPECT_EQ(chart->geometry(), QRect(g.left(), g.top(), g.width(), g.height()));

    QSplitter* splitter = window->form()->splitter;
    // The two sizes and the handle add up to the splitter's height, so no space is left to share
    // out: with height 780 and handle 4, that is 200 + 576 + 4.
    splitter->setSizes({200, splitter->height() - 200 - splitter->handleWidth()});
    testkit::processEvents();
    const QRect after = view->geometry();
    // Makes sure the view really changed height; otherwise the chart's geometry would match
    // without having followed anything.
    EXPECT_NE(after.height(), g.height());
    EXPECT_EQ(chart->geometry(), QRect(after.left(), after.top(), after.width(), after.height()));

    view->showStockCode(1, "600000");
    EXPECT_EQ(chart->code(), QStringLiteral("600000"));
    EXPECT_EQ(chart->market(), 1);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
}

} // namespace
