/*
 * Drives the manager window as a user would, with clicks and keys on widgets found by object name,
 * and checks the outcome in the tables, the status line, the basket file and the records handed
 * out. The fixture also opens two registered module windows that count the notices a save sends.
 * Notices and the removal of a closed window arrive through the event loop, so tests process
 * events before they check them. The code table comes from the simulated stock server of the base
 * fixture.
 */
#include "BasketFixture.h"

#include "include/WindowMessageIds.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PanelHubRecords.h"

#include "platform/win32/WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <map>

namespace {

// A module window of the registry that counts the basket notices it receives.
std::map<HWND, int> basketNotices;

// Counts per window handle, so a test can tell one notice for each of two windows from two notices
// for one.
class ModuleWindow : public QWidget
{
protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        const MSG* msg = static_cast<const MSG*>(message);
        // The message is read only after the event type has shown that it is a window message.
        // Returning true ends its handling here.
        if (eventType == "windows_generic_MSG" && msg && msg->message == WM_COMB_BASKETS_CHANGED) {
            ++basketNotices[msg->hwnd];
            return true;
        }
        return QWidget::nativeEvent(eventType, message, result);
    }
};

// The registry creates the windows through this factory, so the tests get them by handle and not
// by pointer.
const PanelRuntimeClass moduleClass{"ModuleWindow", [](QWidget*) -> QWidget* { return new ModuleWindow; }};
constexpr int GROUP = 30000;
constexpr int WINDOW_ID = 30949;

