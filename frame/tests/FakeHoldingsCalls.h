/*
 * Answers the holdings trade calls from memory. A test creates the fake, which installs itself and
 * is taken out again by its destructor, fills logins and funds, runs the code under test and reads
 * the counters. Account lists and fund answers are handed out as new arrays that the caller gives
 * back through the matching release call. The functions at the end build records for addFund.
 */
#pragma once

#include "frame/status/HoldingsTradeCalls.h"
#include "platform/tradehub/FundAnswerRecords.h"
#include "platform/win32/CodePage.h"
#include <cstring>
#include <map>
#include <memory>
#include <vector>

// Logged-in accounts and fund answers as a test sets them, with the calls counted.
class FakeHoldingsCalls : public HoldingsTradeCalls
{
public:
    struct Login
    {
        int serverId;
        int accountType;
        std::shared_ptr<CTZTradeAccount> account;   // null: an item without account record
        int accountCount;
    };
    // A result other than 0 is returned without data, even if bytes are set. Bytes filled in by
    // hand need recordSize as well, since the record count comes from dividing by it.
    struct Fund
    {
        int result = 0;
        int recordSize = 0;
        std::vector<char> bytes;
    };

    std::vector<Login> logins;
    std::map<int, Fund> funds;   // by function id
    int accountQueries = 0;
    int fundQueries = 0;
    int loginRuns = 0;
    int openBlocks = 0;

    FakeHoldingsCalls() { install(this); }
    ~FakeHoldingsCalls() override { install(nullptr); }

    static std::shared_ptr<CTZTradeAccount> account(const char* text, int type)
    {
        auto record = std::make_shared<CTZTradeAccount>();
        std::memset(record.get(), 0, sizeof(CTZTradeAccount));
        // strncpy writes no terminator when the text fills all 15 bytes, so the zeroing before it
        // matters. The limit counts GBK bytes, of which a Chinese character takes two.
        std::strncpy(record->fundAccount, win32::toGbk(QString::fromUtf8(text)).constData(), 15);
        std::strncpy(record->account, record->fundAccount, 15);
        record->accountType = type;
        return record;
    }
    void login(int serverId, const char* text, int type) { logins.push_back({serverId, type, account(text, type), 1}); }

    // Repeated calls with one function id build a single answer of several records: two calls give
    // a count of 2. They must use the same Record type, as only the last size is kept, and the
    // type must bear a plain byte copy.
    template <typename Record>
    void addFund(int functionId, const Record& record)
    {
        Fund& f = funds[functionId];
        f.recordSize = int(sizeof(Record));
        const size_t at = f.bytes.size();
        f.bytes.resize(at + sizeof(Record));
        std::memcpy(f.bytes.data() + at, &record, sizeof(Record));
    }

    int GetServerAccounts(CTZDCTradeServerAccountInfo*& list, int& count) override
    {
        ++accountQueries;
        count = int(logins.size());
        list = logins.empty() ? nullptr : new CTZDCTradeServerAccountInfo[logins.size()]();
        for (size_t i = 0; i < logins.size(); ++i) {
            list[i].serverId = logins[i].serverId;
            list[i].accountType = logins[i].accountType;
            // The list only borrows the account, which logins keeps alive, so logins must not
            // change while a caller still reads the list.
            list[i].accounts = logins[i].account.get();
            list[i].accountCount = logins[i].accountCount;
        }
        ++openBlocks;
        return 0;
    }
    // Takes null too, and clears the caller's pointer, so a second release of it does nothing.
    void ReleaseServerAccounts(CTZDCTradeServerAccountInfo*& list) override
    {
        if (list)
            --openBlocks;
        delete[] list;
        list = nullptr;
    }
    // The answer depends on the function id alone; server and account are ignored. An unknown id
    // gives -1, and an entry without bytes gives its result with null data and a count of 0.
    int GetFundResponse(int, const CTZTradeAccount&, int functionId, char*& data, int& count) override
    {
        ++fundQueries;
        data = nullptr;
        count = 0;
        const auto found = funds.find(functionId);
        if (found == funds.end())
            return -1;
        if (found->second.result != 0 || found->second.bytes.empty())
            return found->second.result;
        data = new char[found->second.bytes.size()];
        std::memcpy(data, found->second.bytes.data(), found->second.bytes.size());
        count = int(found->second.bytes.size()) / found->second.recordSize;
        ++openBlocks;
        return 0;
    }
    void ReleaseFundResponse(char*& data) override
    {
        if (data)
            --openBlocks;
        delete[] data;
        data = nullptr;
    }
    int RunAccountLogin() override
    {
        ++loginRuns;
        return 0;
    }
};

// Fields not named here stay zero through the braces.
inline CTZStockAnsFun0301 stockFunds(char currency, double total, double available, double value, double draw)
{
    CTZStockAnsFun0301 r{};
    r.currency = currency;
    r.totalAssets = total;
    r.available = available;
    r.marketValue = value;
    r.withdrawable = draw;
    return r;
}

// The currency is fixed here, while stockFunds lets the caller choose it.
inline CTZFutureAnsFun0301 futureFunds(double equity, double margin, double closeProfit)
{
    CTZFutureAnsFun0301 r{};
    r.currency = '0';
    r.equity = equity;
    r.availableMargin = margin;
    r.closeProfit = closeProfit;
    return r;
}
