// The module's two entry points for the window registry.
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PluginEntry.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "spreadbook/shell/spreadbook.h"
#include <QByteArray>

namespace {

// converted once, when the module is loaded
const QByteArray registryTitle = win32::toGbk(QStringLiteral("QT-沪深Tessvar"));

} // namespace

// The returned number is the same id that is registered here. The title bytes live at namespace
// scope, so their pointers stay valid after the call.
PANELHUB_PLUGIN_EXPORT int TZ_RegistInit()
{
    TZ_RegistWndInfo(40000, 10120, 1, registryTitle.constData(), registryTitle.constData(), nullptr, nullptr,
                     "BasketStraMax", "BasketStraMin", 1, nullptr, 0);
    return 10120;
}

// On failure neither output is written, so the caller must go by the return value. On success the
// widget is handed over hidden.
PANELHUB_PLUGIN_EXPORT bool TZ_CreateQtWidget(QWidget* parent, QWidget** widget, int* windowId)
{
    auto* created = new comb::spreadbook(parent);
    if (!created->isConstructed()) {
        created->close();
        delete created;
        return false;
    }
    created->hide();
    *widget = created;
    *windowId = int(win32::handleOf(created));
    return true;
}
