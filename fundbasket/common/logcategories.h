#pragma once

#include <QLoggingCategory>

// The module's diagnostic categories: "fundbasket.logmarket" for the market worker (debug and
// info off unless the logging rules turn them on) and "fundbasket.lognormal" for the settings
// store, the message bridge and the OEM settings (every level on).
Q_DECLARE_LOGGING_CATEGORY(logMarket)
Q_DECLARE_LOGGING_CATEGORY(logNormal)
