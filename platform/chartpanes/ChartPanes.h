#pragma once

#include "platform/win32/Win32Types.h"

// The intraday chart window that the trading modules host: a child window of the window
// behind the parent handle showing one code's name, last price and its minute series
// (price over volume) from the market-data library's minute cache. Every call is harmless
// with a null or dead chart handle. GUI thread.

// Creates the chart inside the parent window at rect (right and bottom inclusive) and
// stores its handle; 0 done, -1 when the parent handle names no live widget (handle null).
// className and controlId are kept for the caller's bookkeeping; title is UTF-8.
int CreateMarketAnslysis(void*& chart, const char* className, const char* title, DWORD style, RECT rect,
                         HWND parent, int controlId);
// When the virtual key is pressed in the chart, the message (wParam 0, lParam 0) is sent to
// the window. 0 done, -1 for a dead chart.
int SetMarketAnslysisSelfDefKey(void* chart, HWND window, int virtualKey, UINT message);
int SetMarketAnslysisSize(void* chart, RECT rect);
// Shows the code of the market (TZ_ENUM_MARKET, code text in the local code page).
int SetMarketAnslysisStockCode(void* chart, int market, const char* code);
// Destroys the chart window.
int CloseMarketAnslysis(void* chart);
