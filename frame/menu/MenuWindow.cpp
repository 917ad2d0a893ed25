/*
 * Builds the terminal's frameless menu bar and turns clicks on it into signals for the frame. The
 * constructor creates the widgets, applies the first skin and starts two timers; init() then loads
 * the function catalogue, puts pixmaps on the icons and fills the combo boxes. The icons are plain
 * labels, so the window's own mouse handlers compare the pointer with cached icon positions and
 * open the combo box below, and a pick there leaves through PickFunction as ItemClicked. The
 * timers poll the Level2 state and the unread notices, each acting only when its setting is on.
 */
#include "frame/menu/MenuWindow.h"

#include "frame/menu/CachedDropShadow.h"
#include "frame/menu/FunctionNotice.h"

#include "bulletin/CNoticeManager.h"
#include "frame/startup/AppConfig.h"
#include "frame/startup/AppPluginManager.h"
#include "frame/window/NavigationMainTab.h"
#include "frame/window/deskhost.h"
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyledItemDelegate>
#include <QTimerEvent>
#include <QVBoxLayout>

// the menu images are compiled into the frame's static core
static void initMenuResources()
{
    // The macro declares an external function, so it has to stand outside the anonymous namespace;
    // the call also keeps the linker from dropping the resources of a static library.
    Q_INIT_RESOURCE(deskhost);
}

namespace {

// The window constructed last; the pointer does not own it.
MenuWindow* menuInstance = nullptr;

const char* kImageFolder = ":/deskhost/Skin/MenuSource/";
const char* kNoticeReadStyle = "image: url(:/deskhost/Skin/MenuSource/pushButtonNotice.png)";
const char* kNoticeUnreadStyle = "image: url(:/deskhost/Skin/MenuSource/pushButtonNoticeShow.png)";
// The button names the mode a click leads to, not the present one: this text shows while
// m_levelState is 0.
const char* kLevel2Text = "切换level-2";
const char* kLevel1Text = "切换level-1";

// The fixed data of one menu. group is the key to the function catalogue; formImage shows through
// a style sheet until init() replaces it with the normalImage pixmap.
struct MenuForm
{
    const char* iconName;
    const char* menuName;
    int group;
    const char* normalImage;
    const char* selectedImage;
    const char* formImage;
    const char* title;   // what the icon's image reads
};

// A row's position is the menu's index everywhere: in m_menus, in the cached icon positions and in
// the numbers the activated slots pass. on_algMenu_activated passes 3, for instance, and so
// reaches group 40000. Moving a row means changing those slots too.
const MenuForm menuForms[MenuWindow::kMenuCount] = {
    {"arbName", "arbMenu", 10000, "jisu_normal@3x.png", "jisu_selected@3x.png", "Fast_transaction.png", "极速交易"},
    {"t0Name", "t0Menu", 20000, "taoli_normal@3x.png", "taoli_selected@3x.png", "ArbTrade_Normal.png", "套利交易"},
    {"pofName", "pofMenu", 30000, "T_normal@3x.png", "T_selected@3x.png", "T0Trade_Normal.png", "T0交易"},
    {"algName", "algMenu", 40000, "zuhe_normal@3x.png", "zuhe_selected@3x.png", "PortfolioTrade_Normal.png", "组合交易"},
    {"gridName", "gridMenu", 50000, "suanfa_normal@3x.png", "suanfa_selected@3x.png", "AlgoTrade_Normal.png", "算法交易"},
    {"accName", "accMenu", 60000, "zhanghu_normal@3x.png", "zhanghu_selected@3x.png", "AccountMan_Normal.png", "账户管理"},
};

QString imageStyle(const char* image)
{
    return QString("image: url(%1%2);").arg(kImageFolder, image);
}

QString readSetting(const char* file, const char* section, const char* key, const char* defaultValue)
{
    // Only value is handed on; path is needed just to make the call.
    QString path;
    QString value;
    ReadConfigValue(path, file, section, key, defaultValue, value);
    return value;
}

QPushButton* imageButton(QWidget* parent, const char* name, const char* image, bool fixed)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    if (fixed)
        button->setFixedSize(25, 25);
    else
        button->setMinimumSize(25, 25);
    button->setStyleSheet(imageStyle(image));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* textLabel(QWidget* parent, const char* name, const QString& text, const char* style)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(style);
    return label;
}

