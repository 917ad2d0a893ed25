/*
 * Drives a real MenuWindow through synthetic mouse, timer and click events and checks what the
 * user would see: size, shadow, styles, popups, signals and message boxes. The fixture gives each
 * test its own temporary program folder, so settings and skins written there before make() decide
 * how the window starts. make() builds the bare window, while shown() also runs init() and puts it
 * on the screen, which the mouse tests need. Timer work is triggered by tick(), so nothing waits
 * for real intervals. Modal boxes are answered by helpers that must be in place before the click
 * that opens them.
 */
#include "frame/menu/MenuWindow.h"
#include "frame/menu/CachedDropShadow.h"

#include "frame/startup/AppPluginManager.h"
#include "frame/level2/Level2AccountDialog.h"
#include "frame/window/MainWindowTab.h"
#include "frame/window/NavigationMainTab.h"
#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "frame/window/deskhost.h"
#include "frame/tests/FakeLevel2Calls.h"
#include "frame/tests/FakeLinkStateSource.h"
#include "frame/tests/FrameTestSupport.h"
#include "frame/tests/TestRegistrations.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/testkit/ShownArea.h"
#include "platform/testkit/TestSupport.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QWindow>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// These three arrays are parallel: index i is the same menu in each of them and in iconLabel(i),
// menu(i) and menuGroup(i). An entry added to one needs its partner in the others.
const char* kIconNames[] = {"arbName", "t0Name", "pofName", "algName", "gridName", "accName"};
const char* kMenuNames[] = {"arbMenu", "t0Menu", "pofMenu", "algMenu", "gridMenu", "accMenu"};
const int kGroups[] = {10000, 20000, 30000, 40000, 50000, 60000};

// Owns the window and the folder it runs in. References handed out by make() and shown() stay
// valid until the next make() or until menu is reset.
class MenuWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TZ_StartLoad_Init();
        frametest::TestRegistrations::ensure();
        // The config folder starts empty, so a test that writes no file there sees the defaults:
        // version V1.0, empty style sheets, level-2 and notices disabled.
        QDir(folder.path()).mkpath("config");
        current = std::make_unique<frametest::CurrentFolder>(folder.path());
    }
    void TearDown() override
    {
        // The window goes first, while its program folder is still in force; only then is the
        // previous current folder restored.
        menu.reset();
        current.reset();
        // A login recorded by one test would change which dialog the next one gets, since the
        // level-2 tests count on having no saved account.
        QFile::remove(Level2Controller::RecordFilePath());
    }
    MenuWindow& make()
    {
        // The new window is constructed before the assignment destroys the old one, so a second
        // make() has two alive for a moment. Tests that need a clean start reset menu themselves.
        menu = std::make_unique<MenuWindow>();
        return *menu;
    }
    MenuWindow& shown()
    {
        // init() fills the menus and sets the icon pictures before the window is first shown; the
        // pending events are then processed so that the layout is final when a test asks for
        // positions.
        make().init();
        menu->move(100, 100);
        menu->show();
        testkit::processEvents();
        return *menu;
    }
    void tick(int timerId)
    {
        // Delivers the timer event synchronously with the id the window reported, so its handler
        // has finished when this returns.
        QTimerEvent event(timerId);
        QApplication::sendEvent(menu.get(), &event);
    }
    QPoint centreOf(QWidget* widget) const
    {
        // Gives window coordinates, because the mouse helpers address the window and not the child
        // under the point.
        return widget->mapTo(menu.get(), widget->rect().center());
    }
    void mouse(QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held)
    {
        // The event goes straight to the window, bypassing Qt's choice of a child widget. This
        // exercises the window's own hit testing against the icon and drag rectangles. held is the
        // button state after the event, so a press includes its button and a release does not.
        QMouseEvent event(type, local, menu->mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(menu.get(), &event);
    }
    void moveTo(QPoint local) { mouse(QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton); }
    void clickAt(QPoint local)
    {
        // Both halves are needed to look like a user's click: a drag begins on the press and a
        // menu opens on the release.
        mouse(QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
    }
    bool popupShown(int index) const { return menu->menu(index)->view()->isVisible(); }
    void hidePopups()
    {
        // An open popup would keep grabbing input after its test, so tests that open one, or may
        // have, end by calling this.
        for (int i = 0; i < MenuWindow::kMenuCount; ++i)
            menu->menu(i)->hidePopup();
        testkit::processEvents();
    }

    // Declared first and therefore destroyed last, after everything that may still use files in
    // it.
    testkit::TempFolder folder;
    std::unique_ptr<frametest::CurrentFolder> current;
    std::unique_ptr<MenuWindow> menu;
};

} // namespace

