#pragma once

#include "platform/win32/Win32Types.h"
#include <cstddef>
#include <cstdint>

class QWidget;

#pragma pack(push, 1)
// One registered window type, as TZ_RegistWndInfo stored it and TZ_GetRegitWnd hands it out
// (arrays of stride 1182). Texts are GBK and always NUL-terminated within their field.
struct PluginRegistration
{
    std::int32_t  groupId;            // menu group: 10000 ... 60000
    std::int32_t  windowId;
    std::int32_t  kind;               // third registration argument; 1 for every module
    char          name[256];          // first title argument
    char          title[128];         // second title argument: the menu and tab title
    std::uint32_t runtimeClassRef;    // non-zero when the module registered a runtime class
    std::uint32_t moduleInstanceRef;  // non-zero when the module gave its module instance
    char          maxSizeKey[256];    // settings key of the window's maximised size
    char          minSizeKey[260];    // settings key of the window's minimised size
    char          text[260];          // free text of the registration; usually empty
    std::uint8_t  embed;              // 1: show the module's native window inside a tab
    std::uint8_t  collectState;       // 1: the frame asks its instances for a state text at close
};

// One open window instance, as TZ_GetWnd and TZ_GetActiveWnd hand them out (stride 1214).
struct OpenWindowRecord
{
    std::int32_t       state;         // 1 while open
    HWND               hwnd;          // the instance's window handle; 0 when it has none
    std::int64_t       instance;      // instance number within its window type, from 1
    std::int32_t       qtWidget;      // 1: a Qt widget of TZ_CreateQtWidget; 0: a runtime-class window
    char               reserved[12];
    PluginRegistration registration;  // copy of the window type's registration
};
#pragma pack(pop)

static_assert(sizeof(PluginRegistration) == 1182);
static_assert(offsetof(PluginRegistration, windowId) == 4);
static_assert(offsetof(PluginRegistration, title) == 268);
static_assert(offsetof(PluginRegistration, runtimeClassRef) == 396);
static_assert(offsetof(PluginRegistration, minSizeKey) == 660);
static_assert(offsetof(PluginRegistration, text) == 920);
static_assert(offsetof(PluginRegistration, embed) == 1180);
static_assert(offsetof(PluginRegistration, collectState) == 1181);

static_assert(sizeof(OpenWindowRecord) == 1214);
static_assert(offsetof(OpenWindowRecord, hwnd) == 4);
static_assert(offsetof(OpenWindowRecord, registration) == 32);
static_assert(offsetof(OpenWindowRecord, registration) + offsetof(PluginRegistration, windowId) == 36);
static_assert(offsetof(OpenWindowRecord, registration) + offsetof(PluginRegistration, collectState) == 1213);

constexpr int PLUGIN_REGISTRATION_SIZE = 1182;
constexpr int OPEN_WINDOW_RECORD_SIZE = 1214;

// What a module without a Qt widget of its own registers as its runtime class: the registry
// creates the module's window from it when the window is first asked for.
struct PanelRuntimeClass
{
    const char* className;
    QWidget* (*createWindow)(QWidget* parent);
};