// Without tracking, Qt reports moves only while a button is held. The children need it as well,
// because a move over an icon goes to that label first and reaches the window only when the label
// ignores it.
void setMouseTrackingEverywhere(QWidget* root)
{
    root->setMouseTracking(true);
    for (QWidget* child : root->findChildren<QWidget*>())
        child->setMouseTracking(true);
}

} // namespace

// SetupForm() comes before everything that touches centralWidget(), m_menus or m_labelVersion, and
// the image resources are registered before it.
MenuWindow::MenuWindow(QWidget* parent) : QMainWindow(parent)
{
    initMenuResources();
    SetupForm();
    menuInstance = this;

    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    // Leaves the 10-pixel rim set by the contents margins see-through, so that only the shadow is
    // painted there.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new CachedDropShadow(this);
    shadow->setOffset(2, 3);
    shadow->setColor(QColor("#8D8D8D"));
    shadow->setBlurRadius(20);
    centralWidget()->setGraphicsEffect(shadow);
    setContentsMargins(10, 10, 10, 10);

    // The flag tells which skin the next call applies. False makes this call load the white one
    // and flip the flag, so the user's first click brings the black one. No icon has a pixmap yet,
    // so the call leaves the icons alone.
    m_skinBlack = false;
    on_pushButtonChangeSkin_clicked();
    m_labelVersion->setText("V" + readSetting("VerConfig", "SYSTEMVERSION", "SysVer", "1.0"));

    m_dragging = false;
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    m_levelState = 0;
    m_levelTimerId = startTimer(kLevelTimerMs, Qt::CoarseTimer);
    // Read once here, so a change in the file is not noticed while the window lives. The timer
    // runs in either case and timerEvent() checks the flag.
    m_enableLevel2 = SettingIsTrue(readSetting("UserConfig", "Market", "EnableLevel2", "0"));
    m_noticeTimerId = startTimer(kNoticeTimerMs, Qt::CoarseTimer);
    m_enableNotice = SettingIsTrue(readSetting("UserConfig", "SYSTEM", "EnableNotice", "0"));
    // An empty list means not measured yet; the first mouse move fills it.
    m_iconPositions.clear();
    m_hoveredMenu = -1;
    m_openMenu = -1;
}

MenuWindow::~MenuWindow()
{
    // A window constructed later may have taken the pointer over, and it must stay registered when
    // this one goes.
    if (menuInstance == this)
        menuInstance = nullptr;
}

MenuWindow* MenuWindow::instance()
{
    return menuInstance;
}

void MenuWindow::ClearInstance()
{
    menuInstance = nullptr;
}

bool MenuWindow::SettingIsTrue(const QString& value)
{
    // Anything but an empty string, "0" or "false" in any case counts as true: "FALSE" is false,
    // while "no" and "00" are true.
    return !(value.isEmpty() || value == "0" || value.compare("false", Qt::CaseInsensitive) == 0);
}

int MenuWindow::AppTypeOf(int accountType)
{
    switch (accountType) {
    case 10112: return APPTYPE_CREDIT;
    case 10113: return APPTYPE_FUTURES;
    case 10114: return APPTYPE_OPTION;
    default: return APPTYPE_NORMAL;   // 10111, and no account chosen yet
    }
}

QPixmap MenuWindow::MenuImage(const char* name)
{
    // A name missing from the resources gives a null pixmap, which NormalImage() passes on
    // unchanged.
    return QPixmap(QString(kImageFolder) + name);
}

