#pragma once

#include "platform/win32/Win32Types.h"
#include <QString>

class CTZTradeBase;
class QObject;
struct AnswerHead;

// Values that the stock module's windows share (one set per loaded module) and the module's
// private window messages. GUI thread.
namespace equitydesk {

// Private window messages.
constexpr UINT WM_SHOW_PREPLACED_ORDERS = 5009;   // to the main window: show the pre-placed tabs
// wParam of WM_SHOW_PREPLACED_ORDERS: the orders view only, the entry area stays as it is
constexpr WPARAM kShowPrePlacedOrdersOnly = 1;
constexpr UINT WM_PREPLACED_REMOVED = 5010;       // to the pre-placed entry: a record (sent) or all (posted) deleted
constexpr UINT WM_PREPLACED_EDIT = 5011;          // to the pre-placed entry: wParam the record to change
constexpr UINT WM_TOGGLE_TRADE_AREA = 6001;       // from the chart to the main window (F12)
constexpr UINT WM_QUICK_ORDER_FILL = 31052;       // to the main window: wParam the holding record

// The module's window id, also the writer id of its operation-log entries; the sweep
// dialog's order requests and the trigger engine write under their own id.
constexpr int kModuleWindowId = 10101;
constexpr int kModuleLogId = 10101;
constexpr int kSweepAndTriggerLogId = 10001;

// Hot-key ids of the trade settings the module acts on.
constexpr int HOTKEY_BUY = 1101;
constexpr int HOTKEY_SELL = 1102;
constexpr int HOTKEY_PURCHASE = 1109;    // ETF creation
constexpr int HOTKEY_REDEEM = 1110;      // ETF redemption

struct HotKey
{
    int id;
    int code;         // Qt key value; 0 while unset
    QString text;     // the key's name for the button captions
};

// The handle of the main window built last; 0 before any.
extern HWND mainWindowHandle;
// "/System/ReEntrust" of the OEM settings, read by the main window.
extern int reEntrustMode;

// The module's hot key of an id (one of the four above); null for any other id.
HotKey* hotKeyOf(int id);
// The id of the hot key whose code is key; 0 when none is, and always 0 for key 0, so that
// an unset hot key never matches.
int hotKeyIdOf(int key);
// Back to the initial values: codes 0, texts empty (for a reload that starts afresh and tests).
void resetHotKeys();

// The main window that an object of the module belongs to: the handle of the nearest main
// window among its parents, so that each window's children post to their own window; the
// last built one (mainWindowHandle) for an object outside any.
HWND mainWindowOf(const QObject* object);

// The module's own settings kept from one opening to the next (the quick entry's hot-key
// switch): "config/EquityDesk.ini" of the program folder, or of the folder a test set (an
// empty text goes back to the program folder).
QString moduleSettingsPath();
void setModuleSettingsFolder(const QString& folder);
// "QuickOrder/HotKeys" of the module's settings; false when missing.
bool hotKeysSwitchedOn();
void keepHotKeysSwitchedOn(bool on);

// Whether a fetch of the trading core (its return value) gave the answer of head: a failed
// one writes an error line to the operation log, and the caller skips the answer.
bool answerFetched(int fetchResult, const AnswerHead& head);
// The same for a read of what the trading core keeps for the account (no answer head): while
// no answer of the function has come at all there is nothing to read and nothing is written.
bool cacheFetched(const CTZTradeBase& trade, int fetchResult, int functionId);

} // namespace equitydesk