TEST_F(MenuWindowTest, TheShadowIsDrawnOncePerSizeAndLooksAsThePlainDropShadow)
{
    MenuWindow& window = make();
    // the ground of both shipped skins: the bar is opaque over its shadow
    window.centralWidget()->setStyleSheet("QWidget#centralwidget { background-color: #1b222d; border: 1px solid #0b1a2a; }");
    window.show();
    // Painting begins once the window is exposed; counting shadows earlier could read zero.
    ASSERT_TRUE(testkit::processEventsUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    QApplication::processEvents();
    auto* shadow = qobject_cast<CachedDropShadow*>(window.centralWidget()->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    const int drawn = shadow->shadowsDrawn();
    EXPECT_EQ(drawn, 1);
    auto* version = window.findChild<QLabel*>("labelVersion");
    ASSERT_NE(version, nullptr);
    for (int round = 0; round < 5; ++round) {   // the figures of the bar change all day long
        // A new text repaints the bar, and with it the effect, without changing its size. The
        // shadow must come from the cache, so the count stays at its first value.
        version->setText(QStringLiteral("V3.%1").arg(round));
        QApplication::processEvents();
    }
    EXPECT_EQ(shadow->shadowsDrawn(), drawn);
    // A new size does invalidate the cache, but only once: with one shadow drawn so far, widening
    // by 40 pixels must make it two.
    window.resize(window.width() + 40, window.height());
    QApplication::processEvents();
    EXPECT_EQ(shadow->shadowsDrawn(), drawn + 1);

    // the picture of the bar against Qt's own drop shadow, which draws and blurs it all again
    const QImage cached = window.grab().toImage();
    EXPECT_EQ(shadow->shadowsDrawn(), drawn + 1);   // a picture of the same size draws none
    // The settings are copied from the cached effect before it is replaced, because
    // setGraphicsEffect() deletes the effect installed earlier; shadow must not be used after that
    // call.
    auto* plain = new QGraphicsDropShadowEffect;
    plain->setOffset(shadow->offset());
    plain->setColor(shadow->color());
    plain->setBlurRadius(shadow->blurRadius());
    window.centralWidget()->setGraphicsEffect(plain);
    // The comparison is exact to the pixel, so a cached shadow that is merely similar fails.
    EXPECT_EQ(cached, window.grab().toImage());
}

TEST_F(MenuWindowTest, FramelessTranslucentBarWithShadow)
{
    MenuWindow& window = make();
    EXPECT_EQ(MenuWindow::instance(), &window);
    EXPECT_EQ(window.objectName(), "menuWindow");
    EXPECT_EQ(window.windowTitle(), QStringLiteral("菜单栏"));
    EXPECT_EQ(window.minimumSize(), QSize(1220, 145));
    EXPECT_EQ(window.size(), QSize(1220, 145));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(window.contentsMargins(), QMargins(10, 10, 10, 10));
    // The cast asks for Qt's own class, so the effect may be that class or one derived from it.
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(window.centralWidget()->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->offset(), QPointF(2, 3));
    EXPECT_EQ(shadow->color(), QColor("#8D8D8D"));
    EXPECT_EQ(shadow->blurRadius(), 20);
    EXPECT_EQ(window.centralWidget()->objectName(), "centralwidget");
    // Without the combo animation a popup is in its final state as soon as it is shown.
    EXPECT_FALSE(QApplication::isEffectEnabled(Qt::UI_AnimateCombo));

    for (int i = 0; i < MenuWindow::kMenuCount; ++i) {
        SCOPED_TRACE(kIconNames[i]);
        QLabel* icon = window.findChild<QLabel*>(kIconNames[i]);
        // Lookup by object name and by index must reach the same label, as code and style sheets
        // may use either way.
        ASSERT_EQ(icon, window.iconLabel(i));
        EXPECT_EQ(icon->size(), QSize(76, 60));
        EXPECT_TRUE(icon->hasMouseTracking());
        EXPECT_TRUE(icon->styleSheet().startsWith("image: url(:/deskhost/Skin/MenuSource/"));
        EXPECT_EQ(window.findChild<QComboBox*>(kMenuNames[i]), window.menu(i));
        EXPECT_EQ(window.menuGroup(i), kGroups[i]);
    }
    EXPECT_EQ(window.iconLabel(0)->styleSheet(), "image: url(:/deskhost/Skin/MenuSource/Fast_transaction.png);");
    EXPECT_EQ(window.levelButton()->text(), QStringLiteral("切换level-2"));
    EXPECT_EQ(window.noticeButton()->size(), QSize(25, 25));
    // Qt returns 0 from startTimer() when no timer could be started, so a non-zero id means the
    // timer is running.
    EXPECT_NE(window.levelTimerId(), 0);
    EXPECT_NE(window.noticeTimerId(), 0);   // both timers run whatever the settings say
    EXPECT_FALSE(window.level2Enabled());
    EXPECT_FALSE(window.noticeEnabled());
    // -1 means no menu; 0 is already the first one.
    EXPECT_EQ(window.hoveredMenu(), -1);
    EXPECT_EQ(window.openMenu(), -1);
    EXPECT_NE(window.findChild<NavigationMainTab*>("AccountInfo"), nullptr);
    for (const char* name : {"labelIco", "labelIcoName", "labelVersion", "label", "labelLevelIco", "label2"})
        EXPECT_NE(window.findChild<QLabel*>(name), nullptr) << name;
    for (const char* name : {"pushButtonNotice", "pushButtonChangLevel2", "pushButtonChangeSkin", "pushButtonSetUp",
                             "pushButtonMinmum", "pushButtonClose"})
        EXPECT_NE(window.findChild<QPushButton*>(name), nullptr) << name;
}

TEST_F(MenuWindowTest, OnANarrowScreenTheMenuRowGivesWayAndEveryButtonIsOnTheScreen)
{
    struct Case
    {
        QRect area;      // the screen's available part
        int width;       // of the bar
        bool squeezed;   // the spacing between the menus gives way
    };
    const Case cases[] = {
        {{0, 0, 1920, 1040}, 1220, false},
        {{0, 0, 1220, 728}, 1220, false},
        {{0, 0, 1024, 728}, 1024, true},
        {{200, 30, 1024, 728}, 1024, true},
        {{0, 0, 800, 560}, 800, true},
    };
    // the test screen, narrower than the bar: the bar fits itself when it gets its menus
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // On a wider screen init() would have nothing to squeeze and the last case would prove
    // nothing.
    ASSERT_LT(screen.width(), 1220);
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // The null rectangle marks the case where fitInto() is not called by the test, so the fitting
    // done within init() is judged on its own.
    all.push_back({QRect(), screen.width(), true});
    for (const Case& c : all) {
        SCOPED_TRACE(c.area.width());
        const QRect area = c.area.isNull() ? screen : c.area;
        MenuWindow& window = make();
        // For the area 0,0 1024x728 this puts the left edge at 1023 - 300 = 723; a bar 1220 wide
        // would end far outside, so it must be moved as well as narrowed.
        window.move(area.right() - 300, area.top() + 40);   // where the user left it on a wider screen
        window.init();
        // init() has already squeezed the bar to the test screen. For the areas 1220 wide and
        // more, this call must therefore also undo that and restore the width of 1220 and the
        // spacing of 80.
        if (!c.area.isNull())
            window.fitInto(c.area);
        window.show();
        testkit::processEvents();
        EXPECT_EQ(window.width(), c.width);
        const int spacing = window.findChild<QHBoxLayout*>("horizontalLayout_2")->spacing();
        if (c.squeezed)
            EXPECT_LT(spacing, 80);
        else
            EXPECT_EQ(spacing, 80);
        EXPECT_TRUE(area.contains(window.frameGeometry())) << window.frameGeometry().x() << "," << window.frameGeometry().width();
        std::vector<QWidget*> reachable;
        // Hidden buttons have no place the user could click, so they are left out of the geometry
        // checks.
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->isVisible())
                reachable.push_back(button);
        for (int i = 0; i < MenuWindow::kMenuCount; ++i) {
            reachable.push_back(window.iconLabel(i));
            reachable.push_back(window.menu(i));
        }
        reachable.push_back(window.accountInfo());
        for (QWidget* w : reachable) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(testkit::shownWhole(w));
            // A widget may be capped below its own size hint, as the menus are in height, so the
            // smaller of hint and maximum width is the least it must get. Below that its content
            // would be cut.
            EXPECT_GE(w->width(), std::min(w->minimumSizeHint().width(), w->maximumWidth()));
            // Compared in global coordinates, because the areas are parts of the screen and one of
            // them starts at 200,30.
            EXPECT_TRUE(area.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())));
        }
        // Each case starts from a new window with the old one already gone, so no width or spacing
        // carries over.
        menu.reset();
    }
}