QPixmap MenuWindow::NormalImage(const MenuPair& pair) const
{
    QPixmap picture = MenuImage(pair.normalImage);
    if (!m_darkGround || picture.isNull())
        return picture;
    // the pictures' dark circle and caption stand on a transparent ground: on the dark skin
    // their lightness is turned over, so that the caption reads light on dark
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            // Hue, saturation and alpha stay and only the lightness is mirrored: #333333 has
            // lightness 0.2 and becomes 0.8, #CCCCCC. A grey has the hue -1, which fromHslF
            // accepts.
            const QColor colour = QColor::fromRgba(line[x]).toHsl();
            line[x] = QColor::fromHslF(colour.hslHueF(), colour.hslSaturationF(), 1.0 - colour.lightnessF(),
                                       colour.alphaF())
                          .rgba();
        }
    }
    return QPixmap::fromImage(image);
}

void MenuWindow::SetupForm()
{
    setObjectName("menuWindow");
    setWindowTitle(QCoreApplication::translate("menuWindow", "菜单栏"));
    resize(1220, 145);
    setMinimumSize(1220, 145);

    auto* central = new QWidget(this);
    central->setObjectName("centralwidget");
    central->setAttribute(Qt::WA_StyledBackground);
    auto* horizontalLayout4 = new QHBoxLayout(central);
    horizontalLayout4->setObjectName("horizontalLayout_4");
    horizontalLayout4->setSpacing(0);
    horizontalLayout4->setContentsMargins(0, 1, 0, 0);
    auto* verticalLayout10 = new QVBoxLayout;
    verticalLayout10->setObjectName("verticalLayout_10");
    horizontalLayout4->addLayout(verticalLayout10);

    auto* verticalLayout9 = new QVBoxLayout;
    verticalLayout9->setObjectName("verticalLayout_9");
    // Creates m_topRow, which the next line adds.
    SetupTopRow(central);
    verticalLayout9->addLayout(m_topRow);
    m_label2 = new QLabel(central);
    m_label2->setObjectName("label2");
    verticalLayout9->addWidget(m_label2);
    verticalLayout10->addLayout(verticalLayout9);

    auto* verticalLayout8 = new QVBoxLayout;
    verticalLayout8->setObjectName("verticalLayout_8");
    auto* line = new QFrame(central);
    line->setObjectName("line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(3);
    line->setStyleSheet("color: rgb(0, 0, 0);");
    verticalLayout8->addWidget(line);
    auto* verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName("verticalLayout");
    m_accountInfo = new NavigationMainTab(central);
    m_accountInfo->setObjectName("AccountInfo");
    m_accountInfo->setMinimumHeight(20);
    verticalLayout->addWidget(m_accountInfo);
    auto* verticalLayout2 = new QVBoxLayout;
    verticalLayout2->setObjectName("verticalLayout_2");
    verticalLayout2->addWidget(SetupMainMenu(central));
    verticalLayout->addLayout(verticalLayout2, 1);
    verticalLayout8->addLayout(verticalLayout);
    auto* horizontalLayout3 = new QHBoxLayout;
    horizontalLayout3->setObjectName("horizontalLayout_3");
    verticalLayout8->addLayout(horizontalLayout3);
    verticalLayout10->addLayout(verticalLayout8);

    setCentralWidget(central);
    // This call and the next reach only the children that exist by now, so they stay at the end; a
    // widget added later would get neither mouse tracking nor its slot.
    setMouseTrackingEverywhere(this);
    QMetaObject::connectSlotsByName(this);
}

// Narrows the bar to the area and moves it inside. With six menus in an area 1024 wide, spare is
// 1024 - 20 - 456 = 548, spacing (548 - 173) / 5 = 75, and the 173 left over gives margins of 84
// and 89. At 600, spare is 124, spacing falls to 0 and each margin gets 62.
void MenuWindow::fitInto(const QRect& area)
{
    // the form's bar, menu row and menu icons
    constexpr int kFullWidth = 1220, kHeight = 145;
    constexpr int kMenuLeftMargin = 84, kMenuRightMargin = 89, kMenuSpacing = 80, kMenuIconWidth = 76;
    const int width = std::max(0, std::min(kFullWidth, area.width()));
    auto* menuFrame = findChild<QHBoxLayout*>("horizontalLayout");
    auto* menuRow = findChild<QHBoxLayout*>("horizontalLayout_2");
    if (menuFrame && menuRow) {
        // the spacing between the menus goes first, then the margins beside them
        menuRow->setSpacing(0);
        // With the spacing at 0, minimumSize() measures the columns alone. It counts when a combo
        // box makes its column wider than the 76 of the icon.
        const int spare = width - contentsMargins().left() - contentsMargins().right()
                          - std::max(kMenuCount * kMenuIconWidth, menuRow->minimumSize().width());
        const int margins = kMenuLeftMargin + kMenuRightMargin;
        const int spacing = std::max(0, std::min(kMenuSpacing, (spare - margins) / (kMenuCount - 1)));
        menuRow->setSpacing(spacing);
        const int beside = std::max(0, spare - spacing * (kMenuCount - 1));
        const int left = std::min(kMenuLeftMargin, beside / 2);
        menuFrame->setContentsMargins(left, 0, std::min(kMenuRightMargin, beside - left), 0);
    }
    // The minimum has to drop first, since the form's own 1220 would stop resize() from going
    // below it.
    setMinimumSize(width, kHeight);
    resize(width, height());
    // Right and bottom are corrected before left and top, so when the window is larger than the
    // area its top-left corner is the part that stays visible.
    QRect placed = frameGeometry();
    if (placed.right() > area.right())
        placed.moveRight(area.right());
    if (placed.left() < area.left())
        placed.moveLeft(area.left());
    if (placed.bottom() > area.bottom())
        placed.moveBottom(area.bottom());
    if (placed.top() < area.top())
        placed.moveTop(area.top());
    if (placed.topLeft() != frameGeometry().topLeft())
        move(placed.topLeft());
}

void MenuWindow::SetupTopRow(QWidget* central)
{
    m_topRow = new QHBoxLayout;
    m_topRow->setObjectName("horizontalLayout_5");
    m_topRow->setSpacing(0);
    m_topRow->setContentsMargins(9, 0, 13, 0);

    auto* icon = new QLabel(central);
    icon->setObjectName("labelIco");
    icon->setMinimumWidth(24);
    icon->setStyleSheet(imageStyle("labelIco.png"));
    // the texts take their colours from the skin, which the central widget carries
    auto* name = textLabel(central, "labelIcoName", QStringLiteral("Sorvane"),
                           "width: 50px; font-family: \"微软雅黑\"; font-size: 14px; font-weight: 500;"
                           " line-height: 20px; margin-left: 6px;");
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    const char* greyText = "font-family: \"微软雅黑\"; font-size: 12px; font-weight: 400;"
                           " line-height: 17px; margin-left: 8px;";
    m_labelVersion = textLabel(central, "labelVersion", QStringLiteral("V3.16"), greyText);
    auto* ipv6 = textLabel(central, "label", QStringLiteral("已支持IPV6"), greyText);

    m_pushButtonNotice = imageButton(central, "pushButtonNotice", "pushButtonNotice.png", true);
    m_pushButtonNotice->setToolTip(QStringLiteral("公告通知"));
    auto* levelIcon = new QLabel(central);
    levelIcon->setObjectName("labelLevelIco");
    levelIcon->setMinimumSize(18, 18);
    levelIcon->setStyleSheet(imageStyle("labelLevelIco.png"));
    // Starts with the Level2 text, in step with the m_levelState of 0 the constructor sets.
    m_pushButtonChangLevel2 = new QPushButton(QString::fromUtf8(kLevel2Text), central);
    m_pushButtonChangLevel2->setObjectName("pushButtonChangLevel2");
    m_pushButtonChangLevel2->setMinimumSize(18, 18);
    m_pushButtonChangLevel2->setStyleSheet("width: 74px; font-family: \"微软雅黑\"; font-size: 14px;"
                                           " font-weight: 400; line-height: 20px;");
    m_pushButtonChangLevel2->setCursor(Qt::PointingHandCursor);
    auto* skin = imageButton(central, "pushButtonChangeSkin", "pushButtonChangeSkin.png", true);
    skin->setToolTip(QStringLiteral("换肤"));
    auto* setUp = imageButton(central, "pushButtonSetUp", "pushButtonSetUp.png", false);
    setUp->setToolTip(QStringLiteral("交易设置"));
    auto* minimise = imageButton(central, "pushButtonMinmum", "pushButtonMinmum.png", false);
    minimise->setToolTip(QStringLiteral("最小化"));
    auto* close = imageButton(central, "pushButtonClose", "pushButtonClose.png", false);
    close->setToolTip(QStringLiteral("关闭"));

    m_topRow->addWidget(icon);
    m_topRow->addWidget(name);
    m_topRow->addWidget(m_labelVersion);
    m_topRow->addWidget(ipv6);
    // The expanding spacer takes the free width and pushes the buttons after it to the right edge.
    m_topRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The casts give the braced list one element type; the mix of QPushButton and QLabel pointers
    // would not compile without them.
    for (QWidget* widget : {static_cast<QWidget*>(m_pushButtonNotice), static_cast<QWidget*>(levelIcon),
                            static_cast<QWidget*>(m_pushButtonChangLevel2), static_cast<QWidget*>(skin),
                            static_cast<QWidget*>(setUp), static_cast<QWidget*>(minimise),
                            static_cast<QWidget*>(close)})
        m_topRow->addWidget(widget);
}

QWidget* MenuWindow::SetupMainMenu(QWidget* central)
{
    auto* mainMenu = new QWidget(central);
    mainMenu->setObjectName("mainMenu");
    mainMenu->setStyleSheet("font-family: \"微软雅黑\"; font-size: 13px; font-weight: 400;"
                            " line-height: 16px;");
    auto* horizontalLayout = new QHBoxLayout(mainMenu);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(0);
    // These margins and the spacing of 80 below are repeated as constants in fitInto(), as is the
    // icon width of 76; change them together.
    horizontalLayout->setContentsMargins(84, 0, 89, 0);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* horizontalLayout2 = new QHBoxLayout;
    horizontalLayout2->setObjectName("horizontalLayout_2");
    horizontalLayout2->setSpacing(80);
    const char* columnNames[kMenuCount] = {"verticalLayout_3", "verticalLayout_4", "verticalLayout_5",
                                           "verticalLayout_6", "verticalLayout_7", "verticalLayout_11"};
    for (int i = 0; i < kMenuCount; ++i) {
        const MenuForm& form = menuForms[i];
        auto* column = new QVBoxLayout;
        column->setObjectName(columnNames[i]);
        column->setSpacing(0);
        auto* icon = new QLabel(mainMenu);
        icon->setObjectName(form.iconName);
        icon->setFixedSize(76, 60);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(imageStyle(form.formImage));
        icon->setCursor(Qt::PointingHandCursor);
        auto* menu = new QComboBox(mainMenu);
        menu->setObjectName(form.menuName);
        menu->setFrame(false);
        column->addWidget(icon);
        column->addWidget(menu);
        horizontalLayout2->addLayout(column);
        // Stored under the row's own index, so m_menus[i] and menuForms[i] describe the same menu.
        m_menus[i] = MenuPair{icon, menu, form.group, form.normalImage, form.selectedImage};
    }
    horizontalLayout->addLayout(horizontalLayout2);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return mainMenu;
}

// Needs the widgets from the constructor. Load() precedes the questions to the catalogue, and
// fitInto() comes last because the filled menus can change the row's minimum width.
void MenuWindow::init()
{
    m_accountInfo->start();
    AppPluginManager* catalogue = AppPluginManager::Instance();
    catalogue->Load();
    m_label2->setMaximumHeight(1);
    m_label2->setStyleSheet("QLabel{background-color:#beb6b2;}");
    for (MenuPair& pair : m_menus) {
        // the pixmap takes the place of the form's image
        pair.icon->setStyleSheet(QString());
        // From here on the icon has a pixmap, which is how the skin slot knows that it may redraw
        // it.
        pair.icon->setPixmap(NormalImage(pair));
        pair.icon->setScaledContents(true);
    }
    for (MenuPair& pair : m_menus) {
        // A group without its flag keeps an empty combo box, and OpenMenuAt() answers a click on
        // it with a notice.
        if (catalogue->menuFlag(pair.group))
            FillMenu(pair.menu, catalogue->titles(pair.group));
    }
    // with the menus' titles in place
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        fitInto(screen->availableGeometry());
}

void MenuWindow::FillMenu(QComboBox* menu, const QStringList& titles)
{
    menu->clear();
    menu->addItems(titles);
    // lineEdit() returns null until the combo box is editable, so this precedes the next two
    // lines; read-only then keeps the user from typing.
    menu->setEditable(true);
    menu->lineEdit()->setReadOnly(true);
    menu->lineEdit()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // only the pop-up list is ever seen
    menu->setMaximumHeight(1);
    // The combo box's default delegate does not follow the ::item rules of a style sheet; this one
    // does, so the hover colours below take effect.
    menu->setItemDelegate(new QStyledItemDelegate(menu));

    // Picks the title with the most characters, the first one on a tie, and measures only that.
    // The pop-up list becomes at least its width plus 20 pixels; an empty list gives 0.
    QString longest;
    for (const QString& title : titles) {
        if (title.length() > longest.length())
            longest = title;
    }
    const int width = titles.isEmpty() ? 0 : fontMetrics().horizontalAdvance(longest) + 20;
    menu->setStyleSheet("QComboBox QAbstractItemView::item:hover {color:#333;background-color: #e9f2ff;}"
                        "QAbstractItemView{min-width:" + QString::number(width)
                        + "px;} QComboBox::down-arrow{ height:0px;width:0px;}");
}

// Looks the function up by its title, so the combo box and the catalogue's plugin list need not
// share an order. The first plugin of the group with that title wins; without a match nothing is
// emitted.
void MenuWindow::PickFunction(int menuIndex, int itemIndex)
{
    const MenuPair& pair = m_menus[menuIndex];
    const QString text = pair.menu->itemText(itemIndex);
    for (AppPluginInfo* info : AppPluginManager::Instance()->plugins(pair.group)) {
        if (info->title == text) {
            emit ItemClicked(info);
            return;
        }
    }
}

// These slots are connected by name. activated also fires when the current item is picked again,
// so the same function can be opened twice in a row.
void MenuWindow::on_arbMenu_activated(int index) { PickFunction(0, index); }
void MenuWindow::on_t0Menu_activated(int index) { PickFunction(1, index); }
void MenuWindow::on_pofMenu_activated(int index) { PickFunction(2, index); }
void MenuWindow::on_algMenu_activated(int index) { PickFunction(3, index); }
void MenuWindow::on_gridMenu_activated(int index) { PickFunction(4, index); }
void MenuWindow::on_accMenu_activated(int index) { PickFunction(5, index); }

void MenuWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // the two rectangles are taken in their parent's coordinates, as the bar always did
    if (m_topRow->geometry().contains(event->pos()) || m_accountInfo->geometry().contains(event->pos())) {
        // The grip point relative to the window: pressed at (340, 80) with the window at (100, 50)
        // gives (240, 30), and a move to (400, 100) then puts the window at (160, 70).
        m_dragOffset = event->globalPos() - pos();
        m_dragging = true;
    }
}

void MenuWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        move(event->globalPos() - m_dragOffset);
    // Measured at the first move rather than in the constructor, when the layouts have not placed
    // the icons yet. It must precede HighlightIconAt(), which indexes the list without checking
    // its size.
    if (m_iconPositions.isEmpty())
        ComputeIconPositions();
    HighlightIconAt(event->pos());
}

void MenuWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // A release of either button ends the drag, but only the left one opens a menu.
    m_dragging = false;
    if (event->button() == Qt::LeftButton)
        OpenMenuAt(event->pos());
}

// Adds up the offsets of the icon's parents below this window, giving the corner in the
// coordinates of the window's mouse events. An icon at (94, 0) in a parent at (0, 60) inside a
// central widget at (10, 10) lands at (104, 70).
void MenuWindow::ComputeIconPositions()
{
    m_iconPositions.clear();
    for (const MenuPair& pair : m_menus) {
        QPoint corner = pair.icon->pos();
        for (QWidget* parent = pair.icon->parentWidget(); parent && parent != this; parent = parent->parentWidget())
            corner += parent->pos();
        m_iconPositions.append(corner);
    }
}

void MenuWindow::HighlightIconAt(QPoint pos)
{
    for (int i = 0; i < kMenuCount; ++i) {
        // The icon already highlighted is skipped, so moving about on it does not reload its
        // picture.
        if (i == m_hoveredMenu || !QRect(m_iconPositions[i], m_menus[i].icon->size()).contains(pos))
            continue;
        // The previous icon goes back to normal only when another is entered; on the ground
        // between them the last one stays highlighted.
        if (m_hoveredMenu >= 0)
            m_menus[m_hoveredMenu].icon->setPixmap(NormalImage(m_menus[m_hoveredMenu]));
        m_menus[i].icon->setPixmap(MenuImage(m_menus[i].selectedImage));
        m_menus[i].icon->setScaledContents(true);
        m_hoveredMenu = i;
        return;
    }
}

