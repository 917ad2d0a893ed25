#pragma once

#include "platform/panelhub/PanelHubRecords.h"
#include "platform/panelhub/PluginEntry.h"
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CTZ_LockScreenHook;
class QLibrary;

// The state behind the registry's exports: loaded modules, registrations and open windows.
// One lock guards the tables; it is never held while a module's code runs.
class CPanelRegistry
{
public:
    static CPanelRegistry& Instance();

    int LoadPlugins(const QString& pluginFolder);
    void Reopen();
    // True on the first call after a start; later calls find the registry closed already.
    bool Close();

    int Register(const PluginRegistration& record, void* moduleInstance, void* runtimeClass);
    std::vector<PluginRegistration> Registrations() const;

    void SetMainHwnd(HWND hwnd);
    HWND MainHwnd() const;
    void SetLoginAccount(const std::string& account);
    std::string LoginAccount() const;

    void SetHook(CTZ_LockScreenHook* hook, unsigned long threadId);
    int StartOrStopHook(bool start);

    // Matching open windows: newest first when newestFirst, else in opening order.
    std::vector<OpenWindowRecord> OpenWindows(std::int64_t instance, int groupId, int windowId,
                                              bool newestFirst) const;
    QWidget* ActivateQtWidget(std::int64_t instance, int groupId, int windowId, QWidget* parent,
                              bool& isNew);
    HWND ActivateNativeWindow(std::int64_t instance, int groupId, int windowId);
    // TZ_OnExitWindow: tells the listener, then forgets the window.
    bool ExitWindow(HWND hwnd);
    bool ForgetWindow(HWND hwnd);
    // Told of every exit notice, known window or not, on the caller's thread (a recorder of
    // the notices; none by default). The frame is to send one notice per window.
    using ExitNoticeListener = std::function<void(HWND hwnd)>;
    void SetExitNoticeListener(ExitNoticeListener listener);

private:
    struct LoadedPlugin
    {
        QString path;
        QLibrary* library = nullptr;         // never unloaded: module widgets outlive the registry
        TZ_CreateQtWidgetProc createQtWidget = nullptr;
    };
    struct Registration
    {
        PluginRegistration record;
        int plugin = -1;                     // index into m_plugins; -1 when registered from outside
        void* moduleInstance = nullptr;
        const PanelRuntimeClass* runtimeClass = nullptr;
    };
    struct OpenWindow
    {
        std::int64_t instance = 0;
        int registration = -1;
        HWND hwnd = 0;
        bool qtWidget = true;
        QPointer<QWidget> widget;
    };

    CPanelRegistry() = default;
    bool LoadOne(const QString& path);
    int FindRegistration(int groupId, int windowId) const;
    const OpenWindow* FindOpen(std::int64_t instance, int registration) const;
    bool IsOpen(const QWidget* widget) const;
    HWND Remember(QWidget* widget, int registration, bool qtWidget);
    OpenWindowRecord RecordOf(const OpenWindow& window) const;

    mutable std::mutex m_lock;
    std::vector<LoadedPlugin> m_plugins;
    std::vector<Registration> m_registrations;
    std::vector<OpenWindow> m_open;          // in opening order
    ExitNoticeListener m_exitListener;
    int m_loadingPlugin = -1;                // the module whose TZ_RegistInit runs now
    HWND m_mainHwnd = 0;
    std::string m_loginAccount;
    CTZ_LockScreenHook* m_hook = nullptr;
    unsigned long m_hookThread = 0;
    bool m_closed = false;
};
