#pragma once

#include "fundbasket/common/etfrecords.h"
#include "include/MarketRecords.h"
#include <QList>
#include <QString>
#include <string>
#include <vector>

namespace etflisttest {

// An ETF monitor row with the code, name (GBK) and market and every figure zero; figures are
// set by the test.
ETFMonitor monitorRow(const char* code, const QString& name = QString(), int market = 0);
// A row whose smart-sort key (the larger profit) is profit.
ETFMonitor rankedRow(const char* code, double profit, int market = 0);
// A list of ranked rows: codes and their profits.
QList<ETFMonitor> rankedRows(const std::vector<std::pair<const char*, double>>& rows, int market = 0);
STTZ_SecurityCode securityCode(const char* code, const QString& name = QString(), int market = 0);
// The codes of the rows, in order.
std::vector<std::string> codesOf(const QList<ETFMonitor>& rows);

} // namespace etflisttest
