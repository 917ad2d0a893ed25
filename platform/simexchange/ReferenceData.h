#pragma once

#include "ConvertibleBond.h"
#include "EtfBasket.h"
#include "Instrument.h"
#include "NewIssue.h"
#include "SimTypes.h"
#include <map>
#include <string>
#include <vector>

namespace sim {

// A position a demo account holds when the run starts (holdings.tsv).
struct InitialHolding
{
    std::string account;
    CodeRef ref;
    char direction = 'L';
    std::int64_t quantity = 0;
    std::int64_t costPrice = 0;   // x10000
};

// The simulated market's reference data, read from the tab-separated files of one folder
// (stocks, indices, ETFs with their lists, bonds, new issues, futures, options, Hong Kong
// shares, initial holdings). The day's limits are derived here from the previous closes.
class ReferenceData
{
public:
    // False with a message in error when a file is missing or broken; bad rows are skipped
    // with a line in warnings.
    bool load(const std::string& folder, int tradingDate, double hkdRate, std::string& error,
              std::vector<std::string>& warnings);

    const std::map<CodeRef, Instrument>& instruments() const { return m_instruments; }
    const Instrument* find(const CodeRef& ref) const;
    const std::vector<EtfBasket>& etfs() const { return m_etfs; }
    const EtfBasket* findEtf(const std::string& code, int market) const;   // trading or creation code
    const std::vector<ConvertibleBond>& bonds() const { return m_bonds; }
    const std::vector<NewIssue>& newIssues() const { return m_newIssues; }
    const std::map<CodeRef, std::vector<CodeRef>>& indexMembers() const { return m_indexMembers; }
    const std::vector<InitialHolding>& holdings() const { return m_holdings; }

    // "<program folder>/simmarket" (win32::programFolder), wherever the program was started.
    static std::string defaultFolder();

private:
    bool loadStocks(const std::string& folder, std::string& error);
    bool loadHongKong(const std::string& folder, std::string& error);
    bool loadBonds(const std::string& folder, std::string& error);
    bool loadEtfs(const std::string& folder, std::string& error, std::vector<std::string>& warnings);
    bool loadIndices(const std::string& folder, std::string& error, std::vector<std::string>& warnings);
    bool loadFutures(const std::string& folder, std::string& error);
    bool loadOptions(const std::string& folder, std::string& error, std::vector<std::string>& warnings);
    bool loadNewIssues(const std::string& folder, std::string& error);
    bool loadHoldings(const std::string& folder, std::string& error, std::vector<std::string>& warnings);
    std::vector<CodeRef> membersOf(const std::string& rule, std::vector<std::string>& warnings) const;
    bool add(Instrument instrument, std::string& error);

    int m_date = 0;
    double m_hkdRate = 1;
    std::map<CodeRef, Instrument> m_instruments;
    std::vector<EtfBasket> m_etfs;
    std::vector<ConvertibleBond> m_bonds;
    std::vector<NewIssue> m_newIssues;
    std::map<CodeRef, std::vector<CodeRef>> m_indexMembers;
    std::vector<InitialHolding> m_holdings;
};

} // namespace sim
