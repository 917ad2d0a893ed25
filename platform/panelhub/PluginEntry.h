#pragma once

// The two entry points every plug-in module exports under their plain C names. The registry
// resolves them by name after loading the module from the program folder's plugins/.
class QWidget;

#define PANELHUB_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// Registers the module's window with TZ_RegistWndInfo; returns its window id (0 for a module
// that registered a runtime class).
PANELHUB_PLUGIN_EXPORT int TZ_RegistInit();
// Creates the module's main widget (hidden) under parent; false when no trading account is
// logged in and the forced login failed; on failure neither output is written.
PANELHUB_PLUGIN_EXPORT bool TZ_CreateQtWidget(QWidget* parent, QWidget** widget, int* windowId);

using TZ_RegistInitProc = int (*)();
using TZ_CreateQtWidgetProc = bool (*)(QWidget* parent, QWidget** widget, int* windowId);
