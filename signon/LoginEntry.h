#pragma once

#include "include/AccountTypes.h"

// Runs the login dialog modally without a parent (parent is not used). The registry's
// lock-screen hook is stopped first; with keepHookStopped false it is started again before
// the call returns. Returns 1 when a trading account is logged in and 0 when the dialog was
// cancelled.
int DoModalLoginWnd(void* parent, LoginMode mode, bool keepHookStopped);
