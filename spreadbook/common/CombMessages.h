#pragma once

#include "include/WindowMessageIds.h"
#include "platform/win32/Win32Types.h"

// The combination module's own window messages. Every window of the module posts or sends
// them to the main window handle (CombModule::mainWindow); the main widget routes them to the
// tab that acts. Messages whose first parameter points to data (a basket item list, a position
// record) carry a copy that the message owns (CombModule::postRecordCopy), so the sender may
// change its buffers at once. The message layer is in-process only: no other process can
// reach these handles, so the raw pointers never come from outside.
namespace comb {

constexpr UINT WM_COMB_SHOW_SAMPLES = 3525;       // wParam: std::vector<BasketItemRecord>* or 0
constexpr UINT WM_COMB_POS_SELECTED = 3530;       // wParam: position id text or 0; lParam 1 = bring the summary to the front
constexpr UINT WM_COMB_POS_ACTIVATED = 3531;      // wParam: ArbPositionRecord*
constexpr UINT WM_COMB_REFRESH_QUERY = 3533;      // no parameters
constexpr UINT WM_COMB_POS_DELETED = 3534;        // wParam 1 = all; lParam: deleted id text or 0
constexpr UINT WM_COMB_REFRESH_POSLIST = 3535;    // no parameters
// wParam: code text; lParam: not-traded state 0/1. wParam 0 brackets a run of toggles of one
// press: lParam 1 before the first, 0 after the last (the trade tab recomputes once then).
constexpr UINT WM_COMB_SAMPLE_TOGGLED = 3537;

} // namespace comb
