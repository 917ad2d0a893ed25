#pragma once

#include "quotefeed/CTZ_MarketMaintian.h"
#include "quotefeed/maintain/MaintianWindowList.h"

#include <cstddef>
#include <string>
#include <utility>

struct AnswerLines;

// What the list and reference caches share: they ask for their whole list until it came,
// keep the windows that asked and tell them all when it comes; a window that asks while the
// cache holds data is told at once.
class ListCacheMaintian : public CTZ_MarketMaintian
{
public:
    static constexpr int FIRST_INTERVAL_MS = 250;     // after construction and after a reconnect
    static constexpr int LIST_INTERVAL_MS = 30000;    // after a sent request, and the back-off's cap

    // Zero bytes behind the records of an array that GetData hands out.
    static constexpr std::size_t GETDATA_SLACK = 10;

    // The zeroed array that GetData hands out: the records' bytes and the slack behind them.
    // Null without memory, logged under tag, with count set to 0.
    static char* NewOutArray(const char* tag, std::size_t recordBytes, int& count);
    // NewOutArray holding a copy of the records.
    static char* CopyOutArray(const char* tag, const void* records, std::size_t bytes, int& count);

    // Moves each list of from that holds records into into, in place of that market's list: an
    // answer that brings no list for a market keeps the one held. True when any moved.
    template <class Lists>
    static bool MoveFilledLists(Lists& into, Lists& from)
    {
        bool any = false;
        for (auto& entry : from) {
            if (entry.second.empty())
                continue;
            into[entry.first] = std::move(entry.second);
            any = true;
        }
        return any;
    }

    void NotifyWnd(HWND hwnd) override;
    // Forgets the windows that no longer exist, where the cache is one that drops them.
    void CheckWnd() override;
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3,
                char* list4, char* list5) override;
    std::size_t RequestCodeBytes(const MarketRequestHead& head) const override;

protected:
    enum class DeadWindows
    {
        Kept,
        Dropped,
    };

    ListCacheMaintian(const char* tag, int apiKind, int marketClass, int dataType,
                      DeadWindows deadWindows = DeadWindows::Kept);

    int RequestInterval() const { return m_requestInterval; }

    // Logs the outcome of the cache's answer under its tag, each line naming who asked (who
    // first): failed (error, then the message), ok and without data (info). True when the
    // answer carries groups to read.
    bool ListAnswerCarriesData(const AnswerLines& lines, const std::string& who, const MDAPI_AnsHead* head,
                               const MDAPI_AnsLayout* layout, const char* data, const char* msg) const;

    // Whether a window that asks now finds data to copy out.
    virtual bool HoldsData() = 0;

    MaintianWindowList m_windows;

private:
    const char* m_tag;
    DeadWindows m_deadWindows;
};
