#pragma once

#include "fundbasket/common/etfrecords.h"
#include "include/ETFMonitorRecords.h"
#include "include/MarketRecords.h"
#include "include/SnapshotRecords.h"
#include <QList>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// The figures of the ETF monitor list, apart from where the market worker gets its data:
// rows filled from the arbitrage monitor answer, their fees, profits and prices, and the two
// lists handed to the GUI.
class EtfListFigures
{
public:
    // What the list keeps of one ETF for the day.
    struct EtfEntry
    {
        char          code[24];
        std::int32_t  creationUnit;
        std::uint8_t  arbitrageable;
    };

    // The fee rates (per mille) of one market that the profits use.
    struct MarketFees
    {
        double etfSellRate = 0;         // fee index 5 / 17
        double componentBuyRate = 0;    // 0 / 12
        double etfBuyRate = 0;          // 4 / 16
        double componentSellRate = 0;   // 1 / 13
        double componentSellRate2 = 0;  // 3 / 15
    };

    // Fills the rows from the monitor records: a row per code, kept in the order in which the
    // rows were first made; no records empties the rows.
    static void fillRows(std::vector<ETFMonitor>& rows, const CTZDCM_struETFArbMonitorData* records, int count);

    // The fees and profits of a row of market 0 or 1 (a row of another market keeps them).
    static void computeFees(ETFMonitor& row, const MarketFees& shenzhen, const MarketFees& shanghai);
    // Name (when the row has none), prices, change and premium rate from the ETF's snapshot.
    static void applySnapshot(ETFMonitor& row, const CTZDCM_struStockMarketData& snapshot);
    // The day's facts of the ETF: arbitrageable flag and the value of one creation unit.
    static void applyEntry(ETFMonitor& row, const EtfEntry& entry);

    // A Shenzhen ETF whose list carries the cash line "159900" and no Shanghai stock: its
    // arbitrage is not estimated. codes: the stock code map (a constituent not in it counts as
    // a Shenzhen stock).
    static bool isCrossMarketBasket(const EtfFullInfo& info, const std::map<std::string, STTZ_SecurityCode>& codes);
    // The same with the markets of the stock code map by code (the list's walk over many ETFs).
    static bool isCrossMarketBasket(const EtfFullInfo& info, const std::unordered_map<std::string, int>& marketOf);

    // The rows as the two lists of the GUI, Shenzhen and Shanghai: the 5116, 5117 and 5119
    // funds dropped, rows of other markets dropped, rowFlag 0.
    static void splitLists(const std::vector<ETFMonitor>& rows, QList<ETFMonitor>& shenzhen, QList<ETFMonitor>& shanghai);
};
