// A plug-in for the registry tests whose window comes from a runtime class.
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PluginEntry.h"
#include <QLabel>

namespace {

QWidget* createNativeWindow(QWidget* parent)
{
    auto* window = new QLabel("native", parent);
    window->setObjectName("nativeTestWindow");
    return window;
}

const PanelRuntimeClass nativeClass = {"CDlgNativeTest", &createNativeWindow};
int moduleInstance = 0;

} // namespace

PANELHUB_PLUGIN_EXPORT int TZ_RegistInit()
{
    TZ_RegistWndInfo(50000, 59001, 1, "native", "native", &moduleInstance,
                     const_cast<PanelRuntimeClass*>(&nativeClass), "NativeMax", "NativeMin", 1, "free text", 0);
    return 0;
}