// A style sheet that names a missing image simply draws nothing, so the paths are loaded directly:
// a null pixmap means the resource is absent or cannot be decoded.
TEST_F(MenuWindowTest, MenuImagesAreCompiledIn)
{
    make();
    for (const char* image : {"jisu_normal@3x.png", "jisu_selected@3x.png", "zhanghu_selected@3x.png",
                              "Fast_transaction.png", "AccountMan_Normal.png", "labelIco.png",
                              "pushButtonNotice.png", "pushButtonNoticeShow.png", "pushButtonClose.png"})
        EXPECT_FALSE(QPixmap(QString(":/deskhost/Skin/MenuSource/") + image).isNull()) << image;
}

TEST_F(MenuWindowTest, VersionComesFromTheSettings)
{
    EXPECT_EQ(make().versionLabel()->text(), "V1.0");   // the test program's folder has no VerConfig.ini
    // The settings file must exist before make(), because the version is read while the window is
    // built. SysVer=3.16 becomes "V3.16".
    frametest::ProgramFile version("config/VerConfig.ini", "[SYSTEMVERSION]\r\nSysVer=3.16\r\n");
    EXPECT_EQ(make().versionLabel()->text(), "V3.16");
}

// An empty text, "0" and "false" in the spellings listed count as false and the rest as true. The
// text is neither trimmed nor read as a number, which is why " 0" and "00" are true.
TEST(MenuWindowSettings, TruthOfASetting)
{
    struct TruthCase { const char* text; bool value; };
    const TruthCase cases[] = {{"", false}, {"0", false}, {"false", false}, {"FALSE", false}, {"False", false},
                               {"1", true}, {"true", true}, {"yes", true}, {"00", true}, {" 0", true}};
    for (const TruthCase& c : cases)
        EXPECT_EQ(MenuWindow::SettingIsTrue(c.text), c.value) << c.text;
}

