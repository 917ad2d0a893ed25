#pragma once

#include "include/FrameRecords.h"
#include "platform/win32/Win32Types.h"
#include <QMap>
#include <QPoint>
#include <QSet>
#include <QTabWidget>
#include <cstdint>

struct AppPluginInfo;
class CTabBar;
class CWidget;

// The tab widget in the middle of the frame: one page per open trading module, either the
// module's Qt widget or a container around a module's own window. It asks the window registry
// for the windows, keeps a page table so that it can bring an open function forward, rename
// its page and tell the registry when it closes, lets a page be dragged out into a window of
// its own, and tells the frame when its first page comes and its last page goes.
class MainWindowTab : public QTabWidget
{
    Q_OBJECT

public:
    explicit MainWindowTab(QWidget* parent = nullptr);
    ~MainWindowTab() override;

    void ActivatePluginWindow(AppPluginInfo* info, std::int64_t instance, bool forceNew);
    // WM_FRAME_OPEN_FUNCTION; false for a null record or a function the catalogue does not list.
    bool OpenFunction(FunctionOpenRecord* record, LPARAM lParam);
    bool SetFunctionTitle(FunctionOpenRecord* record, bool lookUp);
    int NotifyPluginWindow(std::int64_t instance, int group, int windowId, WPARAM wParam, LPARAM lParam);
    void ClosePage(QWidget* page);
    HWND CurrentNativeWindow() const;
    HWND DetachedNativeWindow(HWND active) const;
    void CloseDetachedWindows();

    // Adds a page as the last tab, makes it current and enters it in the page table.
    void AddPage(QWidget* page, const QString& title, HWND hwnd, int windowId, bool native);
    int pageCount() const { return m_pages.size(); }
    bool hasPage(QWidget* page) const { return m_pages.contains(page); }
    QList<CWidget*> detachedWindows() const { return m_detached.values(); }
    CTabBar* dragTabBar() const { return m_tabBar; }

signals:
    void MainWindowAdjust(bool adjustFlag);

public slots:
    void slotTabBarDoubleClicked();
    void slotDelCurrWidget();
    void slotTabDrag(int index, QPoint point);

private:
    struct TabPageEntry
    {
        HWND hwnd = 0;
        int windowId = 0;
        bool native = false;
    };

    // Asks the registry for the window of a function and adds it as a page; true when a
    // page was added.
    bool OpenPage(AppPluginInfo* info, std::int64_t instance);
    // Says so when no loaded module serves the function that was asked for.
    void TellIfNotServed(const AppPluginInfo& info);
    void WatchUnlistedWidget(QWidget* widget);
    // The registry forgets the page's window, which is then told to close.
    void ReleasePage(QWidget* page);
    CWidget* DetachedWindowOf(QWidget* page) const;

    QMap<QWidget*, TabPageEntry> m_pages;   // also while a page is dragged out
    QSet<CWidget*> m_detached;              // windows that hold a dragged-out page
    QSet<HWND> m_watched;                   // widgets outside the tabs whose end the registry hears of
    CTabBar* m_tabBar = nullptr;
};
