/*
 * Loads the re-entry value from an ini file and the price-check byte from the trade settings into
 * atomics, so readers need no lock. instance() runs the first load inside its static's
 * initialization, so none of its callers gets the object before that load is done. The transaction
 * and logger ids are plain module variables filled during a load, which is why their getters call
 * instance() first.
 */
#include "fundbasket/workers/settings/oemsetmanager.h"

#include "fundbasket/common/logcategories.h"
#include "fundbasket/workers/settings/programfolder.h"
#include "fundbasket/workers/settings/tradesetparams.h"
#include "platform/portfoliostore/PortfolioTransaction.h"
#include "platform/prefstore/PrefStore.h"
#include "platform/tracelib/Log4zManager.h"
#include <QSettings>
#include <mutex>

namespace {

std::once_flag moduleSetUp;
std::string transactionId;
int loggerId = zsummer::log4z::LOG4Z_INVALID_LOGGER_ID;

QString defaultIniPath()
{
    return runningProgramFolder() + "/config/OEMSET.ini";
}

} // namespace

OemSetManager* OemSetManager::instance()
{
    static OemSetManager* const manager = [] {
        static OemSetManager created;
        qCDebug(logNormal) << "create OemSetManager";
        created.load(defaultIniPath());
        return &created;
    }();
    return manager;
}

OemSetManager::~OemSetManager()
{
    qCDebug(logNormal) << "delete OemSetManager";
}

void OemSetManager::load(const QString& iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    // The default -1 covers a missing key; text that is not a number comes out as 0.
    m_nReEntrust.store(ini.value(QStringLiteral("System/ReEntrust"), -1).toInt());
    // the transaction and the logger belong to the module, not to one reading of the file
    std::call_once(moduleSetUp, [] {
        TZ_COMPOS_CreateTransaction(transactionId, "ETF");
        loggerId = zsummer::log4z::ILog4zManager::getInstance()->createLogger("etf");
    });
    reloadParams();
}

void OemSetManager::reloadParams()
{
    const QByteArray block = TradeSetParams::current().param(TRADESET_PARAM_PRICE_CHECK);
    // An empty block leaves the last value in place; otherwise the first byte alone decides.
    if (!block.isEmpty())
        m_nValidPrice.store(static_cast<std::uint8_t>(block.at(0)));
}

std::string OemSetManager::etfTransactionId()
{
    instance();
    return transactionId;
}

int OemSetManager::etfLoggerId()
{
    instance();
    return loggerId;
}