// The accounts 10111 to 10114 map to 3 to 6 in order; the values outside that range, among them
// -1, 0 and the neighbour 10115, fall back to 3.
TEST(MenuWindowSettings, NoticeTypeOfTheAccount)
{
    struct TypeCase { int account; int appType; };
    const TypeCase cases[] = {{10111, 3}, {10112, 4}, {10113, 5}, {10114, 6}, {-1, 3}, {10115, 3}, {0, 3}};
    for (const TypeCase& c : cases)
        EXPECT_EQ(MenuWindow::AppTypeOf(c.account), c.appType) << c.account;
}

TEST_F(MenuWindowTest, InitFillsTheMenusFromTheCatalogue)
{
    MenuWindow& window = make();
    window.init();
    AppPluginManager* catalogue = AppPluginManager::Instance();
    EXPECT_EQ(window.findChild<QLabel*>("label2")->maximumHeight(), 1);
    EXPECT_EQ(window.findChild<QLabel*>("label2")->styleSheet(), "QLabel{background-color:#beb6b2;}");
    for (int i = 0; i < MenuWindow::kMenuCount; ++i) {
        SCOPED_TRACE(kMenuNames[i]);
        QComboBox* combo = window.menu(i);
        // The catalogue decides both the titles and their order, and the combo must list them
        // unchanged, duplicates included.
        const QStringList titles = catalogue->titles(kGroups[i]);
        QStringList items;
        for (int j = 0; j < combo->count(); ++j)
            items << combo->itemText(j);
        EXPECT_EQ(items, titles);
        ASSERT_TRUE(combo->isEditable());
        EXPECT_TRUE(combo->lineEdit()->isReadOnly());
        EXPECT_EQ(combo->lineEdit()->alignment(), Qt::AlignLeft | Qt::AlignTop);
        // The combo itself is squeezed to one pixel and serves as the anchor of its popup; what
        // the user sees and clicks is the icon.
        EXPECT_EQ(combo->maximumHeight(), 1);
        EXPECT_NE(qobject_cast<QStyledItemDelegate*>(combo->itemDelegate()), nullptr);
        QString longest;
        for (const QString& title : titles) {
            // Longest means most characters, not most pixels, and the strict comparison keeps the
            // first of equally long titles. Changing either here or in the window makes the
            // expected widths differ.
            if (title.length() > longest.length())
                longest = title;
        }
        // The popup is as wide as that title plus 20 pixels; a menu without titles gets 0, not 20.
        const int width = titles.isEmpty() ? 0 : window.fontMetrics().horizontalAdvance(longest) + 20;
        EXPECT_EQ(combo->styleSheet(),
                  "QComboBox QAbstractItemView::item:hover {color:#333;background-color: #e9f2ff;}"
                  "QAbstractItemView{min-width:" + QString::number(width)
                      + "px;} QComboBox::down-arrow{ height:0px;width:0px;}");
        // init() replaces the style sheet image set by the constructor with a scaled pixmap. The
        // sheet must be empty afterwards, or both pictures would be drawn.
        EXPECT_FALSE(window.iconLabel(i)->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_TRUE(window.iconLabel(i)->hasScaledContents());
        EXPECT_TRUE(window.iconLabel(i)->styleSheet().isEmpty());
    }
    EXPECT_TRUE(catalogue->titles(10000).contains(QStringLiteral("测试模块")));
    EXPECT_EQ(window.menu(1)->count(), 0);                           // nothing registered for group 20000
    EXPECT_TRUE(window.menu(1)->styleSheet().contains("min-width:0px;"));
    EXPECT_EQ(window.menu(5)->count(), 0);                           // the settings window is left out
}

TEST_F(MenuWindowTest, PickingAnItemOpensTheFirstEntryOfItsTitle)
{
    MenuWindow& window = make();
    window.init();
    std::vector<AppPluginInfo*> clicked;
    QObject::connect(&window, &MenuWindow::ItemClicked, [&clicked](AppPluginInfo* info) { clicked.push_back(info); });
    QComboBox* alg = window.menu(3);
    ASSERT_GE(alg->count(), 2);
    // The signal is emitted directly, as if the user had picked the second row. The window looks
    // the entry up by title within the group, so rows 0 and 1 both lead to window 49001.
    emit alg->activated(1);   // the second of two entries of one title
    AppPluginInfo* first = AppPluginManager::Instance()->FindPlugin(40000, 49001);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], first);

    emit window.menu(0)->activated(window.menu(0)->findText(QStringLiteral("测试模块")));
    ASSERT_EQ(clicked.size(), 2u);
    EXPECT_EQ(clicked[1]->windowId, 19001);

    // The row gets a title that the catalogue does not know; the lookup finds nothing and no
    // signal may follow, so the count stays at two.
    window.menu(0)->setItemText(0, QStringLiteral("无此功能"));
    emit window.menu(0)->activated(0);
    EXPECT_EQ(clicked.size(), 2u);
}

TEST_F(MenuWindowTest, SettingsButtonOpensTheTradeSettingsWindow)
{
    MenuWindow& window = make();
    AppPluginInfo seen;
    int emitted = 0;
    QObject::connect(&window, &MenuWindow::ItemClicked, [&](AppPluginInfo* info) {
        // Copying the value is essential: keeping the pointer would leave it dangling when the
        // checks below run.
        seen = *info;   // the entry lives only during the emission
        ++emitted;
    });
    window.findChild<QPushButton*>("pushButtonSetUp")->click();
    ASSERT_EQ(emitted, 1);
    EXPECT_EQ(seen.groupId, 60000);
    EXPECT_EQ(seen.windowId, 50002);
    EXPECT_EQ(seen.title, QStringLiteral("交易设置"));
    EXPECT_FALSE(seen.qtWidget);
    EXPECT_FALSE(seen.embed);
}

