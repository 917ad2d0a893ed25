#pragma once

#include <QLoggingCategory>

// Diagnostics of the platform layer; it sits below the terminal's own log library.
Q_DECLARE_LOGGING_CATEGORY(lcWin32)
