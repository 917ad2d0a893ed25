#pragma once

#include "platform/win32/Win32Types.h"

// Window messages that cross deliverables. The numbers are fixed: modules, the frame and the
// platform libraries post them to each other by handle.

// Answers of the trading back end and of the market-data library; the first parameter
// points to an AnswerHead that the receiver copies at once.
constexpr UINT WM_TRADE_ANSWER = WM_USER + 801;
constexpr UINT WM_MARKET_ANSWER = WM_USER + 901;

// A module re-reads its OEM settings and trade parameters.
constexpr UINT WM_TRADESET_CHANGED = WM_USER + 258;

// Inside the ETF module: the first parameter points to a copy of a stock snapshot.
constexpr UINT WM_STOCK_SNAPSHOT = 8080;

// Posted by the basket manager to every open module window after the stored baskets changed.
constexpr UINT WM_COMB_BASKETS_CHANGED = 2224;

// Posted by the lock-screen facility to every open module window: wParam 0 hides the open
// message boxes, any other value shows them again.
constexpr UINT WM_LOCKSCREEN_STATE = 5121;

// Sent to the frame's main window by modules, and by the frame to module windows.
constexpr UINT WM_FRAME_SWALLOW = 0x402;           // taken and dropped
constexpr UINT WM_FRAME_RESTART = 0x403;
constexpr UINT WM_FRAME_OPEN_FUNCTION = 0x509;     // wParam: FunctionOpenRecord*; opens a further instance
constexpr UINT WM_FRAME_SET_TITLE = 0x510;         // wParam: FunctionOpenRecord*
constexpr UINT WM_PLUGIN_FUNCTION_OPENED = 0x511;  // tab host to a module window
constexpr UINT WM_PLUGIN_QUERY_STATE = 0x513;      // wParam: zeroed 2048-byte buffer for a state text
constexpr UINT WM_FRAME_FORWARD = 0x1402;          // passed on to the active module window
constexpr UINT WM_PLUGIN_STATE_LIST = 0x1403;      // wParam: std::vector<std::string>*, valid during the call

// Login and site dialogs.
constexpr UINT WM_TRADE_SPEED_RESULT = WM_USER + 11;   // from the trade connection's speed test
constexpr UINT WM_MARKET_SPEED_RESULT = WM_USER + 12;  // from the market-data library's speed test
constexpr UINT WM_LOGIN_ANSWER = WM_USER + 13;         // from the business core
constexpr UINT WM_SAFE_KEYBOARD = 5000;                // from the business core's virtual keyboard

static_assert(WM_TRADE_ANSWER == 1825);
static_assert(WM_MARKET_ANSWER == 1925);
static_assert(WM_TRADESET_CHANGED == 1282);
static_assert(WM_PLUGIN_FUNCTION_OPENED == WM_USER + 0x111);
static_assert(WM_TRADE_SPEED_RESULT == 1035);
static_assert(WM_MARKET_SPEED_RESULT == 1036);
static_assert(WM_LOGIN_ANSWER == 1037);
