#pragma once

#include "frame/level2/Level2MarketCalls.h"
#include <QByteArray>
#include <cstring>
#include <deque>
#include <vector>

// The market-data library as the Level2 switch sees it, set up by a test: the server list,
// the result of sending, the entitlement answers one per read, and what was sent.
class FakeLevel2Calls : public Level2MarketCalls
{
public:
    std::vector<CTZDCMarketServerAccountInfo> servers{{31, 10212}, {42, 10211}};
    int accountResult = 0;
    int sendResult = 0;
    std::deque<int> answers;          // one per read; none left: no answer at all
    std::vector<QByteArray> sentHeads;
    std::vector<QByteArray> sentPayloads;
    std::vector<int> sentServers;
    std::vector<QByteArray> readPayloads;
    int handedOut = 0;                // buffers handed out and not given back
    int released = 0;

    FakeLevel2Calls() { install(this); }
    ~FakeLevel2Calls() override { install(nullptr); }

    int GetServerAccoutInfo(CTZDCMarketServerAccountInfo*& infos, int& count, int serverId) override
    {
        (void)serverId;
        infos = nullptr;
        count = 0;
        if (accountResult == -1 || servers.empty())
            return accountResult;
        infos = new CTZDCMarketServerAccountInfo[servers.size()];
        std::memcpy(infos, servers.data(), servers.size() * sizeof(CTZDCMarketServerAccountInfo));
        count = int(servers.size());
        ++handedOut;
        return 0;
    }
    int SendReqData(int serverId, char* head, char* codes) override
    {
        sentServers.push_back(serverId);
        sentHeads.emplace_back(head, MARKET_REQUEST_HEAD_SIZE);
        sentPayloads.emplace_back(codes, int(sizeof(Level2AuthPayload)));
        return sendResult;
    }
    int GetMaintianData(int serverId, int dataType, char*& out, int& count, char* codes, int codeCount) override
    {
        (void)serverId;
        readPayloads.emplace_back(codes, int(sizeof(Level2AuthPayload)));
        if (dataType != 1108 || codeCount != 1 || answers.empty())
            return -1;
        const int value = answers.front();
        answers.pop_front();
        auto* buffer = new CTZDCMarketServerAccountInfo[1];   // any array of the library
        std::memcpy(buffer, &value, sizeof(value));
        out = reinterpret_cast<char*>(buffer);
        count = 1;
        ++handedOut;
        return 0;
    }
    void ReleaseData(void*& p, bool isArray) override
    {
        (void)isArray;
        if (p) {
            delete[] static_cast<CTZDCMarketServerAccountInfo*>(p);
            --handedOut;
            ++released;
        }
        p = nullptr;
    }
};