TEST_F(MenuWindowTest, SkinButtonAlternatesStartingWithWhite)
{
    // Both skins must be on disk before make(), since the constructor already applies the white
    // one. The first click therefore leads to black, and the third to black again.
    frametest::ProgramFile white("config/Skin/whiteStyle.qss", "QWidget#centralwidget{background-color:#ffffff;}");
    frametest::ProgramFile black("config/Skin/blackStyle.qss", "QWidget#centralwidget{background-color:#1b222d;}");
    MenuWindow& window = make();
    const QString whiteSheet = "QWidget#centralwidget{background-color:#ffffff;}";
    const QString blackSheet = "QWidget#centralwidget{background-color:#1b222d;}";
    EXPECT_EQ(window.centralWidget()->styleSheet(), whiteSheet);
    QPushButton* skin = window.findChild<QPushButton*>("pushButtonChangeSkin");
    const QString expected[] = {blackSheet, whiteSheet, blackSheet};
    for (const QString& sheet : expected) {
        skin->click();
        EXPECT_EQ(window.centralWidget()->styleSheet(), sheet);
    }
}

namespace {

// Relative luminance as used for web contrast ratios: 0 for black and 1 for white. The channels
// are made linear before weighting, because stored colour values are not proportional to light.
double luminance(QColor c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The strongest contrast between the ground at a corner of rect and any pixel inside it.
double textContrast(const QImage& shot, const QRect& rect)
{
    // One pixel in from the corner avoids a border line. The rectangle must lie inside the picture
    // and its corner must show background, not text.
    const double ground = luminance(shot.pixelColor(rect.topLeft() + QPoint(1, 1)));
    double best = 1.0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const double l = luminance(shot.pixelColor(x, y));
            // The lighter of the two always goes on top, so the ratio is at least 1 for dark on
            // light and light on dark alike. Black on white gives 1.05 / 0.05 = 21; equal colours
            // give 1.
            best = std::max(best, (std::max(l, ground) + 0.05) / (std::min(l, ground) + 0.05));
        }
    return best;
}

} // namespace

TEST_F(MenuWindowTest, EveryShippedSkinKeepsTheTextsLegible)
{
    auto shipped = [](const char* name) {
        QFile file(QString(TERMINAL_RESOURCE_DIR) + "/config/Skin/" + name);
        // EXPECT is used because this lambda returns a value, and ASSERT can only leave a function
        // returning void.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    };
    frametest::ProgramFile white("config/Skin/whiteStyle.qss", shipped("whiteStyle.qss"));
    frametest::ProgramFile black("config/Skin/blackStyle.qss", shipped("blackStyle.qss"));
    MenuWindow& window = shown();
    window.resize(1200, window.height());
    // An empty account box has no text to judge and would be skipped, so it gets an entry.
    if (auto* accounts = window.findChild<QComboBox*>("comboBoxFundAccountText"))
        accounts->addItem(QStringLiteral("880001"));
    // The names only label the rounds. The window starts white and the click at the end of each
    // round switches to the next skin, so the order here must match the button's.
    for (const char* skin : {"white", "black"}) {
        SCOPED_TRACE(skin);
        testkit::processEvents();
        // Taken from the central widget, so widget positions are mapped to that same widget and
        // not to the window.
        const QImage shot = window.centralWidget()->grab().toImage();
        int checked = 0;
        for (QWidget* w : window.centralWidget()->findChildren<QWidget*>()) {
            QString text;
            // A menu picture carries its caption inside the pixmap and has no text. Its object
            // name is used instead, which keeps it from being skipped and names it in a failure.
            if (auto* label = qobject_cast<QLabel*>(w))
                text = !label->pixmap(Qt::ReturnByValue).isNull() && label->parentWidget()->objectName() == "mainMenu"
                           ? label->objectName()
                           : label->text();
            else if (auto* button = qobject_cast<QPushButton*>(w))
                text = button->text();
            else if (auto* box = qobject_cast<QComboBox*>(w))
                text = box->currentText();
            // Blank, hidden or tiny widgets have nothing legible to measure.
            if (text.trimmed().isEmpty() || !w->isVisibleTo(&window) || w->width() < 4 || w->height() < 4)
                continue;
            QRect rect(w->mapTo(window.centralWidget(), QPoint(0, 0)), w->size());
            // Limits the measurement to the lower part, so a bright icon cannot hide an illegible
            // caption. For a picture 60 pixels high, 60 * 2 / 5 = 24, so the rows from bottom - 24
            // to bottom are examined.
            if (auto* label = qobject_cast<QLabel*>(w); label && label->text().isEmpty())
                rect.setTop(rect.bottom() - rect.height() * 2 / 5);   // a menu picture's caption
            // the version line is a deliberately soft grey (2.9 on white); dark on dark is near 1
            EXPECT_GE(textContrast(shot, rect & shot.rect()), 2.5) << text.toStdString();
            ++checked;
        }
        // Guards against a pass in which the filters skipped nearly everything.
        EXPECT_GE(checked, 10);
        window.findChild<QPushButton*>("pushButtonChangeSkin")->click();
    }
}

TEST_F(MenuWindowTest, MissingSkinFileGivesAnEmptyStyleSheet)
{
    MenuWindow& window = make();
    EXPECT_TRUE(window.centralWidget()->styleSheet().isEmpty());
    // Both the skin loaded at start and the one switched to are absent here; neither may leave an
    // old or partial sheet behind.
    window.findChild<QPushButton*>("pushButtonChangeSkin")->click();
    EXPECT_TRUE(window.centralWidget()->styleSheet().isEmpty());
}

TEST_F(MenuWindowTest, ClosingAsksTheFrameToCloseOnlyWhenThereIsOne)
{
    MenuWindow& window = make();
    int closes = 0;
    QObject::connect(&window, &MenuWindow::CloseMainWindow, [&closes]() { ++closes; });
    window.show();
    // With no frame in existence, closing just hides the bar and emits nothing.
    window.findChild<QPushButton*>("pushButtonClose")->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closes, 0);

    FakeLinkStateSource links;
    // Creating the frame is what changes the outcome of the next close. links is declared before
    // it and so outlives it.
    deskhost frame(links);
    window.show();
    window.close();
    EXPECT_EQ(closes, 1);
}

