#pragma once

#include "include/FrameRecords.h"
#include "platform/win32/Win32Types.h"
#include <QMap>
#include <QTabWidget>
#include <cstdint>

struct AppPluginInfo;

// The tab widget in the middle of the frame: one page per open trading module, either the
// module's Qt widget or a container around a module's own window. It asks the window registry
// for the windows and tells the frame when its first page comes and its last page goes.
class MainWindowTab : public QTabWidget
{
    Q_OBJECT

public:
    explicit MainWindowTab(QWidget* parent = nullptr);
    ~MainWindowTab() override;

    void ActivatePluginWindow(AppPluginInfo* info, std::int64_t instance, bool forceNew);
    // WM_FRAME_OPEN_FUNCTION; false for a null record or a function the frame does not list.
    bool OpenFunction(FunctionOpenRecord* record, LPARAM lParam);
    bool SetFunctionTitle(FunctionOpenRecord* record, bool lookUp);
    void ClosePage(QWidget* page);
    HWND CurrentNativeWindow() const;
    HWND DetachedNativeWindow(HWND active) const;
    void CloseDetachedWindows();

    // Adds a page as the last tab, makes it current and enters it in the page table.
    void AddPage(QWidget* page, const QString& title, HWND hwnd, int windowId, bool native);
    int pageCount() const { return m_pages.size(); }

signals:
    void MainWindowAdjust(bool adjustFlag);

private:
    struct TabPageEntry
    {
        HWND hwnd = 0;
        int windowId = 0;
        bool native = false;
    };

    QMap<QWidget*, TabPageEntry> m_pages;
};
