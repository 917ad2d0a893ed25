/*
 * Loads plug-in modules, records the window types they register, and tracks the windows opened
 * from those types. A load leads to registrations, an activation looks up a registration and
 * creates or reuses a window, and the window's exit notice or destruction removes its entry again.
 * Registrations and open windows refer to each other by index, not by pointer. One mutex guards
 * the shared state and is released before plug-in, hook or listener code runs, since that code may
 * call back into the registry.
 */
#include "platform/panelhub/CPanelRegistry.h"

#include "platform/idleguard/CTZ_LockScreenHook.h"
#include "platform/tracelib/Log4zManager.h"
#include "platform/win32/WindowMessages.h"
#include <QDir>
#include <QLibrary>
#include <algorithm>

namespace {

constexpr const char* kTag = "TZ_PanelHub";

void logLine(int level, const QString& text)
{
    tracelib::logf(zsummer::log4z::LOG4Z_MAIN_LOGGER_ID, level, kTag, __LINE__, "%s",
                   text.toUtf8().constData());
}

} // namespace

CPanelRegistry& CPanelRegistry::Instance()
{
    static CPanelRegistry registry;
    return registry;
}

// Loads in name order, which also fixes the order of registration. Modules loaded earlier are
// skipped and not counted, so a second call on an unchanged folder returns 0 when the first one
// loaded everything.
int CPanelRegistry::LoadPlugins(const QString& pluginFolder)
{
    Reopen();
    const QDir folder(pluginFolder);
    const QStringList files = folder.entryList(QStringList() << "*.so", QDir::Files, QDir::Name);
    int loaded = 0;
    for (const QString& file : files) {
        if (LoadOne(folder.absoluteFilePath(file)))
            ++loaded;
    }
    logLine(zsummer::log4z::LOG_LEVEL_INFO,
            QString("%1 plug-in(s) loaded from %2").arg(loaded).arg(pluginFolder));
    return loaded;
}

// Returns true once the module's entry point has run, whatever id that returned; the id is only
// logged. A path that is already loaded gives false.
bool CPanelRegistry::LoadOne(const QString& path)
{
    int index = -1;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const LoadedPlugin& plugin : m_plugins) {
            if (plugin.path == path)
                return false;
        }
    }
    auto* library = new QLibrary(path);
    if (!library->load()) {
        logLine(zsummer::log4z::LOG_LEVEL_ERROR, "cannot load " + path + ": " + library->errorString());
        delete library;
        return false;
    }
    auto registInit = reinterpret_cast<TZ_RegistInitProc>(library->resolve("TZ_RegistInit"));
    if (!registInit) {
        // a shared module without the entry point is no plug-in; deleting the object does not
        // unload it, so nothing of it that already runs goes away
        logLine(zsummer::log4z::LOG_LEVEL_WARN, path + " exports no TZ_RegistInit");
        delete library;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        LoadedPlugin plugin;
        plugin.path = path;
        plugin.library = library;
        // May be null. The module still counts as loaded, and the gap is reported only when one of
        // its Qt windows is activated.
        plugin.createQtWidget = reinterpret_cast<TZ_CreateQtWidgetProc>(library->resolve("TZ_CreateQtWidget"));
        m_plugins.push_back(plugin);
        index = int(m_plugins.size()) - 1;
        // Tells Register which plug-in a registration belongs to while registInit runs. There is
        // one such slot for the registry, so loads must follow one another.
        m_loadingPlugin = index;
    }
    // Runs without the lock: a Register call made from inside would otherwise wait for the mutex
    // this thread already holds.
    const int windowId = registInit();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_loadingPlugin = -1;
    }
    logLine(zsummer::log4z::LOG_LEVEL_INFO, QString("%1 registered window %2").arg(path).arg(windowId));
    return true;
}

void CPanelRegistry::Reopen()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_closed = false;
}

// True for the first call only, until Reopen. Plug-ins and registrations stay; only the hook and
// the list of open windows are dropped. A window destroyed later finds no entry, which
// ForgetWindow answers with false.
bool CPanelRegistry::Close()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_closed)
        return false;
    m_closed = true;
    // the frame that owns the hook goes away with the exit, so the pointer must not outlive it
    m_hook = nullptr;
    m_hookThread = 0;
    m_open.clear();
    return true;
}

