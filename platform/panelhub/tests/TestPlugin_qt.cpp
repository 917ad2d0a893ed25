// A Qt plug-in for the registry and frame tests: one window type that collects state texts
// and notes the tab host's notices.
#include "include/FrameRecords.h"
#include "include/WindowMessageIds.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PluginEntry.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <cstring>
#include <string>
#include <vector>

namespace {

// While true, TZ_CreateQtWidget returns false and leaves both out parameters untouched.
bool refuseCreate = false;
// Counts widgets really built; handing out the living one again adds nothing, and TestPlugin_Reset
// leaves the count as it is.
int createdCount = 0;
QByteArray stateAnswer;                   // written into the frame's buffer as it is
std::vector<std::string> lastStateList;   // what WM_PLUGIN_STATE_LIST carried
int stateListCount = 0;
bool singleWidget = false;                // hand out one widget again while it lives
// A QPointer turns null when its widget is destroyed, so single-widget mode then falls through to
// building a new one.
QPointer<QWidget> lastWidget;
int openedCount = 0;                      // WM_PLUGIN_FUNCTION_OPENED received
FunctionOpenRecord lastOpened{};
LPARAM lastOpenedParam = 0;
HWND lastOpenedWindow = 0;

// Answers the three plug-in messages by copying data into or out of the file's variables; other
// events go on to QWidget.
class StateWidget : public QWidget
{
public:
    explicit StateWidget(QWidget* parent) : QWidget(parent) {}

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        const MSG* msg = static_cast<const MSG*>(message);
        // The pointer is an MSG only for this event type, so the type is tested before any field
        // is read.
        if (eventType != "windows_generic_MSG" || !msg)
            return QWidget::nativeEvent(eventType, message, result);
        if (msg->message == WM_PLUGIN_QUERY_STATE) {
            // Neither a length nor an ending zero is written; the buffer in wParam must hold at
            // least stateAnswer.size() bytes.
            std::memcpy(reinterpret_cast<char*>(msg->wParam), stateAnswer.constData(), size_t(stateAnswer.size()));
            return true;
        }
        if (msg->message == WM_PLUGIN_FUNCTION_OPENED) {
            // The record is copied by value, so TestPlugin_LastOpened does not depend on how long
            // the sender keeps it.
            std::memcpy(&lastOpened, reinterpret_cast<const void*>(msg->wParam), sizeof(lastOpened));
            lastOpenedParam = msg->lParam;
            lastOpenedWindow = win32::handleOf(this);
            ++openedCount;
            return true;
        }
        if (msg->message == WM_PLUGIN_STATE_LIST) {
            // wParam points at a vector in the same process; the strings are copied, not
            // referenced.
            lastStateList = *reinterpret_cast<const std::vector<std::string>*>(msg->wParam);
            ++stateListCount;
            return true;
        }
        return QWidget::nativeEvent(eventType, message, result);
    }
};

} // namespace

PANELHUB_PLUGIN_EXPORT int TZ_RegistInit()
{
    const QByteArray title = win32::toGbk(QStringLiteral("测试模块"));
    TZ_RegistWndInfo(10000, 19001, 1, title.constData(), title.constData(), nullptr, nullptr, "TestMax", "TestMin",
                     1, nullptr, 1);
    return 19001;
}

PANELHUB_PLUGIN_EXPORT bool TZ_CreateQtWidget(QWidget* parent, QWidget** widget, int* windowId)
{
    if (refuseCreate)
        return false;
    // Only a widget that still lives is handed out again, and the given parent is then ignored.
    if (singleWidget && lastWidget) {
        *widget = lastWidget;
        *windowId = int(win32::handleOf(lastWidget));
        return true;
    }
    auto* created = new StateWidget(parent);
    lastWidget = created;
    created->hide();
    *widget = created;
    *windowId = int(win32::handleOf(created));
    ++createdCount;
    return true;
}

PANELHUB_PLUGIN_EXPORT void TestPlugin_SetRefuse(bool refuse)
{
    refuseCreate = refuse;
}

PANELHUB_PLUGIN_EXPORT int TestPlugin_CreatedCount()
{
    return createdCount;
}

// The length is passed separately, so the answer may contain zero bytes.
PANELHUB_PLUGIN_EXPORT void TestPlugin_SetStateAnswer(const char* bytes, int length)
{
    stateAnswer = QByteArray(bytes, length);
}

PANELHUB_PLUGIN_EXPORT int TestPlugin_StateListCount()
{
    return stateListCount;
}

PANELHUB_PLUGIN_EXPORT int TestPlugin_StateListSize()
{
    return int(lastStateList.size());
}

// The index must lie in 0 to TestPlugin_StateListSize() - 1. The returned pointer refers into
// lastStateList and lasts only until the next list message or reset.
PANELHUB_PLUGIN_EXPORT const char* TestPlugin_StateListEntry(int index, int* length)
{
    *length = int(lastStateList[size_t(index)].size());
    return lastStateList[size_t(index)].data();
}

PANELHUB_PLUGIN_EXPORT void TestPlugin_SetSingleWidget(bool single)
{
    singleWidget = single;
}

PANELHUB_PLUGIN_EXPORT int TestPlugin_OpenedCount()
{
    return openedCount;
}

// The record, second parameter and receiving window of the last WM_PLUGIN_FUNCTION_OPENED.
PANELHUB_PLUGIN_EXPORT void TestPlugin_LastOpened(FunctionOpenRecord* record, LPARAM* lParam, HWND* window)
{
    *record = lastOpened;
    *lParam = lastOpenedParam;
    *window = lastOpenedWindow;
}

PANELHUB_PLUGIN_EXPORT void TestPlugin_Reset()
{
    refuseCreate = false;
    singleWidget = false;
    // Only forgets the widget; it is not deleted here.
    lastWidget = nullptr;
    openedCount = 0;
    lastOpened = FunctionOpenRecord{};
    lastOpenedParam = 0;
    lastOpenedWindow = 0;
    stateAnswer.clear();
    lastStateList.clear();
    stateListCount = 0;
}
