/*
 * Forwards each TZ_ call to the one CPanelRegistry, so no state is kept here. Calls that return
 * lists or texts copy the registry's answer into a char array that the caller then owns and gives
 * back through TZ_RegistWnd_ReleasePointer. Pointers that arrive as void* are cast without a
 * check, so the caller must pass exactly the type the cast names.
 */
#include "platform/panelhub/PanelHub.h"

#include "platform/panelhub/CPanelRegistry.h"
#include "platform/win32/CodePage.h"
#include <QCoreApplication>
#include <QThread>
#include <cstring>
#include <vector>

namespace {

// Copies a GBK text into a fixed field: at most size - 1 bytes, always NUL-terminated.
void copyField(char* field, size_t size, const char* text)
{
    // Clearing the whole field supplies the final NUL, as strncpy writes none when it cuts: a
    // title of 400 bytes leaves 127 in the 128-byte field and the last byte stays 0.
    std::memset(field, 0, size);
    if (!text)
        return;
    std::strncpy(field, text, size - 1);
}

// Copies the records bytewise into one block, so Record must be trivially copyable. The count is
// in records, not bytes: two PluginRegistration make 2364 bytes, the second starting at 1182. An
// empty list gives null and 0.
template <typename Record>
void handOut(const std::vector<Record>& records, void*& out, int& count)
{
    out = nullptr;
    count = 0;
    if (records.empty())
        return;
    // Allocated as char[] because the release function deletes it as char[].
    char* buffer = new char[records.size() * sizeof(Record)];
    std::memcpy(buffer, records.data(), records.size() * sizeof(Record));
    out = buffer;
    count = int(records.size());
}

int handOutText(const QString& text, char*& out)
{
    const QByteArray bytes = win32::toGbk(text);
    out = new char[size_t(bytes.size()) + 1];
    // The extra byte is the NUL that QByteArray keeps behind its data.
    std::memcpy(out, bytes.constData(), size_t(bytes.size()) + 1);
    return 0;
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace

int TZ_StartLoad_Init()
{
    CPanelRegistry::Instance().LoadPlugins(programFolder() + "/plugins");
    return 0;
}

int TZ_Init()
{
    CPanelRegistry::Instance().Reopen();
    return 0;
}

int TZ_ExitSystem()
{
    CPanelRegistry::Instance().Close();
    // The frame refuses its own close on the restart path, so the loop must end here. Outside
    // a running loop nothing is asked: an exit then would make the next modal loop of the
    // thread return at once.
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
    return 0;
}

int TZ_RegistWndInfo(int groupId, int windowId, int kind, const char* name, const char* title,
                     void* moduleInstance, void* runtimeClass, const char* maxSizeKey,
                     const char* minSizeKey, int embed, const char* text, int collectState)
{
    // The two reference fields stay 0 here; the raw pointers travel to Register beside the record.
    PluginRegistration record{};
    record.groupId = groupId;
    record.windowId = windowId;
    record.kind = kind;
    copyField(record.name, sizeof(record.name), name);
    copyField(record.title, sizeof(record.title), title);
    copyField(record.maxSizeKey, sizeof(record.maxSizeKey), maxSizeKey);
    copyField(record.minSizeKey, sizeof(record.minSizeKey), minSizeKey);
    copyField(record.text, sizeof(record.text), text);
    // Folded to 0 or 1 because the field has one byte: an argument of 256 would otherwise be
    // stored as 0.
    record.embed = embed ? 1 : 0;
    record.collectState = collectState ? 1 : 0;
    return CPanelRegistry::Instance().Register(record, moduleInstance, runtimeClass);
}

int TZ_GetRegitWnd(void*& records, int& count)
{
    handOut(CPanelRegistry::Instance().Registrations(), records, count);
    return 0;
}

int TZ_OnSetActiveHwnd(HWND hwnd)
{
    CPanelRegistry::Instance().SetMainHwnd(hwnd);
    return 0;
}

HWND TZ_GetMainHwnd()
{
    return CPanelRegistry::Instance().MainHwnd();
}

int TZ_OnGetConfigPath(char*& path)
{
    return handOutText(programFolder() + "/config", path);
}

int TZ_OnGetDataFilePath(char*& path)
{
    return handOutText(programFolder() + "/Data", path);
}

int TZ_OnSetLoginAccInfo(const char* account)
{
    if (!account)
        return -1;
    // an account text is at most 128 bytes in every record that carries one
    CPanelRegistry::Instance().SetLoginAccount(std::string(account, strnlen(account, 128)));
    return 0;
}

int TZ_GetWnd(std::int64_t instance, int groupId, int windowId, void*& records, int& count)
{
    handOut(CPanelRegistry::Instance().OpenWindows(instance, groupId, windowId, true), records, count);
    return 0;
}

// With instances 1 and 2 open this lists 1, 2, where TZ_GetWnd lists 2, 1.
int TZ_GetActiveWnd(int groupId, int windowId, void*& records, int& count)
{
    handOut(CPanelRegistry::Instance().OpenWindows(-1, groupId, windowId, false), records, count);
    return 0;
}

int TZ_ActivaQtWidget(std::int64_t instance, int groupId, int windowId, void* parent, void*& widget,
                      bool& isNew)
{
    // The parent must have been turned into void* from a QWidget*; the result must be cast back to
    // QWidget* too.
    widget = CPanelRegistry::Instance().ActivateQtWidget(instance, groupId, windowId,
                                                         static_cast<QWidget*>(parent), isNew);
    return widget ? 0 : -1;
}

int TZ_ActivaWnd(std::int64_t instance, int groupId, int windowId, RECT rect, HWND& hwnd)
{
    (void)rect;   // the frame embeds the window and sizes it itself
    hwnd = CPanelRegistry::Instance().ActivateNativeWindow(instance, groupId, windowId);
    return hwnd ? 0 : -1;
}

int TZ_OnExitWindow(HWND hwnd)
{
    return CPanelRegistry::Instance().ExitWindow(hwnd) ? 0 : -1;
}

int TZ_RegistWnd_SetHookHandle(void* hook, unsigned long threadId)
{
    // The registry borrows the hook, which must stay alive until TZ_ExitSystem releases it or
    // another call replaces it.
    CPanelRegistry::Instance().SetHook(static_cast<CTZ_LockScreenHook*>(hook), threadId);
    return 0;
}

int TZ_RegistWnd_StartOrStopHook(bool start)
{
    return CPanelRegistry::Instance().StartOrStopHook(start);
}

void TZ_RegistWnd_ReleasePointer(void*& p, bool isArray)
{
    (void)isArray;   // everything handed out is a char array
    // No destructors run, which suits the plain bytes handed out. Nulling the caller's pointer
    // makes a second release do nothing.
    delete[] static_cast<char*>(p);
    p = nullptr;
}
