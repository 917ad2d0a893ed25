/*
 * Hosts the open module windows as tabs and keeps m_pages beside them, a table from page widget to
 * window handle, window id and native flag. ActivatePluginWindow switches to a page already open
 * or asks the window registry for a window, which AddPage enters in both the tabs and the table.
 * The entry goes in ClosePage or when the page is destroyed, whichever comes first.
 * MainWindowAdjust is judged by the tab count, not by the table.
 */
#include "frame/MainWindowTab.h"

#include "frame/AppPluginInfo.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QTabBar>
#include <cstring>

MainWindowTab::MainWindowTab(QWidget* parent) : QTabWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    connect(this, &QTabWidget::tabCloseRequested, this, [this](int index) {
        if (index >= 0)
            ClosePage(widget(index));
    });
    tabBar()->setMouseTracking(true);
}

// Without the disconnect, AddPage's lambda would remove pages from a map that is already
// destroyed.
MainWindowTab::~MainWindowTab()
{
    // the pages die after this body, with the tab widget's children: the table goes first
    for (QWidget* page : m_pages.keys())
        disconnect(page, &QObject::destroyed, this, nullptr);
}

void MainWindowTab::ActivatePluginWindow(AppPluginInfo* info, std::int64_t instance, bool forceNew)
{
    if (!info)
        return;
    // An open page with the same window id is only brought to the front, and the return skips
    // MainWindowAdjust. forceNew leaves this search out, so several pages can share an id.
    if (!forceNew) {
        for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
            if (it.value().windowId == info->windowId) {
                setCurrentWidget(it.key());
                return;
            }
        }
    }
    if (info->qtWidget) {
        void* created = nullptr;
        bool isNew = false;
        TZ_ActivaQtWidget(0, info->groupId, info->windowId, this, created, isNew);
        auto* page = static_cast<QWidget*>(created);
        if (page) {
            page->setAttribute(Qt::WA_DeleteOnClose);
            if (isNew) {
                AddPage(page, info->title, win32::handleOf(page), info->windowId, false);
                connect(page, &QWidget::windowTitleChanged, this, [this, page](const QString& title) {
                    const int index = indexOf(page);
                    if (index >= 0)
                        setTabText(index, title);
                });
            } else {
                // The handle is read while the page is whole and captured by value, since at
                // destroyed its QWidget part is already gone.
                const HWND hwnd = win32::handleOf(page);
                connect(page, &QObject::destroyed, [hwnd]() { TZ_OnExitWindow(hwnd); });
                page->show();
            }
        }
    } else {
        HWND hwnd = 0;
        TZ_ActivaWnd(instance, info->groupId, info->windowId, RECT{0, 0, 0, 0}, hwnd);
        // a window-handle module's window is one of our widgets; it is embedded as it is
        auto* window = qobject_cast<QWidget*>(win32::objectOf(hwnd));
        // qobject_cast gives null for anything but a QWidget, so such a window gets no tab;
        // neither does one whose info lacks embed.
        if (window && info->embed) {
            window->setAttribute(Qt::WA_DeleteOnClose);
            AddPage(window, info->title, hwnd, info->windowId, true);
        }
    }
    // This looks only at the count, so the signal comes again when a call leaves a single page in
    // place, for example when forceNew is set and no window was created.
    if (count() == 1)
        emit MainWindowAdjust(true);
}

void MainWindowTab::AddPage(QWidget* page, const QString& title, HWND hwnd, int windowId, bool native)
{
    const int index = addTab(page, title);
    setCurrentIndex(index);
    m_pages.insert(page, TabPageEntry{hwnd, windowId, native});
    connect(page, &QObject::destroyed, this, [this, page]() { m_pages.remove(page); });
}

bool MainWindowTab::OpenFunction(FunctionOpenRecord* record, LPARAM lParam)
{
    // further instances are opened through the function catalogue, which is not part of the
    // frame yet: an unlisted function is passed on
    (void)record;
    (void)lParam;
    return false;
}

bool MainWindowTab::SetFunctionTitle(FunctionOpenRecord* record, bool lookUp)
{
    if (!record)
        return false;
    // The field may be full without a closing zero, so its size bounds the length.
    const QString title = win32::fromGbk(record->title, int(strnlen(record->title, sizeof(record->title))));
    if (!lookUp) {
        setTabText(currentIndex(), title);
        return true;
    }
    void* records = nullptr;
    int found = 0;
    TZ_GetWnd(record->instance, record->groupId, record->windowId, records, found);
    // Only a single match is used; with none or several no tab is renamed, yet the list is still
    // released and the result is true.
    if (records && found == 1) {
        OpenWindowRecord window;
        std::memcpy(&window, records, sizeof(window));
        for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
            if (it.value().hwnd != window.hwnd)
                continue;
            const int index = indexOf(it.key());
            if (index >= 0)
                setTabText(index, title);
            break;
        }
    }
    TZ_RegistWnd_ReleasePointer(records, true);
    return true;
}

void MainWindowTab::ClosePage(QWidget* page)
{
    if (!page)
        return;
    const auto it = m_pages.find(page);
    if (it != m_pages.end()) {
        const HWND hwnd = it.value().hwnd;
        TZ_OnExitWindow(hwnd);
        m_pages.erase(it);
        disconnect(page, &QObject::destroyed, this, nullptr);
        PostMessage(hwnd, WM_CLOSE, 0, 0);
    }
    // with delete-on-close the tab stays until the event loop deletes the page
    page->close();
    // The page being closed still counts here: 1 means that the last one is going, while closing
    // one of two gives 2 and no signal.
    if (count() == 1)
        emit MainWindowAdjust(false);
}

HWND MainWindowTab::CurrentNativeWindow() const
{
    const auto it = m_pages.find(currentWidget());
    if (it == m_pages.end() || !it.value().native)
        return 0;
    return it.value().hwnd;
}

HWND MainWindowTab::DetachedNativeWindow(HWND active) const
{
    // pages cannot be dragged out of this tab host yet
    (void)active;
    return 0;
}

void MainWindowTab::CloseDetachedWindows()
{
}
