#pragma once

#include "include/AccountTypes.h"
#include <string>
#include <vector>

// Exports of the login library.

// Runs the login for the mode: 1 when an account of the wanted kind is logged in (already,
// or by this run), -2 when the user lacks the right (after a message box), 0 when the dialog
// was cancelled or closed. The lock-screen hook of the window registry is stopped while it
// runs and started again afterwards unless keepHookStopped is set (the frame's start-up
// login, which also creates the market-data servers). The parent is not used: the dialog is
// a top-level window.
int DoModalLoginWnd(void* parent, LoginMode mode, bool keepHookStopped);

// The menu-authority strings of the last successful login (none so far).
std::vector<std::string> GetMenuAuth();

// The trade password typed in the last successful login (UTF-8); empty before one.
std::string GetMgrPassword();
