#include "frame/window/MainWindowTab.h"

#include "frame/menu/FunctionNotice.h"
#include "frame/menu/MenuWindow.h"
#include "frame/startup/AppPluginInfo.h"
#include "frame/startup/AppPluginManager.h"
#include "frame/window/CTabBar.h"
#include "frame/window/CWidget.h"
#include "include/WindowMessageIds.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <cstring>

MainWindowTab::MainWindowTab(QWidget* parent) : QTabWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    connect(this, &QTabWidget::tabCloseRequested, this, [this](int index) {
        if (index >= 0)
            ClosePage(widget(index));
    });
    m_tabBar = new CTabBar();
    setTabBar(m_tabBar);
    m_tabBar->setMouseTracking(true);
    connect(m_tabBar, &CTabBar::sigTabDrag, this, &MainWindowTab::slotTabDrag);
}

MainWindowTab::~MainWindowTab()
{
    // the pages die after this body, with the tab widget's children: the table goes first
    for (QWidget* page : m_pages.keys())
        disconnect(page, &QObject::destroyed, this, nullptr);
    for (int i = 0; i < count(); ++i)
        disconnect(widget(i), &QObject::destroyed, this, nullptr);
    // a dragged-out page lives in a window of its own, which goes with the tab host
    const QSet<CWidget*> detached = m_detached;
    m_detached.clear();
    for (CWidget* window : detached) {
        window->disconnect(this);
        delete window;
    }
}

void MainWindowTab::ActivatePluginWindow(AppPluginInfo* info, std::int64_t instance, bool forceNew)
{
    if (!info)
        return;
    if (!forceNew) {
        for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
            if (it.value().windowId != info->windowId)
                continue;
            // a page that is dragged out stays where it is
            const int index = indexOf(it.key());
            if (index >= 0)
                setCurrentIndex(index);
            return;
        }
    }
    OpenPage(info, instance);
    if (count() == 1)
        emit MainWindowAdjust(true);
}

bool MainWindowTab::OpenPage(AppPluginInfo* info, std::int64_t instance)
{
    if (info->qtWidget) {
        void* created = nullptr;
        bool isNew = false;
        // a Qt module's widget is always asked for as a new instance
        TZ_ActivaQtWidget(0, info->groupId, info->windowId, this, created, isNew);
        auto* widget = static_cast<QWidget*>(created);
        if (!widget) {
            TellIfNotServed(*info);
            return false;
        }
        widget->setAttribute(Qt::WA_DeleteOnClose);
        if (!isNew) {
            WatchUnlistedWidget(widget);
            return false;
        }
        AddPage(widget, info->title, win32::handleOf(widget), info->windowId, false);
        connect(widget, &QWidget::windowTitleChanged, this, [this, widget](const QString& title) {
            const int index = indexOf(widget);
            if (index >= 0)
                setTabText(index, title);
        });
        return true;
    }
    HWND hwnd = 0;
    TZ_ActivaWnd(instance, info->groupId, info->windowId, RECT{0, 0, 0, 0}, hwnd);
    // a window-handle module's window is one of this process's widgets, so it is embedded
    // as it is instead of through a foreign-window container
    auto* window = qobject_cast<QWidget*>(win32::objectOf(hwnd));
    if (!window) {
        TellIfNotServed(*info);
        return false;
    }
    if (!info->embed)
        return false;
    window->setAttribute(Qt::WA_DeleteOnClose);
    AddPage(window, info->title, hwnd, info->windowId, true);
    return true;
}

void MainWindowTab::TellIfNotServed(const AppPluginInfo& info)
{
    // a module that declined (its login cancelled, say) has told the user already
    if (!AppPluginManager::IsRegistered(info.groupId, info.windowId)) {
        // before the first tab the frame is hidden: the menu window asked, the box goes over it
        QWidget* over = window();
        if (!over->isVisible() && MenuWindow::instance())
            over = MenuWindow::instance();
        FunctionNotice::NotServed(over, info.title, QApplication::widgetAt(QCursor::pos()));
    }
}

void MainWindowTab::WatchUnlistedWidget(QWidget* widget)
{
    if (m_pages.contains(widget)) {
        // one of the pages came back: closing its page tells the registry already
        const int index = indexOf(widget);
        if (index >= 0)
            setCurrentIndex(index);
        return;
    }
    const HWND hwnd = win32::handleOf(widget);
    // handles are never reused, so a handle seen before is this very widget again, whose end
    // the registry hears of already
    if (!m_watched.contains(hwnd)) {
        m_watched.insert(hwnd);
        connect(widget, &QObject::destroyed, [hwnd]() { TZ_OnExitWindow(hwnd); });
    }
    widget->show();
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
    if (!record)
        return false;
    AppPluginInfo* info = AppPluginManager::Instance()->FindPlugin(record->groupId, record->windowId);
    if (!info)
        return false;
    const int pagesBefore = m_pages.size();
    ActivatePluginWindow(info, record->instance, true);
    // only a page that was added takes the record's title; the current one keeps its own
    if (m_pages.size() > pagesBefore)
        SetFunctionTitle(record, false);
    NotifyPluginWindow(record->instance, record->groupId, record->windowId, WPARAM(record), lParam);
    return true;
}

