#include "fundbasket/common/logcategories.h"

Q_LOGGING_CATEGORY(logMarket, "fundbasket.logmarket", QtWarningMsg)
// life-cycle lines of the workers: off unless asked for (QT_LOGGING_RULES="fundbasket.lognormal.debug=true")
Q_LOGGING_CATEGORY(logNormal, "fundbasket.lognormal", QtInfoMsg)