int CPanelRegistry::Register(const PluginRegistration& record, void* moduleInstance, void* runtimeClass)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Zero is refused because OpenWindows reads a zero group or window id as "any".
    if (record.groupId == 0 || record.windowId == 0)
        return -1;
    for (const Registration& known : m_registrations) {
        if (known.record.groupId == record.groupId && known.record.windowId == record.windowId)
            return -1;
    }
    Registration registration;
    registration.record = record;
    // -1 when no plug-in is being loaded; such a type has no module to create Qt widgets from.
    registration.plugin = m_loadingPlugin;
    registration.moduleInstance = moduleInstance;
    // Only the pointer is stored, so the runtime class must stay alive as long as windows of this
    // type can be activated.
    registration.runtimeClass = static_cast<const PanelRuntimeClass*>(runtimeClass);
    // the record keeps a small reference instead of the pointers, which do not fit its 4 bytes
    const auto reference = std::uint32_t(m_registrations.size() + 1);
    registration.record.runtimeClassRef = runtimeClass ? reference : 0;
    registration.record.moduleInstanceRef = moduleInstance ? reference : 0;
    m_registrations.push_back(registration);
    return 0;
}

std::vector<PluginRegistration> CPanelRegistry::Registrations() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<PluginRegistration> records;
    for (const Registration& registration : m_registrations)
        records.push_back(registration.record);
    return records;
}

void CPanelRegistry::SetMainHwnd(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_mainHwnd = hwnd;
}

HWND CPanelRegistry::MainHwnd() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_mainHwnd;
}

void CPanelRegistry::SetLoginAccount(const std::string& account)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_loginAccount = account;
}

std::string CPanelRegistry::LoginAccount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_loginAccount;
}

void CPanelRegistry::SetHook(CTZ_LockScreenHook* hook, unsigned long threadId)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_hook = hook;
    m_hookThread = threadId;
}

// Returns -1 when no hook is set, as after Close. The pointer is copied under the lock and used
// after it is released, so the hook's owner must keep it alive during the call.
int CPanelRegistry::StartOrStopHook(bool start)
{
    CTZ_LockScreenHook* hook = nullptr;
    unsigned long thread = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        hook = m_hook;
        thread = m_hookThread;
    }
    if (!hook)
        return -1;
    if (start)
        hook->StartHook(nullptr, DWORD(thread));
    else
        hook->StopHook();
    return 0;
}

// Takes no lock itself; the caller holds it. The result is an index into m_registrations, or -1,
// and stays usable after unlocking because registrations are only appended.
int CPanelRegistry::FindRegistration(int groupId, int windowId) const
{
    for (size_t i = 0; i < m_registrations.size(); ++i) {
        const PluginRegistration& record = m_registrations[i].record;
        if (record.groupId == groupId && record.windowId == windowId)
            return int(i);
    }
    return -1;
}

// Called with the lock held. The pointer leads into m_open, so it must not be used once the lock
// is released: adding or removing a window can move the entries.
const CPanelRegistry::OpenWindow* CPanelRegistry::FindOpen(std::int64_t instance, int registration) const
{
    // the newest of equal numbers wins: a module numbers a new instance by its open count
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
        if (it->registration == registration && it->instance == instance && it->widget)
            return &*it;
    }
    return nullptr;
}

// Needs a valid registration index, which holds because windows are remembered only after
// FindRegistration has succeeded.
OpenWindowRecord CPanelRegistry::RecordOf(const OpenWindow& window) const
{
    OpenWindowRecord record{};
    record.state = 1;
    record.hwnd = window.hwnd;
    record.instance = window.instance;
    record.qtWidget = window.qtWidget ? 1 : 0;
    record.registration = m_registrations[size_t(window.registration)].record;
    return record;
}

// Group or window id 0 and instance -1 each switch their filter off, so 0, 0 and -1 together give
// every open window. The order is that of opening, reversed for newestFirst.
std::vector<OpenWindowRecord> CPanelRegistry::OpenWindows(std::int64_t instance, int groupId, int windowId,
                                                          bool newestFirst) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<OpenWindowRecord> records;
    for (const OpenWindow& window : m_open) {
        if (!window.widget)
            continue;
        const PluginRegistration& type = m_registrations[size_t(window.registration)].record;
        if (groupId != 0 && type.groupId != groupId)
            continue;
        if (windowId != 0 && type.windowId != windowId)
            continue;
        if (instance != -1 && window.instance != instance)
            continue;
        records.push_back(RecordOf(window));
    }
    if (newestFirst)
        std::reverse(records.begin(), records.end());
    return records;
}

// Adds the entry and ties its removal to the widget's destruction. Takes the lock itself, so the
// caller must not hold it.
HWND CPanelRegistry::Remember(QWidget* widget, int registration, bool qtWidget)
{
    OpenWindow window;
    window.registration = registration;
    window.qtWidget = qtWidget;
    window.widget = widget;
    // messages reach a widget through its handle, whatever id the module reported
    window.hwnd = win32::handleOf(widget);
    std::int64_t open = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const OpenWindow& known : m_open) {
            if (known.registration == registration && known.widget)
                ++open;
        }
        // Numbers can repeat. With 1, 2 and 3 open and 1 closed, the count is 2 and the next
        // window is also number 3; FindOpen then picks the later one.
        window.instance = open + 1;
        m_open.push_back(window);
    }
    const HWND hwnd = window.hwnd;
    // Captures the handle rather than the widget, which is already being torn down when destroyed
    // is emitted. ForgetWindow locks the mutex, so a remembered widget must not be deleted while
    // the lock is held.
    QObject::connect(widget, &QObject::destroyed, [hwnd]() { CPanelRegistry::Instance().ForgetWindow(hwnd); });
    return hwnd;
}