void MenuWindow::OpenMenuAt(QPoint pos)
{
    // A release can arrive before any move has measured the icons; there is nothing to compare
    // with then.
    if (m_iconPositions.size() != kMenuCount)
        return;
    int opened = -1;
    for (int i = 0; i < kMenuCount; ++i) {
        if (!QRect(m_iconPositions[i], m_menus[i].icon->size()).contains(pos))
            continue;
        if (m_menus[i].menu->count() == 0) {
            // a category whose functions no module of this build serves
            FunctionNotice::NotServed(this, QString::fromUtf8(menuForms[i].title), m_menus[i].icon);
            return;
        }
        m_menus[i].menu->showPopup();
        // For the menu opened last time the pop-up is shown again but opened stays -1, so the
        // function returns below without hiding it.
        if (i != m_openMenu) {
            opened = i;
            break;
        }
    }
    if (opened < 0)
        return;
    // m_openMenu is not reset when a list closes by itself, so this may name a closed one;
    // hidePopup() does nothing then.
    if (m_openMenu >= 0)
        m_menus[m_openMenu].menu->hidePopup();
    m_openMenu = opened;
}

void MenuWindow::on_pushButtonChangeSkin_clicked()
{
    const QString file = GetAppFilePath(m_skinBlack ? "config/Skin/blackStyle.qss" : "config/Skin/whiteStyle.qss");
    // Set before the loop, because NormalImage() reads it to decide whether to turn the lightness
    // over.
    m_darkGround = m_skinBlack;
    m_skinBlack = !m_skinBlack;
    for (int i = 0; i < kMenuCount; ++i) {
        // The highlighted icon keeps its selected picture, which is the same on both skins; it
        // gets the new normal one when the pointer enters another icon. Before init() the pixmaps
        // are null and the loop changes nothing.
        if (i != m_hoveredMenu && !m_menus[i].icon->pixmap(Qt::ReturnByValue).isNull())
            m_menus[i].icon->setPixmap(NormalImage(m_menus[i]));
    }
    QString sheet;
    QFile skin(file);
    if (skin.open(QIODevice::ReadOnly | QIODevice::Text))
        sheet = QString::fromUtf8(skin.readAll());
    // If the file cannot be opened the sheet is empty, and setting it removes the previous skin.
    centralWidget()->setStyleSheet(sheet);
}

