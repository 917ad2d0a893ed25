#include "fundbasket/bridge/modulemetatypes.h"

#include "fundbasket/common/etfrecords.h"
#include <QList>
#include <QMetaType>
#include <QString>
#include <mutex>
#include <vector>

const char* const ModuleMetaTypes::Names[7] = {"ETFMonitor",  "QList<ETFMonitor>", "BasketListInfo",
                                               "QList<BasketListInfo>", "UiBasketSet", "QList<QString>",
                                               "CostRecord"};

namespace {

// Removes the module's own types when the module's code leaves the process, so that no entry
// of the type table points into unloaded code. QList<QString> is Qt's own type and stays.
struct Unregistration
{
    std::vector<int> ids;
    ~Unregistration()
    {
        for (int id : ids)
            QMetaType::unregisterType(id);
    }
};

Unregistration unregistration;

} // namespace

void ModuleMetaTypes::registerAll()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        // each list type gets its sequential-iterable converter with its registration
        unregistration.ids = {
            qRegisterMetaType<ETFMonitor>(Names[0]),
            qRegisterMetaType<QList<ETFMonitor>>(Names[1]),
            qRegisterMetaType<BasketListInfo>(Names[2]),
            qRegisterMetaType<QList<BasketListInfo>>(Names[3]),
            qRegisterMetaType<UiBasketSet>(Names[4]),
            qRegisterMetaType<CostRecord>(Names[6]),
        };
        qRegisterMetaType<QList<QString>>(Names[5]);
    });
}
