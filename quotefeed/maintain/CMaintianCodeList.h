#pragma once

#include "include/MarketRecords.h"
#include "platform/baseutil/CRWLock.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/ListCacheMaintian.h"
#include "quotefeed/maintain/PublishedLists.h"

#include <map>
#include <string>
#include <vector>

// What the four code lists share: once the server is logged in they ask for the codes of
// every exchange the server serves, keep the lists as they arrive, publish them to callers
// as STTZ_SecurityCode records with the pinyin initials of the names, and put the entries
// into MarketSingleton's code table of their market class, which the caches look codes up in.
class CMaintianCodeList : public ListCacheMaintian
{
public:
    static constexpr int BACKOFF_STEP_MS = 500;

    // Where the four differ.
    struct CodeListTexts
    {
        const char* tag;
        int dataType;
        int marketClass;
        std::vector<int> markets;                  // in request order
        std::map<int, const char*> marketNames;    // "深市", "沪市", "金融期货" ... of the request lines
        const char* word;                          // "现货", "期货", "期权", "港股行情"
        const char* noneServed;                    // end of the none-served line
        const char* answerPrefix;                  // "港股现货" for the Hong Kong answer lines; null: the account
        const char* totalWord;                     // "", "期货", "期权" of the total line
        bool keepsSecondCode;                      // options: the trading code goes into the record
        void (MarketSingleton::*storeTable)(const MarketSingleton::CodeLists&);
    };

    void OnTimer(int reserved) override;
    void PublishAnswer() override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;
    void ReUpdateCode(int reserved) override;

    // The caller record of an entry, as the list publishes it.
    static STTZ_SecurityCode SecurityCodeOf(const MarketCodeItem& item, bool keepsSecondCode);

protected:
    explicit CMaintianCodeList(const CodeListTexts& texts);

private:
    bool HoldsData() override;
    using CodeLists = MarketSingleton::CodeLists;
    using RecordIndex = std::map<int, std::map<std::string, STTZ_SecurityCode>>;   // market -> code -> record

    bool OwnsMarket(int market) const;
    bool AnyReceivedEmpty();
    std::vector<int> MarketsToAsk();
    // The account part of the answer lines: "账户[user]" or the Hong Kong prefix.
    std::string AnswerWho() const;
    void ReadGroups(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, CodeLists& lists);

    CodeListTexts m_texts;
    CodeLists m_received;            // lock R
    util::CRWLock m_receivedLock;
    RecordIndex m_index;             // lock I
    util::CRWLock m_indexLock;
    PublishedLists<STTZ_SecurityCode> m_published;
};
