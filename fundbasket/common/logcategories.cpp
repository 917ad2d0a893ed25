#include "fundbasket/common/logcategories.h"

Q_LOGGING_CATEGORY(logMarket, "fundbasket.logmarket", QtWarningMsg)
Q_LOGGING_CATEGORY(logNormal, "fundbasket.lognormal")