TEST_F(MenuWindowTest, MinimiseButtonMinimises)
{
    MenuWindow& window = make();
    window.show();
    window.findChild<QPushButton*>("pushButtonMinmum")->click();
    testkit::processEvents();
    EXPECT_TRUE(window.isMinimized());
}

TEST_F(MenuWindowTest, Level2SwitchOnlySaysItIsNotServedWhileDisabled)
{
    FakeLevel2Calls calls;
    // Two answers wait in the queue; finding both still there at the end shows that a disabled
    // switch does not even poll.
    calls.answers = {0, 0};
    MenuWindow& window = make();
    {
        // The answerer must exist before the click, because the box is modal and the click returns
        // only after it has been dismissed.
        frametest::BoxAnswerer boxes;
        window.levelButton()->click();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("切换level-2"));
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("该功能暂未开通"));
    }
    EXPECT_EQ(window.level2().accountDialog(), nullptr);
    EXPECT_TRUE(calls.sentHeads.empty());
    tick(window.levelTimerId());
    EXPECT_EQ(window.levelButton()->text(), QStringLiteral("切换level-2"));
    EXPECT_EQ(window.levelState(), 0);
    EXPECT_EQ(calls.answers.size(), 2u);   // nothing was read
}

TEST_F(MenuWindowTest, Level2SwitchGoesThroughTheLoginAndBack)
{
    // The switch is read from the settings while the window is built, so this file has to come
    // before make().
    frametest::ProgramFile settings("config/UserConfig.ini", "[Market]\r\nEnableLevel2=1\r\n");
    FakeLevel2Calls calls;
    MenuWindow& window = make();
    ASSERT_TRUE(window.level2Enabled());

    tick(window.levelTimerId());   // nothing requested yet
    EXPECT_EQ(window.levelButton()->text(), QStringLiteral("切换level-2"));
    EXPECT_TRUE(calls.readPayloads.empty());

    window.levelButton()->click();   // no saved account: the member-account login
    Level2AccountDialog* login = window.level2().accountDialog();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(login->isVisible());
    login->phoneEdit()->setText("13700000003");
    login->loginButton()->click();
    // Logging in only sends the request. The state stays 0 until a timer tick reads the answer.
    ASSERT_EQ(calls.sentHeads.size(), 1u);
    EXPECT_EQ(window.levelState(), 0);

    // An answer of 0 means granted: the tick reports success and sets the state to 1. The button
    // names the level it would switch to, not the current one, so it now offers level-1.
    calls.answers = {0};
    {
        frametest::BoxAnswerer boxes;
        tick(window.levelTimerId());
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("切换Level2成功")});
    }
    EXPECT_EQ(window.levelState(), 1);
    EXPECT_EQ(window.levelButton()->text(), QStringLiteral("切换level-1"));

    {
        // The way back needs no answer from the service: the click alone resets state, caption and
        // request.
        frametest::BoxAnswerer boxes;
        window.levelButton()->click();
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("切换Level1成功")});
    }
    EXPECT_EQ(window.levelState(), 0);
    EXPECT_EQ(window.levelButton()->text(), QStringLiteral("切换level-2"));
    EXPECT_EQ(window.level2().IsLevel2Requested(), 0);
}