void MenuWindow::on_pushButtonChangLevel2_clicked()
{
    if (!m_enableLevel2) {
        FunctionNotice::NotServed(this, m_pushButtonChangLevel2->text(), m_pushButtonChangLevel2);
        return;
    }
    // SwitchMarketMode() takes the mode being left: 0 starts the way to Level2, 1 goes back to
    // Level1. The result is ignored here, as UpdateLevelButton() changes the text once the
    // entitlement is there.
    if (m_levelState == 0) {
        // the switch to Level2 goes on by the login or the entitlement answer
        m_level2.SwitchMarketMode(0);
        return;
    }
    // Only 0 confirms the return to Level1; on another result state and text stay as they were.
    if (m_level2.SwitchMarketMode(1) != 0)
        return;
    m_levelState = 0;
    m_pushButtonChangLevel2->setText(QString::fromUtf8(kLevel2Text));
    m_pushButtonChangLevel2->repaint();
    m_pushButtonChangLevel2->show();
}

// Called by the level timer. State 1 takes both a request and the entitlement, and
// CheckLevel2Right() is asked only after a request; losing either puts the button back to the
// Level2 text.
void MenuWindow::UpdateLevelButton()
{
    if (!m_level2.IsLevel2Requested()) {
        m_levelState = 0;
        m_pushButtonChangLevel2->setText(QString::fromUtf8(kLevel2Text));
    } else if (m_level2.CheckLevel2Right()) {
        m_levelState = 1;
        m_pushButtonChangLevel2->setText(QString::fromUtf8(kLevel1Text));
    } else {
        m_levelState = 0;
        m_pushButtonChangLevel2->setText(QString::fromUtf8(kLevel2Text));
    }
    m_pushButtonChangLevel2->repaint();
    m_pushButtonChangLevel2->show();
}