// A positive instance asks for that window and gets it back if it is open; zero or less, or a
// number not found, leads to creation. isNew is true only when an entry was added. Null means an
// unknown type, a native type, or a module that created nothing.
QWidget* CPanelRegistry::ActivateQtWidget(std::int64_t instance, int groupId, int windowId, QWidget* parent,
                                          bool& isNew)
{
    TZ_CreateQtWidgetProc create = nullptr;
    int registration = -1;
    isNew = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        registration = FindRegistration(groupId, windowId);
        if (registration < 0)
            return nullptr;
        const Registration& type = m_registrations[size_t(registration)];
        // A type with a runtime class is native and is opened through ActivateNativeWindow
        // instead.
        if (type.runtimeClass)
            return nullptr;
        if (instance > 0) {
            if (const OpenWindow* open = FindOpen(instance, registration)) {
                isNew = false;
                return open->widget;
            }
        }
        if (type.plugin >= 0)
            create = m_plugins[size_t(type.plugin)].createQtWidget;
    }
    if (!create) {
        logLine(zsummer::log4z::LOG_LEVEL_WARN,
                QString("window %1/%2 has no TZ_CreateQtWidget").arg(groupId).arg(windowId));
        return nullptr;
    }
    QWidget* widget = nullptr;
    int moduleWindowId = 0;
    // The module's code runs unlocked. Both its result and the widget pointer are checked, since
    // either can signal that nothing was created.
    if (!create(parent, &widget, &moduleWindowId) || !widget) {
        logLine(zsummer::log4z::LOG_LEVEL_INFO,
                QString("window %1/%2 was not created").arg(groupId).arg(windowId));
        return nullptr;
    }
    {
        // a module that keeps one widget hands the same one out again: no new instance
        std::lock_guard<std::mutex> lock(m_lock);
        if (IsOpen(widget))
            return widget;
    }
    Remember(widget, registration, true);
    isNew = true;
    return widget;
}

// The counterpart for types with a runtime class; types without one give 0, as do unknown ids and
// a failed creation. The caller cannot tell from the handle whether the window was already open.
HWND CPanelRegistry::ActivateNativeWindow(std::int64_t instance, int groupId, int windowId)
{
    const PanelRuntimeClass* runtimeClass = nullptr;
    int registration = -1;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        registration = FindRegistration(groupId, windowId);
        if (registration < 0)
            return 0;
        runtimeClass = m_registrations[size_t(registration)].runtimeClass;
        if (!runtimeClass)
            return 0;
        if (instance > 0) {
            if (const OpenWindow* open = FindOpen(instance, registration))
                return open->hwnd;
        }
    }
    QWidget* window = runtimeClass->createWindow ? runtimeClass->createWindow(nullptr) : nullptr;
    if (!window) {
        logLine(zsummer::log4z::LOG_LEVEL_WARN,
                QString("runtime class of window %1/%2 created nothing").arg(groupId).arg(windowId));
        return 0;
    }
    return Remember(window, registration, false);
}

// Called with the lock held; compares addresses only and does not touch the widget.
bool CPanelRegistry::IsOpen(const QWidget* widget) const
{
    return std::any_of(m_open.begin(), m_open.end(),
                       [widget](const OpenWindow& window) { return window.widget == widget; });
}

bool CPanelRegistry::ExitWindow(HWND hwnd)
{
    ExitNoticeListener listener;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        listener = m_exitListener;
    }
    // Told before the entry is removed, so a listener can still find the window in OpenWindows. It
    // works on a copy taken under the lock and may therefore call the registry or replace the
    // listener.
    if (listener)
        listener(hwnd);
    if (ForgetWindow(hwnd))
        return true;
    logLine(zsummer::log4z::LOG_LEVEL_WARN, QString("exit notice for unknown window %1").arg(hwnd));
    return false;
}

// An empty listener turns the notices off.
void CPanelRegistry::SetExitNoticeListener(ExitNoticeListener listener)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_exitListener = std::move(listener);
}

// Reached from both the exit notice and the widget's destruction, so the second call for one
// window normally finds nothing and returns false. Only the entry goes; the widget itself is not
// closed or deleted.
bool CPanelRegistry::ForgetWindow(HWND hwnd)
{
    if (hwnd == 0)
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = std::find_if(m_open.begin(), m_open.end(),
                                 [hwnd](const OpenWindow& window) { return window.hwnd == hwnd; });
    if (it == m_open.end())
        return false;
    m_open.erase(it);
    return true;
}
