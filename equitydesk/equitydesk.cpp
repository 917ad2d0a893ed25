// The module's two exports: its registration with the window registry and the creation of
// its window.
#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/TZDialog_equitydesk.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PluginEntry.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QByteArray>

PANELHUB_PLUGIN_EXPORT int TZ_RegistInit()
{
    // Both titles handed over below point into this local array, so it has to live until the
    // registration call returns.
    const QByteArray title = win32::toGbk(QStringLiteral("QT-沪深交易"));
    TZ_RegistWndInfo(10000, equitydesk::kModuleWindowId, 1, title.constData(), title.constData(), nullptr, nullptr,
                     "StockTradeMax", "StockTradeMin", 1, nullptr, 0);
    return equitydesk::kModuleWindowId;
}

// A failed login returns false and leaves *widget and *winId unwritten. Either pointer may be null
// if the caller does not want that value.
PANELHUB_PLUGIN_EXPORT bool TZ_CreateQtWidget(QWidget* parent, QWidget** widget, int* winId)
{
    auto* window = new TZDialog_equitydesk(parent);
    if (!window->loginOk) {
        // With the attribute cleared, close() schedules no deletion of its own and the delete
        // below stays the only one.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->close();
        delete window;
        return false;
    }
    window->hide();
    if (widget)
        *widget = window;
    if (winId)
        *winId = int(win32::handleOf(window));
    return true;
}