void MenuWindow::RefreshNoticeIcon()
{
    // The manager is fetched anew each time, so the icon follows the account type chosen at the
    // moment.
    CNoticeManager* manager = CNoticeManager::GetInstance(APPTYPE(AppTypeOf(m_accountInfo->accountType())));
    m_pushButtonNotice->setStyleSheet(manager->GetAllRead() ? kNoticeReadStyle : kNoticeUnreadStyle);
    m_pushButtonNotice->repaint();
}

void MenuWindow::on_pushButtonNotice_clicked()
{
    if (!m_enableNotice) {
        FunctionNotice::NotServed(this, m_pushButtonNotice->toolTip(), m_pushButtonNotice);
        return;
    }
    CNoticeManager::GetInstance(APPTYPE(AppTypeOf(m_accountInfo->accountType())))->ShowNoticeDlg();
    // Brings the icon up to date at once instead of at the next timer tick.
    RefreshNoticeIcon();
}

void MenuWindow::on_pushButtonSetUp_clicked()
{
    // a window-handle module shown outside the tabs; the frame handles it during the emission
    AppPluginInfo settings;
    settings.groupId = AppPluginManager::kSettingsGroup;
    settings.windowId = AppPluginManager::kSettingsWindow;
    settings.title = QStringLiteral("交易设置");
    settings.qtWidget = false;
    settings.embed = false;
    // settings lives on the stack, so a receiver must be connected directly and must not keep the
    // pointer; a queued slot would find it gone.
    emit ItemClicked(&settings);
}

void MenuWindow::on_pushButtonMinmum_clicked()
{
    showMinimized();
}

void MenuWindow::on_pushButtonClose_clicked()
{
    // Goes through closeEvent(), so the button and the system's own close command take the same
    // path.
    close();
}

// Both timers run whatever the settings say and are dropped here when switched off. Other timer
// ids belong to the base class.
void MenuWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_levelTimerId) {
        if (m_enableLevel2)
            UpdateLevelButton();
        return;
    }
    if (event->timerId() == m_noticeTimerId) {
        if (m_enableNotice)
            RefreshNoticeIcon();
        return;
    }
    QMainWindow::timerEvent(event);
}

void MenuWindow::closeEvent(QCloseEvent* event)
{
    // The frame is told before the base class handles the event, and only while a deskhost exists;
    // otherwise just this window closes.
    if (deskhost::instance())
        emit CloseMainWindow();
    QMainWindow::closeEvent(event);
}