template <typename Widget>
Widget* child(QWidget* window, const char* name)
{
    // A missing widget is reported by its object name and comes back as null.
    Widget* widget = window->findChild<Widget*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Types text as a user would, Chinese included (QTest::keyClicks takes only ASCII).
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // The key code is 0 and the character travels as the event's text, which is what a line
        // edit inserts. sendEvent delivers at once, so the text is complete when the function
        // returns.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

// Adds the two module windows and the helpers that open the manager window and fill its editor
// row.
class BasketManagerWindow : public MarketBasketFixture
{
protected:
    void SetUp() override
    {
        MarketBasketFixture::SetUp();
        // The map is global and would carry counts over from the test before.
        basketNotices.clear();
        // The registration is made once per process and shared by the tests; the windows are
        // opened anew for each.
        static bool registered = false;
        if (!registered) {
            TZ_RegistWndInfo(GROUP, WINDOW_ID, 1, "basket test", "basket test", nullptr,
                             const_cast<PanelRuntimeClass*>(&moduleClass), "", "", 1, nullptr, 0);
            registered = true;
        }
        // Two windows, so that a notice reaching only one of them would be noticed.
        for (int i = 0; i < 2; ++i) {
            HWND hwnd = 0;
            ASSERT_EQ(TZ_ActivaWnd(0, GROUP, WINDOW_ID, RECT{}, hwnd), 0);
            m_windows.push_back(hwnd);
        }
    }

    void TearDown() override
    {
        for (HWND hwnd : m_windows) {
            // The object is looked up before the registry is told that the window is leaving,
            // while its handle still leads to it.
            QObject* window = win32::objectOf(hwnd);
            TZ_OnExitWindow(hwnd);
            delete window;
        }
        MarketBasketFixture::TearDown();
    }

    CBasketManagerDlg* OpenWindow()
    {
        EXPECT_EQ(TZMGR_BasketManage(0), 0);
        CBasketManagerDlg* window = CBasketManagerDlg::OpenManager();
        EXPECT_NE(window, nullptr);
        if (window) {
            // Simulated input starts only once the window is on screen.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        return window;
    }

    // Fills the editor row and clicks the add button. Whether the item was accepted is left to the
    // caller, since some tests enter items that must be refused.
    static void AddItem(QWidget* window, const char* code, const char* quantity, int direction)
    {
        QLineEdit* codeEdit = child<QLineEdit>(window, "editCode");
        QLineEdit* quantityEdit = child<QLineEdit>(window, "editQuantity");
        codeEdit->clear();
        QTest::keyClicks(codeEdit, QLatin1String(code));
        quantityEdit->clear();
        QTest::keyClicks(quantityEdit, QLatin1String(quantity));
        QComboBox* directionBox = child<QComboBox>(window, "cmbDirection");
        // The box is enabled only for a basket with its own directions; otherwise the argument has
        // no effect. Index 0 is buy and 1 is sell.
        if (directionBox->isEnabled())
            directionBox->setCurrentIndex(direction);
        QTest::mouseClick(child<QPushButton>(window, "btnAddItem"), Qt::LeftButton);
    }

    std::vector<HWND> m_windows;
};

TEST_F(BasketManagerWindow, OneWindowAtATimeAndTheCallerDoesNotWait)
{
    ASSERT_EQ(TZMGR_Init(), 0);
    CBasketManagerDlg* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A second call succeeds without making a second window, as the unchanged pointer shows.
    EXPECT_EQ(TZMGR_BasketManage(0), 0);
    EXPECT_EQ(CBasketManagerDlg::OpenManager(), window);
    EXPECT_EQ(TZMGR_BasketManage(1), -1);

    QTableWidget* baskets = child<QTableWidget>(window, "tableBaskets");
    // Five baskets ship as defaults. The first is shown without being chosen, with its 30 items
    // already in the right-hand table.
    ASSERT_EQ(baskets->rowCount(), 5);
    EXPECT_EQ(baskets->item(0, 0)->text(), QStringLiteral("沪深样本三十"));
    QTableWidget* items = child<QTableWidget>(window, "tableItems");
    EXPECT_EQ(items->rowCount(), 30);
    EXPECT_EQ(items->item(0, 1)->text(), QStringLiteral("600000"));
    EXPECT_EQ(items->item(0, 2)->text(), QStringLiteral("浦发银行"));
    // This basket carries no directions, so the column says that the trading window decides.
    EXPECT_EQ(items->item(0, 5)->text(), QStringLiteral("由交易窗口决定"));

    // Choosing the second basket refills the item table. Its directions are 0, 0, 0, 1, 1, 1, so
    // row 0 buys and row 3 sells.
    baskets->setCurrentCell(1, 0);
    EXPECT_TRUE(child<QCheckBox>(window, "checkOwnDirections")->isChecked());
    EXPECT_EQ(items->item(0, 5)->text(), QStringLiteral("买入"));
    EXPECT_EQ(items->item(3, 5)->text(), QStringLiteral("卖出"));
}

TEST_F(BasketManagerWindow, ABasketSavedInTheWindowComesBackAfterANewInit)
{
    ASSERT_EQ(TZMGR_Init(), 0);
    CBasketManagerDlg* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // The label must not say that the code table is missing: the checks below need codes and names
    // from the server.
    EXPECT_NE(child<QLabel>(window, "labelCodeTable")->text(), QStringLiteral("行情代码表未就绪"));

    QTest::mouseClick(child<QPushButton>(window, "btnNewBasket"), Qt::LeftButton);
    QLineEdit* name = child<QLineEdit>(window, "editBasketName");
    // With everything selected, the typed name replaces the one in the field.
    name->selectAll();
    typeText(name, QStringLiteral("科技龙头"));
    // Switched on before items are added, or AddItem would leave the direction box alone.
    QTest::mouseClick(child<QCheckBox>(window, "checkOwnDirections"), Qt::LeftButton);
    ASSERT_TRUE(child<QComboBox>(window, "cmbDirection")->isEnabled());

    AddItem(window, "600000", "300", 0);
    AddItem(window, "000001", "500", 1);
    QTableWidget* items = child<QTableWidget>(window, "tableItems");
    ASSERT_EQ(items->rowCount(), 2);
    EXPECT_EQ(items->item(1, 2)->text(), QStringLiteral("平安银行"));   // the Shenzhen share, not the index

    // refused entries: an unknown code, an index, a code already in the basket, no quantity
    QLabel* status = child<QLabel>(window, "labelStatus");
    AddItem(window, "888888", "100", 0);
    EXPECT_TRUE(status->text().contains(QStringLiteral("不存在"))) << status->text().toStdString();
    AddItem(window, "999999", "100", 0);
    EXPECT_TRUE(status->text().contains(QStringLiteral("是指数"))) << status->text().toStdString();
    AddItem(window, "600000", "100", 0);
    EXPECT_TRUE(status->text().contains(QStringLiteral("已在篮子中")));
    AddItem(window, "600036", "", 0);
    EXPECT_TRUE(status->text().contains(QStringLiteral("每份数量")));
    // Four refusals must leave the two accepted items as they were.
    EXPECT_EQ(items->rowCount(), 2);

    // edit the second item's quantity, add and delete a third
    items->setCurrentCell(1, 1);
    QLineEdit* quantity = child<QLineEdit>(window, "editQuantity");
    // Only the quantity is typed anew. The last AddItem left 600036 in the editor, so the 000001
    // with direction 1 expected at the end depends on the chosen row having filled the editor.
    quantity->clear();
    QTest::keyClicks(quantity, "800");
    QTest::mouseClick(child<QPushButton>(window, "btnModifyItem"), Qt::LeftButton);
    // The code refused above for lack of a quantity is accepted with one, and lands in row 2.
    AddItem(window, "600036", "100", 0);
    ASSERT_EQ(items->rowCount(), 3);
    items->setCurrentCell(2, 1);
    QTest::mouseClick(child<QPushButton>(window, "btnDeleteItem"), Qt::LeftButton);
    EXPECT_EQ(items->rowCount(), 2);

    EXPECT_TRUE(window->IsModified());
    EXPECT_TRUE(basketNotices.empty());   // nothing is told before the save
    QTest::mouseClick(child<QPushButton>(window, "btnSave"), Qt::LeftButton);
    EXPECT_FALSE(window->IsModified()) << status->text().toStdString();
    ASSERT_TRUE(QFile::exists(BasketFile()));
    testkit::processEvents();
    // The size is checked first because the lookup in the loop below would itself add an entry for
    // a window without a notice.
    ASSERT_EQ(basketNotices.size(), 2u);
    for (HWND hwnd : m_windows)
        EXPECT_EQ(basketNotices[hwnd], 1) << hwnd;

    window->close();
    // Closing does not destroy the window on the spot; the open pointer turns null once the event
    // loop has run.
    testkit::processEventsUntil([] { return CBasketManagerDlg::OpenManager() == nullptr; });
    EXPECT_EQ(CBasketManagerDlg::OpenManager(), nullptr);

    // A new reading, so that what follows is checked against the file and not against what the
    // save left in memory.
    ASSERT_EQ(TZMGR_Init(), 0);
    EXPECT_EQ(CBasketKeeper::Instance().LoadedFrom(), CBasketKeeper::Source::File);
    const std::vector<HandedOut> baskets = ReadBaskets();
    // The five defaults plus the new basket: a save writes the whole list.
    EXPECT_EQ(baskets.size(), 6u);
    const HandedOut* saved = Named(baskets, QStringLiteral("科技龙头"));
    ASSERT_NE(saved, nullptr);
    EXPECT_NE(saved->ownDirections, 0);
    EXPECT_EQ(saved->types, std::vector<int>{100});
    ASSERT_EQ(saved->detail.size(), 2u);
    EXPECT_STREQ(saved->detail[0].code, "600000");
    EXPECT_EQ(win32::fromGbk(saved->detail[0].name), QStringLiteral("浦发银行"));
    // The unary plus gives the macro a copy of the value instead of a reference into the record.
    EXPECT_EQ(+saved->detail[0].quantity, 300);
    EXPECT_EQ(+saved->detail[0].direction, 0);
    EXPECT_STREQ(saved->detail[1].code, "000001");
    // Market 0 is Shenzhen, here telling the share 000001 from the index of the same code.
    EXPECT_EQ(+saved->detail[1].market, 0);
    EXPECT_EQ(+saved->detail[1].quantity, 800);
    EXPECT_EQ(+saved->detail[1].direction, 1);
}

TEST_F(BasketManagerWindow, ABasketWithoutANameIsNotSaved)
{
    ASSERT_EQ(TZMGR_Init(), 0);
    CBasketManagerDlg* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    QLineEdit* name = child<QLineEdit>(window, "editBasketName");
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    QTest::mouseClick(child<QPushButton>(window, "btnSave"), Qt::LeftButton);
    // The window stays modified after the refused save, so the edit is kept and can be corrected.
    EXPECT_TRUE(window->IsModified());
    EXPECT_TRUE(child<QLabel>(window, "labelStatus")->text().contains(QStringLiteral("不能为空")));
    EXPECT_FALSE(QFile::exists(BasketFile()));
    testkit::processEvents();
    EXPECT_TRUE(basketNotices.empty());
}

// A basket imported while the window is open shows at once beside the user's unsaved edits;
// a save writes the edits and keeps the import out of the file.
TEST_F(BasketManagerWindow, ABasketImportedWhileTheWindowIsOpenShowsAtOnceAndIsNotSaved)
{
    ASSERT_EQ(TZMGR_Init(), 0);
    CBasketManagerDlg* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // Deleting a basket makes an unsaved edit, which the import must leave alone.
    QTest::mouseClick(child<QPushButton>(window, "btnDeleteBasket"), Qt::LeftButton);
    QTableWidget* baskets = child<QTableWidget>(window, "tableBaskets");
    ASSERT_EQ(baskets->rowCount(), 4);

    BasketDetailRecord record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.code, "600000");
    record.quantity = 100;
    record.market = TZ_MARKET_SH;
    record.marketType = BASKET_MARKET_STOCK;
    record.direction = BASKET_DIRECTION_NONE;
    const QByteArray name = win32::toGbk(QStringLiteral("导入篮子"));
    ASSERT_EQ(TZMGR_KeepImportedBasket(name.constData(), &record, 1, false), 0);
    // No events are processed in between: on the GUI thread the import reaches the table within
    // the call.
    ASSERT_EQ(baskets->rowCount(), 5);
    EXPECT_EQ(baskets->item(4, 0)->text(), QStringLiteral("导入篮子"));
    EXPECT_TRUE(window->IsModified());

    // the same name again takes the place of the first import
    record.quantity = 200;
    ASSERT_EQ(TZMGR_KeepImportedBasket(name.constData(), &record, 1, false), 0);
    EXPECT_EQ(baskets->rowCount(), 5);

    ASSERT_TRUE(window->SaveBaskets());
    const QString written = win32::fromGbk(ReadAll(BasketFile()));
    EXPECT_FALSE(written.contains(QStringLiteral("导入篮子")));
    const std::vector<HandedOut> handed = ReadBaskets();
    // Four stored baskets and the import behind them. The quantity of 200 shows that the second
    // import is the one kept.
    ASSERT_EQ(handed.size(), 5u);
    EXPECT_EQ(handed[4].name, QStringLiteral("导入篮子"));
    ASSERT_EQ(handed[4].detail.size(), 1u);
    EXPECT_EQ(+handed[4].detail[0].quantity, 200);
}

TEST_F(BasketManagerWindow, ClosingWithUnsavedChangesAsksAndDiscardsOnRequest)
{
    ASSERT_EQ(TZMGR_Init(), 0);
    CBasketManagerDlg* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(child<QPushButton>(window, "btnDeleteBasket"), Qt::LeftButton);
    EXPECT_EQ(child<QTableWidget>(window, "tableBaskets")->rowCount(), 4);

    QStringList asked;
    // Must be called before close(): the zero timer fires inside the message box's own event loop,
    // while close() is still waiting for the answer.
    auto answer = [&](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [&asked, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked << box->text();
                box->button(button)->click();
            }
        });
    };
    answer(QMessageBox::Cancel);
    window->close();
    // Cancel leaves the window open after exactly one question.
    EXPECT_EQ(asked, QStringList{QStringLiteral("篮子已修改，是否保存？")});
    EXPECT_TRUE(window->isVisible());

    answer(QMessageBox::Discard);
    window->close();
    // The second close asks again, so the cancelled one did not drop the unsaved state.
    EXPECT_EQ(asked.size(), 2);
    testkit::processEventsUntil([] { return CBasketManagerDlg::OpenManager() == nullptr; });
    EXPECT_EQ(CBasketManagerDlg::OpenManager(), nullptr);
    EXPECT_FALSE(QFile::exists(BasketFile()));
    // The deletion lived only in the window's working copy; the keeper still has all five.
    EXPECT_EQ(ReadBaskets().size(), 5u);
    testkit::processEvents();
    EXPECT_TRUE(basketNotices.empty());
}

// Under Xvfb with TERMINAL_SHOT_DIR set: the window with the hedge basket open, as a PNG.
TEST_F(BasketManagerWindow, Screenshot)
{
    const QByteArray folder = qgetenv("TERMINAL_SHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "TERMINAL_SHOT_DIR not set";
    ASSERT_EQ(TZMGR_Init(), 0);
    CBasketManagerDlg* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // Row 1 is the basket with its own directions and row 3 its first sell item.
    child<QTableWidget>(window, "tableBaskets")->setCurrentCell(1, 0);
    child<QTableWidget>(window, "tableItems")->setCurrentCell(3, 1);
    // Gives the window time to paint before it is grabbed.
    QTest::qWait(200);
    ASSERT_TRUE(window->grab().save(QString::fromUtf8(folder) + "/basket-manager.png"));
}
