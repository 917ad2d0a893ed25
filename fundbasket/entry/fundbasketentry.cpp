// The module's two entry points for the window registry.
#include "fundbasket/common/constants.h"
#include "fundbasket/main/fundbasket.h"
#include "fundbasket/main/loginstatusquery.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PluginEntry.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "signon/LoginEntry.h"
#include <QByteArray>
#include <cstdint>

namespace {

// converted once, when the module is loaded
const QByteArray registryTitle = win32::toGbk(RegistryTitle);

} // namespace

// Both title pointers point into registryTitle, which lives as long as the module. The 20101
// returned is the id just registered.
PANELHUB_PLUGIN_EXPORT int TZ_RegistInit()
{
    TZ_RegistWndInfo(20000, 20101, 1, registryTitle.constData(), registryTitle.constData(), nullptr, nullptr,
                     "ETFTradeMax", "ETFTradeMin", 1, nullptr, 0);
    return 20101;
}

PANELHUB_PLUGIN_EXPORT bool TZ_CreateQtWidget(QWidget* parent, QWidget** widget, int* winId)
{
    {
        // The inner block ends the query's life before the main widget is built.
        const LoginStatusQuery query;
        if (!query.isLoggedIn()) {
            void* parentWindow =
                parent ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(win32::handleOf(parent))) : nullptr;
            // Only a result of 1 goes on. Otherwise the function returns false and leaves widget
            // and winId untouched, so the caller must test the result before it reads them.
            if (DoModalLoginWnd(parentWindow, LOGIN_NORMAL, false) != 1)
                return false;
        }
    }
    auto* created = new fundbasket(parent);
    *widget = created;
    *winId = int(win32::handleOf(created));
    return true;
}
