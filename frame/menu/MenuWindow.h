#pragma once

#include "frame/startup/AppPluginInfo.h"
#include "frame/level2/Level2Controller.h"
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QRect>

class NavigationMainTab;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The bar the user sees first after the login: product name and version, the notice button,
// the Level1/Level2 switch, skin and settings buttons, the account bar and the six function
// menus. Picking a function emits ItemClicked; closing the bar closes the terminal.
class MenuWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int kMenuCount = 6;
    static constexpr int kLevelTimerMs = 2500;
    static constexpr int kNoticeTimerMs = 5000;

    explicit MenuWindow(QWidget* parent = nullptr);
    ~MenuWindow() override;

    // The single menu window while it exists and the frame has not cut it off, else null.
    static MenuWindow* instance();
    static void ClearInstance();

    void init();
    // On a screen narrower than the bar its menu row's spacing gives way so that the bar lies
    // inside area, the screen's available part, with every button on it.
    void fitInto(const QRect& area);

    // The notice library's application type of a trading account type.
    static int AppTypeOf(int accountType);
    // A setting is true unless it is empty, "0" or "false" in any letter case.
    static bool SettingIsTrue(const QString& value);

    QLabel* iconLabel(int index) const { return m_menus[index].icon; }
    QComboBox* menu(int index) const { return m_menus[index].menu; }
    int menuGroup(int index) const { return m_menus[index].group; }
    QPushButton* noticeButton() const { return m_pushButtonNotice; }
    QPushButton* levelButton() const { return m_pushButtonChangLevel2; }
    QLabel* versionLabel() const { return m_labelVersion; }
    NavigationMainTab* accountInfo() const { return m_accountInfo; }
    Level2Controller& level2() { return m_level2; }
    int levelState() const { return m_levelState; }
    bool level2Enabled() const { return m_enableLevel2; }
    bool noticeEnabled() const { return m_enableNotice; }
    int levelTimerId() const { return m_levelTimerId; }
    int noticeTimerId() const { return m_noticeTimerId; }
    int hoveredMenu() const { return m_hoveredMenu; }
    int openMenu() const { return m_openMenu; }
    bool isDragging() const { return m_dragging; }
    bool nextSkinIsBlack() const { return m_skinBlack; }

signals:
    void ItemClicked(AppPluginInfo* plugin);
    void CloseMainWindow();

private slots:
    void on_arbMenu_activated(int index);
    void on_t0Menu_activated(int index);
    void on_pofMenu_activated(int index);
    void on_algMenu_activated(int index);
    void on_gridMenu_activated(int index);
    void on_accMenu_activated(int index);
    void on_pushButtonChangLevel2_clicked();
    void on_pushButtonChangeSkin_clicked();
    void on_pushButtonSetUp_clicked();
    void on_pushButtonMinmum_clicked();
    void on_pushButtonClose_clicked();
    void on_pushButtonNotice_clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct MenuPair
    {
        QLabel* icon = nullptr;
        QComboBox* menu = nullptr;
        int group = 0;
        const char* normalImage = nullptr;
        const char* selectedImage = nullptr;
    };

    void SetupForm();
    void SetupTopRow(QWidget* central);
    QWidget* SetupMainMenu(QWidget* central);
    void FillMenu(QComboBox* menu, const QStringList& titles);
    void PickFunction(int menuIndex, int itemIndex);
    void OpenMenuAt(QPoint pos);
    void ComputeIconPositions();
    void HighlightIconAt(QPoint pos);
    void UpdateLevelButton();
    void RefreshNoticeIcon();
    static QPixmap MenuImage(const char* name);
    // A menu's picture as the shown skin wants it.
    QPixmap NormalImage(const MenuPair& pair) const;

    // constructed first, before the form
    Level2Controller m_level2;

    QHBoxLayout* m_topRow = nullptr;   // horizontalLayout_5
    QLabel* m_labelVersion = nullptr;
    QLabel* m_label2 = nullptr;
    QPushButton* m_pushButtonNotice = nullptr;
    QPushButton* m_pushButtonChangLevel2 = nullptr;
    NavigationMainTab* m_accountInfo = nullptr;
    MenuPair m_menus[kMenuCount];

    bool m_dragging = false;
    QPoint m_dragOffset;               // global cursor position minus window position
    bool m_skinBlack = false;          // the next skin to apply is the black one
    bool m_darkGround = false;         // the black skin is shown
    int m_levelState = 0;              // 0 the switch offers Level2, 1 Level2 is in force
    int m_levelTimerId = 0;
    bool m_enableLevel2 = false;
    int m_noticeTimerId = 0;
    bool m_enableNotice = false;
    QList<QPoint> m_iconPositions;     // icon corners in window coordinates, after the first move
    int m_hoveredMenu = -1;
    int m_openMenu = -1;
};
