#pragma once

#include "fundbasket/query/reentryengine.h"
#include "fundbasket/workers/settings/settingsrecords.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include <QByteArray>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class ClockTimer;
class ConfigManager;
class DataManager;
class MarketOperate;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class TZTableView;
class TradeOperate;
class UiDataManager;

// The "可撤单" tab of the ETF module's bottom query area: the account's cancellable orders,
// cancelled with "撤单" or cancelled and entered again at a fresh price with "追单", and the
// estimated discount profit of the current ETF at a price the user watches. The tab is a
// trade and a stock-market object of its own: it sends its requests with its own window and
// reads their answers there. GUI thread.
class TabCancel : public QWidget, public CTZTradeNormal, public CTZMarketStock
{
    Q_OBJECT

public:
    static constexpr int RowSize = 588;
    static constexpr int EntrustNoColumn = 11;
    static constexpr int AccountRetryMs = 1000;
    static constexpr int ReEntryPollMs = 1000;
    static constexpr int MarketSetUpMs = 500;
    static constexpr int ForecastMs = 1000;
    // The switches of ConfigManager this tab reads or writes.
    static constexpr unsigned NoConfirmSwitch = 1;
    static constexpr unsigned ClientOrdersSwitch = 6;
    static constexpr unsigned WindowOrdersSwitch = 7;
    static constexpr unsigned NoTradeAtLimitUpSwitch = 10;
    static constexpr unsigned NoTradeAtLimitDownSwitch = 11;

    explicit TabCancel(QWidget* parent = nullptr);
    ~TabCancel() override;

    void setDataManager(DataManager* hub);
    // The window's workers the tab calls; setDataManager takes them from the hub.
    void setWorkers(TradeOperate* trade, MarketOperate* market, UiDataManager* uiData);
    // The settings store; the program's own unless a test hands another.
    void setConfigManager(ConfigManager* config);

    // Reads the latest cancellable orders without a new request; -1 while no trade server is known.
    int refresh();
    void updateTable();
    void updateForecast();
    void onCancel();
    void onReEntrust();

    // The orders of the records that the own-orders switches let through: each entrust number
    // once (the first record), then with switch 6 only this client's numbers of the day, and
    // with switch 7 only the numbers this window sent, in their sending order.
    static std::vector<CTZStockAnsFun0304> filterOwnOrders(const std::vector<CTZStockAnsFun0304>& records,
                                                           const ConfigManager& config,
                                                           const std::vector<std::string>& windowNumbers);
    // PRICETYPE code of a price-list index and tick offset of a float-list index.
    static int priceTypeOfIndex(int index);
    static int floatTicksOfIndex(int index);
    static const char* marketShortName(int exchange) { return ReEntryEngine::marketShortName(exchange); }

    // The tab's message box ("提示", "确认"/"取消"): Cancel at once while another box of this
    // class is open anywhere.
    static int showMessage(QWidget* parent, const QString& text, int buttons);
    static bool isMessageOpen();

    const std::vector<CTZStockAnsFun0304>& shownRecords() const { return m_vShown; }
    TZTableView* tableView() const { return m_pTableView; }
    ReEntryEngine& reEntry() { return *m_pReEntry; }
    int subscriptionCount() const { return m_nSubscriptions; }
    int forecastCount() const { return m_nForecasts; }
    ChaseSettings chaseSettings() const { return m_chase; }

protected:
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

    // The links of the business core; tests replace them.
    virtual bool tradeLinkUp();
    virtual bool marketLinkUp();
    // The "OEMSET.ini" System/ReEntrust setting.
    virtual int reEntrustSetting() const;

private:
    void buildForm();
    void setUpAccounts();
    void setUpControls();
    void setUpTable();
    void setUpMarket();
    void pollReEntries();
    void forecastTick();
    void subscribeSnapshots();
    // The checks of both buttons; false, with the box shown, when the button may not act.
    bool mayStart(bool reEnter);
    void cancelSelected(bool reEnter);
    bool stoppedByLimit(const CTZStockAnsFun0304& record);
    void uncheckAll();
    void storeChaseSettings();
    ConfigManager* config() const;

    TZTableView* m_pTableView = nullptr;
    QCheckBox* m_pCheckAll = nullptr;
    QComboBox* m_pPriceType = nullptr;
    QComboBox* m_pFloatType = nullptr;
    QPushButton* m_pReEntrustButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    QCheckBox* m_pUpNoTrade = nullptr;
    QCheckBox* m_pDownNoTrade = nullptr;
    QDoubleSpinBox* m_pMonitor = nullptr;
    QLabel* m_pForecast = nullptr;
    ClockTimer* m_pReEntryTimer = nullptr;
    ClockTimer* m_pMarketSetUp = nullptr;
    ClockTimer* m_pForecastTimer = nullptr;

    DataManager* m_pDataManager = nullptr;
    TradeOperate* m_pTradeOperate = nullptr;
    MarketOperate* m_pMarketOperate = nullptr;
    UiDataManager* m_pUiData = nullptr;
    ConfigManager* m_pConfig = nullptr;

    std::vector<CTZStockAnsFun0304> m_vRecords;   // every cancellable order of the last load
    std::vector<CTZStockAnsFun0304> m_vShown;
    int m_nSubscribedCount = 0;
    int m_nSubscriptions = 0;
    bool m_bNoTradeAtLimitUp = false;
    bool m_bNoTradeAtLimitDown = false;
    ChaseSettings m_chase{};
    std::unique_ptr<ReEntryEngine> m_pReEntry;
    QByteArray m_forecastCode;
    int m_nForecasts = 0;
};