bool MainWindowTab::SetFunctionTitle(FunctionOpenRecord* record, bool lookUp)
{
    if (!record)
        return false;
    const QString title = win32::fromGbk(record->title, int(strnlen(record->title, sizeof(record->title))));
    if (!lookUp) {
        setTabText(currentIndex(), title);
        return true;
    }
    void* records = nullptr;
    int found = 0;
    TZ_GetWnd(record->instance, record->groupId, record->windowId, records, found);
    if (records && found == 1) {
        OpenWindowRecord window;
        std::memcpy(&window, records, sizeof(window));
        const HWND hwnd = window.hwnd;
        for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
            if (it.value().hwnd != hwnd)
                continue;
            const int index = indexOf(it.key());
            if (index >= 0)
                setTabText(index, title);
            else if (CWidget* detached = DetachedWindowOf(it.key()))
                detached->setTitle(title);
            break;
        }
    }
    TZ_RegistWnd_ReleasePointer(records, true);
    return true;
}

int MainWindowTab::NotifyPluginWindow(std::int64_t instance, int group, int windowId, WPARAM wParam, LPARAM lParam)
{
    void* records = nullptr;
    int found = 0;
    TZ_GetWnd(instance, group, windowId, records, found);
    if (records && found > 0) {
        OpenWindowRecord window;
        std::memcpy(&window, records, sizeof(window));
        if (window.hwnd != 0)
            SendMessageW(window.hwnd, WM_PLUGIN_FUNCTION_OPENED, wParam, lParam);
    }
    TZ_RegistWnd_ReleasePointer(records, true);
    return 0;
}

void MainWindowTab::ReleasePage(QWidget* page)
{
    const auto it = m_pages.find(page);
    if (it == m_pages.end())
        return;
    const HWND hwnd = it.value().hwnd;
    TZ_OnExitWindow(hwnd);
    m_pages.erase(it);
    disconnect(page, &QObject::destroyed, this, nullptr);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

void MainWindowTab::ClosePage(QWidget* page)
{
    if (!page)
        return;
    if (count() == 1 && !m_detached.isEmpty()) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("提示"),
                        QStringLiteral("还有拖拽窗口未关闭或未合并到主窗口，无法关闭主窗口！"), QMessageBox::Ok);
        box.exec();
        return;
    }
    // a page may refuse (a module asks about work still under way): it keeps its tab; with
    // delete-on-close the tab stays until the event loop deletes the page
    if (!page->close())
        return;
    ReleasePage(page);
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
    for (CWidget* window : m_detached) {
        if (win32::handleOf(window) != active)
            continue;
        const auto it = m_pages.find(window->contentWidget());
        return it != m_pages.end() && it.value().native ? it.value().hwnd : 0;
    }
    return 0;
}

CWidget* MainWindowTab::DetachedWindowOf(QWidget* page) const
{
    for (CWidget* window : m_detached) {
        if (window->contentWidget() == page)
            return window;
    }
    return nullptr;
}

void MainWindowTab::CloseDetachedWindows()
{
    // each close comes back through slotDelCurrWidget
    const QSet<CWidget*> windows = m_detached;
    for (CWidget* window : windows)
        window->close();
    m_detached.clear();
}

void MainWindowTab::slotTabDrag(int index, QPoint point)
{
    if (count() <= 1)
        return;
    QWidget* page = widget(index);
    if (!page)
        return;
    auto* window = new CWidget();
    // a closed window is not needed again
    window->setAttribute(Qt::WA_DeleteOnClose);
    const QString title = tabText(index);
    removeTab(index);
    connect(window, &CWidget::sig_doubleClickedTitleBar, this, &MainWindowTab::slotTabBarDoubleClicked);
    connect(window, &CWidget::sig_delCurrWidget, this, &MainWindowTab::slotDelCurrWidget);
    window->resize(1200, 900);
    window->move(point + pos());
    window->setTitle(title);
    window->show();
    window->storeCenteredGeometry();
    window->setContentWidget(page);
    m_detached.insert(window);
}

void MainWindowTab::slotTabBarDoubleClicked()
{
    auto* window = qobject_cast<CWidget*>(sender());
    if (!window)
        return;
    QWidget* page = window->contentWidget();
    window->setContentWidget(nullptr);
    if (page) {
        page->setParent(this);
        addTab(page, window->windowTitle());
    }
    m_detached.remove(window);
    window->disconnect(this);
    window->hide();
    // the window is the sender of the signal being handled: it goes once that has returned
    window->deleteLater();
}

void MainWindowTab::slotDelCurrWidget()
{
    auto* window = qobject_cast<CWidget*>(sender());
    if (!window)
        return;
    m_detached.remove(window);
    QWidget* page = window->contentWidget();
    if (!page)
        return;
    ReleasePage(page);
    page->close();
}
