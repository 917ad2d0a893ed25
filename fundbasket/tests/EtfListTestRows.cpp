/*
 * Builds the zeroed fixed-size records that list tests feed in and reads their codes back as
 * strings; rankedRows goes through rankedRow to monitorRow, so ranked rows share the same base.
 */
#include "EtfListTestRows.h"

#include "platform/win32/CodePage.h"
#include <cstring>

namespace etflisttest {

ETFMonitor monitorRow(const char* code, const QString& name, int market)
{
    ETFMonitor row;
    std::memset(&row, 0, sizeof row);
    // The copy stops one byte short of the field, so the last zero from memset stays and an
    // overlong code is cut but still terminated.
    std::strncpy(row.code, code, sizeof row.code - 1);
    win32::copyGbk(row.name, int(sizeof row.name), name);
    row.market = market;
    row.arbitrageable = 1;
    return row;
}

ETFMonitor rankedRow(const char* code, double profit, int market)
{
    ETFMonitor row = monitorRow(code, QString(), market);
    row.premiumProfit = profit;
    // Staying 1.0 below keeps profit the larger of the two: 2.5 gives 2.5 and 1.5, -3 gives -3 and
    // -4.
    row.discountProfit = profit - 1.0;
    return row;
}

QList<ETFMonitor> rankedRows(const std::vector<std::pair<const char*, double>>& rows, int market)
{
    QList<ETFMonitor> list;
    for (const auto& [code, profit] : rows)
        list.append(rankedRow(code, profit, market));
    return list;
}

STTZ_SecurityCode securityCode(const char* code, const QString& name, int market)
{
    STTZ_SecurityCode entry;
    std::memset(&entry, 0, sizeof entry);
    std::strncpy(entry.code, code, sizeof entry.code - 1);
    win32::copyGbk(entry.name, int(sizeof entry.name), name);
    entry.market = market;
    return entry;
}

std::vector<std::string> codesOf(const QList<ETFMonitor>& rows)
{
    std::vector<std::string> codes;
    for (const ETFMonitor& row : rows)
        codes.emplace_back(row.code, strnlen(row.code, sizeof row.code));
    return codes;
}

} // namespace etflisttest
