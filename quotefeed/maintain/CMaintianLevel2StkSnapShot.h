#pragma once

#include "include/SnapshotRecords.h"
#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "quotefeed/maintain/WindowSetSnapshotCache.h"

#include <atomic>
#include <string>
#include <vector>

class CMaintianStkSnapShot;

// Latest Level2 ten-level book per stock code (data type 1107), fed by every stock snapshot
// request; merged into the stock snapshots and announced to their windows in Level2 mode.
class CMaintianLevel2StkSnapShot : public WindowSetSnapshotCache
{
public:
    CMaintianLevel2StkSnapShot();
    ~CMaintianLevel2StkSnapShot() override;

    void OnTimer(int reserved) override;
    void SetMarketMode(int mode) override;

    // In Level2 mode, the cached book, date, time and status of the key replace the record's.
    void MergeLevel2(const std::string& key, CTZDCM_struStockMarketData& record);

    // The stock snapshot cache of the same server; set by the server when it creates both.
    void SetStockLink(CMaintianStkSnapShot* stock) { m_stock = stock; }
    int MarketMode() const { return m_mode.load(); }

    // The user configuration that holds the market mode: "config/UserConfig.ini" of the program
    // folder unless set (tests); an empty path goes back to it.
    static void SetConfigFile(const std::string& path);
    static std::string ConfigFile();

protected:
    void LogRecord(const char* record) const override;
    // Level1 mode keeps the books without telling anybody; Level2 mode tells the stock windows.
    void NotifyChanged(const std::vector<std::uint32_t>& codeSlots, std::vector<HWND>& windows) override;

private:
    void ReadMarketMode();

    CMaintianStkSnapShot* m_stock = nullptr;
    // 1 Level2, 0 Level1: written by the fast tick, read on the callback and caller threads.
    std::atomic<int> m_mode{0};
};