TEST_F(MenuWindowTest, Level2RefusedTwiceFallsBackToLevel1)
{
    frametest::ProgramFile settings("config/UserConfig.ini", "[Market]\r\nEnableLevel2=1\r\n");
    FakeLevel2Calls calls;
    MenuWindow& window = make();
    window.levelButton()->click();
    window.level2().accountDialog()->phoneEdit()->setText("13700000003");
    window.level2().accountDialog()->loginButton()->click();
    // One answerer spans both ticks, so the single text expected below also proves that the first
    // tick showed no box. With no answer queued, the first tick keeps the request at 1 and the
    // second gives up and clears it.
    frametest::BoxAnswerer boxes;
    tick(window.levelTimerId());
    EXPECT_EQ(window.level2().IsLevel2Requested(), 1);
    EXPECT_EQ(window.levelButton()->text(), QStringLiteral("切换level-2"));
    tick(window.levelTimerId());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("无Level2权限或权限被取消，切换到Level1")});
    EXPECT_EQ(window.level2().IsLevel2Requested(), 0);
    EXPECT_EQ(window.levelState(), 0);
}

TEST_F(MenuWindowTest, NoticeButtonOnlySaysItIsNotServedWhileDisabled)
{
    MenuWindow& window = make();
    // The sheet set at construction ends in a semicolon, while the one set by the notice refresh
    // does not. Comparing with it reveals a refresh that should not have run.
    const QString formStyle = window.noticeButton()->styleSheet();
    EXPECT_EQ(formStyle, "image: url(:/deskhost/Skin/MenuSource/pushButtonNotice.png);");
    frametest::BoxAnswerer boxes;
    window.noticeButton()->click();
    tick(window.noticeTimerId());
    testkit::processEvents();
    ASSERT_EQ(boxes.boxes.size(), 1u);   // no notice dialog, only the word that there is none
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("公告通知"));
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("该功能暂未开通"));
    EXPECT_EQ(window.noticeButton()->styleSheet(), formStyle);
}

TEST_F(MenuWindowTest, AnIconWhoseMenuIsEmptySaysItIsNotServed)
{
    MenuWindow& window = shown();
    window.menu(2)->clear();   // no module of this build serves the category
    // The window learns where its icons are on the first mouse move, so a click without one would
    // be ignored.
    moveTo(centreOf(window.iconLabel(2)));
    frametest::BoxAnswerer boxes;
    clickAt(centreOf(window.iconLabel(2)));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("T0交易"));
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("该功能暂未开通"));
    // An empty menu must not be recorded as open, nor may a blank popup appear.
    EXPECT_EQ(window.openMenu(), -1);
    EXPECT_FALSE(popupShown(2));
}

TEST_F(MenuWindowTest, NoticeButtonShowsTheNoticesAndRefreshesItsIcon)
{
    frametest::ProgramFile settings("config/UserConfig.ini", "[SYSTEM]\r\nEnableNotice=1\r\n");
    MenuWindow& window = make();
    ASSERT_TRUE(window.noticeEnabled());
    tick(window.noticeTimerId());
    EXPECT_EQ(window.noticeButton()->styleSheet(), "image: url(:/deskhost/Skin/MenuSource/pushButtonNotice.png)");

    // Clearing the sheet makes the second refresh observable; otherwise the value left by the tick
    // would satisfy the last check.
    window.noticeButton()->setStyleSheet(QString());
    QString title;
    // The click blocks inside the dialog's own event loop, so the dialog must be closed from
    // there. A zero timer queued beforehand fires once that loop runs.
    QTimer::singleShot(0, [&title]() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        dialog->accept();
    });
    window.noticeButton()->click();   // returns once the dialog has closed
    EXPECT_EQ(title, QStringLiteral("公告通知"));
    EXPECT_EQ(window.noticeButton()->styleSheet(), "image: url(:/deskhost/Skin/MenuSource/pushButtonNotice.png)");
}

TEST_F(MenuWindowTest, HoveringAnIconHighlightsIt)
{
    MenuWindow& window = shown();
    // The normal picture is kept to show later that leaving the icon for another one restores it
    // exactly.
    const QImage normal = window.iconLabel(1)->pixmap(Qt::ReturnByValue).toImage();
    moveTo(centreOf(window.iconLabel(1)));
    EXPECT_EQ(window.hoveredMenu(), 1);
    EXPECT_NE(window.iconLabel(1)->pixmap(Qt::ReturnByValue).toImage(), normal);
    EXPECT_EQ(window.iconLabel(1)->pixmap(Qt::ReturnByValue).toImage(),
              QPixmap(":/deskhost/Skin/MenuSource/taoli_selected@3x.png").toImage());

    moveTo(centreOf(window.iconLabel(4)));
    EXPECT_EQ(window.hoveredMenu(), 4);
    EXPECT_EQ(window.iconLabel(1)->pixmap(Qt::ReturnByValue).toImage(), normal);

    moveTo(QPoint(5, window.height() - 5));   // off every icon the highlight stays
    EXPECT_EQ(window.hoveredMenu(), 4);
}

