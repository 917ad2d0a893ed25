#include "frame/startup/TradeBackEndLoader.h"

#include "frame/startup/AppConfig.h"
#include "platform/tradehub/TradeBackEnd.h"
#include <QLibrary>

QString TradeBackEndLoader::AdapterName(QString configPath)
{
    QString name;
    ReadConfigValue(configPath, "OEMSET", "BackEnd", "TradeAdapter", QString::fromLatin1(kDefaultAdapter), name);
    return name.trimmed();
}

bool TradeBackEndLoader::Install(const QString& folder, const QString& adapter, QString& error)
{
    // a file of the program folder only: the setting never reaches a library elsewhere
    if (adapter.isEmpty() || adapter.contains('/') || adapter.contains('\\') || adapter == "." || adapter == "..") {
        error = QStringLiteral("the trade back end \"%1\" is not a file name of the program folder").arg(adapter);
        return false;
    }
    QLibrary library(folder + "/" + adapter);
    if (!library.load()) {
        error = library.errorString();
        return false;
    }
    const auto install = reinterpret_cast<InstallTradeBackEndFunction>(library.resolve(installTradeBackEndName));
    if (!install) {
        error = QStringLiteral("%1 has no %2").arg(adapter, QString::fromLatin1(installTradeBackEndName));
        library.unload();
        return false;
    }
    install();   // the library is never unloaded: its functions serve until the process ends
    return true;
}
