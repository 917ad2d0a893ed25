#pragma once

#include "platform/win32/Win32Types.h"
#include <functional>
#include <memory>

class CTZCore_SearchAndSort;
class QWidget;

namespace comb {

// Module-wide state of the combination module (GUI thread only).
class CombModule
{
public:
    // The native window of the newest main widget; every internal message goes there.
    static HWND mainWindow();
    static void setMainWindow(HWND window);

    // The spreadsheet import's open file dialog, null when none is open.
    static QWidget* importFileDialog();
    static void setImportFileDialog(QWidget* dialog);

    // The one sorter of the module's record lists.
    static CTZCore_SearchAndSort& sorter();

    // Posts message to the main window with wParam pointing to a copy of record that the
    // message owns: it lives until the handler returned, or until the message is dropped.
    template <typename Record>
    static bool postRecordCopy(UINT message, const Record& record, LPARAM lParam = 0)
    {
        auto copy = std::make_shared<Record>(record);
        return postOwned(message, copy.get(), lParam, [copy]() mutable { copy.reset(); });
    }

private:
    static bool postOwned(UINT message, void* data, LPARAM lParam, std::function<void()> release);
};

} // namespace comb