TEST_F(MenuWindowTest, ReleasingOnAnIconOpensItsMenu)
{
    MenuWindow& window = shown();
    clickAt(centreOf(window.iconLabel(0)));   // before the first move the icons are not known
    EXPECT_EQ(window.openMenu(), -1);

    moveTo(centreOf(window.iconLabel(0)));
    clickAt(centreOf(window.iconLabel(0)));
    EXPECT_EQ(window.openMenu(), 0);
    EXPECT_TRUE(popupShown(0));

    // Hiding the popup directly and clicking the same icon again must show it once more, not
    // toggle the menu to closed.
    window.menu(0)->hidePopup();
    clickAt(centreOf(window.iconLabel(0)));   // again on the open menu: shown again, still open
    EXPECT_TRUE(popupShown(0));
    EXPECT_EQ(window.openMenu(), 0);

    // Opening another menu has to close the previous popup, so that two are not shown together.
    clickAt(centreOf(window.iconLabel(3)));
    EXPECT_EQ(window.openMenu(), 3);
    EXPECT_TRUE(popupShown(3));
    EXPECT_FALSE(popupShown(0));

    // Releasing the right button over another icon must change nothing.
    mouse(QEvent::MouseButtonRelease, centreOf(window.iconLabel(2)), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(window.openMenu(), 3);
    hidePopups();
}

TEST_F(MenuWindowTest, TopRowAndAccountBarDragTheWindow)
{
    MenuWindow& window = shown();
    const QPoint start = window.pos();
    const QPoint grip(300, 12);   // inside the top row's rectangle
    mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(window.isDragging());
    // The target is in global coordinates, because the window moves under the pointer during a
    // drag. The pointer goes 40 right and 25 down, and the window must follow by exactly that.
    const QPoint global = window.mapToGlobal(grip) + QPoint(40, 25);
    QMouseEvent move(QEvent::MouseMove, window.mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    EXPECT_EQ(window.pos(), start + QPoint(40, 25));
    // Mapped again after the move: the window has followed the pointer, so this is the grip point
    // once more.
    mouse(QEvent::MouseButtonRelease, window.mapFromGlobal(global), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(window.isDragging());
    hidePopups();

    // a press on the function menus starts no drag, nor does the right button
    mouse(QEvent::MouseButtonPress, centreOf(window.iconLabel(2)), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(window.isDragging());
    // The same point that started a drag with the left button must not start one with the right.
    mouse(QEvent::MouseButtonPress, grip, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(window.isDragging());
    hidePopups();
}

// A plain notice that a function is not served: one button, "确定", over the middle of the menu
// window (also when the frame, still hidden, tells it), and the clicked button shows no hover
// once the pointer went to the box and the box is gone.
TEST_F(MenuWindowTest, NoticesOfFunctionsNotServedSitOverTheBarWithOneButton)
{
    MenuWindow& window = shown();
    window.move(0, 200);   // the whole bar inside the tests' screen
    testkit::processEvents();
    MainWindowTab tabs;    // the frame's tab host, hidden before its first tab
    AppPluginInfo unserved;   // as the gear's settings window, which no module of this build serves
    unserved.groupId = 60000;
    unserved.windowId = 59997;
    unserved.title = QStringLiteral("交易设置");
    unserved.qtWidget = false;
    QPushButton* gear = window.findChild<QPushButton*>("pushButtonSetUp");
    // button is the one whose hover state is examined afterwards, and click is whatever brings up
    // the box. They differ for the gear, where the frame's tab host raises the notice.
    struct NoticeCase
    {
        const char* what;
        QPushButton* button;
        std::function<void()> click;
    };
    const NoticeCase cases[] = {
        {"notice bell", window.noticeButton(), [&window] { QTest::mouseClick(window.noticeButton(), Qt::LeftButton); }},
        {"level-2 switch", window.levelButton(), [&window] { QTest::mouseClick(window.levelButton(), Qt::LeftButton); }},
        {"gear, told by the hidden frame", gear, [&tabs, &unserved] { tabs.ActivatePluginWindow(&unserved, 0, false); }},
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.button, nullptr);
        QRect seen;
        // Starts as true so that the check fails unless a box was really inspected.
        bool cancelShown = true;
        QString okText;
        QTimer watcher;
        // Runs inside the modal box's event loop, since c.click() does not return before the box
        // is closed.
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* box = qobject_cast<TZQBiz_MessageBoxDlg*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // The box is answered once two polls in a row find the same geometry. The first poll
            // always stores and waits, because seen is still empty.
            if (box->frameGeometry() != seen) {
                seen = box->frameGeometry();   // the place it settles on counts
                return;
            }
            auto* ok = box->findChild<QPushButton*>("pushButtonOk");
            auto* cancel = box->findChild<QPushButton*>("pushButtonCancel");
            cancelShown = cancel && cancel->isVisible();
            okText = ok ? ok->text() : QString();
            // The pointer really moves to the box before the click, which is what could leave the
            // button behind it wrongly highlighted.
            QTest::mouseMove(ok);
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        watcher.start(30);
        // Puts the pointer on the button first, so there is a hover state to lose.
        QTest::mouseMove(c.button);
        c.click();
        watcher.stop();
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_FALSE(cancelShown);
        EXPECT_EQ(okText, QStringLiteral("确定"));
        // Manhattan length adds both distances: centres 5 and 7 pixels apart pass with 12, while 7
        // and 7 give 14 and fail.
        EXPECT_LE((seen.center() - window.frameGeometry().center()).manhattanLength(), 12)
            << seen.x() << "," << seen.y() << " over " << window.frameGeometry().x() << "," << window.frameGeometry().y();
        testkit::processEvents();
        EXPECT_FALSE(c.button->underMouse());
        EXPECT_FALSE(c.button->isDown());
    }
}
