#pragma once

#include "platform/portfoliostore/CompositionRecords.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include "spreadbook/tabs/CombQueryTab.h"
#include <QBasicTimer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class TcTableView;
class TZ_QComboBox;

namespace comb {

class TZ_QListView;

#pragma pack(push, 1)

// One row of the holdings table: a holding of the position with the cached last price.
struct PosHoldRecord
{
    char         code[24];           // 0
    char         name[40];           // 24
    std::int32_t direction;          // 64
    std::int64_t quantity;           // 68
    std::int64_t costPrice;          // 76
    std::int64_t lastPrice;          // 84 0 when no single snapshot is cached
    std::int64_t preClose;           // 92
    double       marketValue;        // 100
    double       profit;             // 108
    std::int32_t tradeType;          // 116
    char         fundAccount[16];    // 120 contract account
    char         holderId[16];       // 136
    std::int32_t exchange;           // 152
};

#pragma pack(pop)

static_assert(sizeof(PosHoldRecord) == 156);
static_assert(offsetof(PosHoldRecord, tradeType) == 116);
static_assert(offsetof(PosHoldRecord, exchange) == 152);

// The holdings of the current position ("持仓"), reloaded every two seconds while shown; the
// ticked holdings move whole into another position ("划转").
class TZ_QryHold : public CombQueryTab, public CTZTradeNormal, public CTZMarketStock
{
public:
    static constexpr int RefreshMs = 2000;

    // The position manager's calls the tab makes; the real ones unless replaced.
    struct StoreCalls
    {
        std::function<bool(const std::string& key, int kind, char** records, int* count)> positions;
        std::function<bool(const std::string& key, const std::string& positionId, char* record)> position;
        std::function<bool(const std::string& key, const std::string& positionId, int kind, char** records,
                           int* count)>
            combinations;
        std::function<bool(const std::string& key, const std::string& positionId, char** records, int* count)>
            holdings;
        std::function<bool(const std::string& key, const std::string& positionId, int kind, std::string& comId,
                           const std::string& reserved)>
            createCombination;
        std::function<bool(const std::string& key, const std::string& positionId, const std::string& comId,
                           const CTZTradeAccountEntry* entry)>
            setAccount;
        std::function<bool(const std::string& key, const std::string& fromPositionId, const std::string& fromComId,
                           const std::string& toPositionId, const std::string& toComId,
                           const std::vector<ComCancelItem>& items)>
            transfer;

        static StoreCalls real();
    };

    explicit TZ_QryHold(QWidget* parent = nullptr, StoreCalls calls = StoreCalls::real());
    ~TZ_QryHold() override;

    // At most 63 characters of the id; null or empty: none.
    void setPosition(const char* positionId) override;
    // Reloads; the ticks stay on the codes that were ticked.
    void refresh() override;
    void onPositionDeleted(bool all, const char* positionId) override;

    void loadRecords();
    void setStoreCalls(StoreCalls calls) { m_calls = std::move(calls); }
    void refreshTargetBox();
    void transferHoldings();

    // A row of the table from a holding and the snapshots the market side holds for its code.
    static PosHoldRecord holdRecord(const ComTradeHoldInfo& holding, const CTZDCM_struStockMarketData* snapshots,
                                    int snapshotCount);

    const char* positionId() const { return m_positionId; }
    TcTableView* tableView() const { return m_view; }
    TZ_QListView* model() const { return m_model; }
    QComboBox* targetBox() const;
    int refreshTimerId() const { return m_refreshTimer.timerId(); }
    int accountTimerId() const { return m_accountTimer.timerId(); }

protected:
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void buildLayout();
    void initTable();
    void notify(const QString& text, int width = 250);
    bool confirmTransfer(const QString& targetId, const QStringList& named);
    bool firstCombination(const std::string& positionId, std::string& comId, int* status);
    bool targetCombination(const std::string& targetId, std::string& comId);
    // named: "600000 浦发银行 1000股", one a ticked holding
    bool transferItems(std::vector<ComCancelItem>& items, QStringList& named);

    StoreCalls m_calls;
    TcTableView* m_view = nullptr;
    TZ_QListView* m_model = nullptr;
    TZ_QComboBox* m_cmbAdjustInPos = nullptr;
    QPushButton* m_btnAdjust = nullptr;
    char m_positionId[64] = {};
    char* m_holdings = nullptr;        // the position manager's array, released before each fetch
    int m_holdingCount = 0;
    char* m_firstPositions = nullptr;  // the array of the target box's first fill
    int m_firstPositionCount = 0;
    QBasicTimer m_refreshTimer;
    QBasicTimer m_accountTimer;
    bool m_busy = false;
};

} // namespace comb
