/*
 * Keeps the module's shared window references and sorter, and posts messages that own their data
 * to the main window. The handle is read at the moment of the post, so setMainWindow has to come
 * first.
 */
#include "spreadbook/common/CombModule.h"

#include "platform/baseutil/CTZCore_SearchAndSort.h"
#include "platform/win32/WindowMessages.h"
#include <QPointer>
#include <QWidget>

namespace comb {

namespace {

HWND g_mainWindow = 0;
// QPointer becomes null by itself when the dialog is destroyed, so a closed and deleted dialog
// leaves no dangling pointer.
QPointer<QWidget> g_importFileDialog;

} // namespace

HWND CombModule::mainWindow()
{
    return g_mainWindow;
}

void CombModule::setMainWindow(HWND window)
{
    g_mainWindow = window;
}

QWidget* CombModule::importFileDialog()
{
    return g_importFileDialog.data();
}

void CombModule::setImportFileDialog(QWidget* dialog)
{
    g_importFileDialog = dialog;
}

CTZCore_SearchAndSort& CombModule::sorter()
{
    static CTZCore_SearchAndSort sorter;
    return sorter;
}

bool CombModule::postOwned(UINT message, void* data, LPARAM lParam, std::function<void()> release)
{
    return win32::postMessageUntilHandled(g_mainWindow, message, reinterpret_cast<WPARAM>(data), lParam,
                                          std::move(release)) != 0;
}

} // namespace comb
