#pragma once

#include "fundbasket/workers/settings/settingsrecords.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include <QString>
#include <QWidget>
#include <vector>

class ClockTimer;
class ConfigManager;
class DataManager;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TZTableView;
class TradeOperate;
class UiDataManager;

// The "持仓" tab of the ETF module's bottom query area: the account's holdings under a line of
// its RMB funds, narrowed by a code fragment and without empty holdings, and "平仓", which
// sells the ticked holdings in one batch at a chosen price level, offset and share of the
// sellable quantity. A double click hands a holding to the order panels. The tab is a trade
// and a stock-market object of its own: it asks with its own window and reads the answers
// there, the holdings only while visible. GUI thread.
class TabHoldQuery : public QWidget, public CTZTradeNormal, public CTZMarketStock
{
    Q_OBJECT

public:
    static constexpr int RowSize = 271;
    static constexpr int CodeColumn = 2;
    static constexpr int AccountRetryMs = 1000;
    // The largest quantity of one order request after splitting.
    static constexpr std::int64_t SplitQuantity = 1000000;

    explicit TabHoldQuery(QWidget* parent = nullptr);
    ~TabHoldQuery() override;

    void setDataManager(DataManager* hub);
    // The window's workers the tab calls; setDataManager takes them from the hub.
    void setWorkers(TradeOperate* trade, UiDataManager* uiData);
    // The settings store of the close-out choices, read again at once; the program's own unless
    // a test hands another.
    void setConfigManager(ConfigManager* config);

    // Reads the latest holdings without a new request (the area's refresh key, "刷新").
    void refresh();
    void updateTable();
    void updateFundLabel();
    // "平仓": sells the ticked holdings.
    void closePositions();

    // The tab's message box ("提示", "确认"/"取消"): Cancel at once while another box of this
    // class is open anywhere.
    static int showMessage(QWidget* parent, const QString& text, int buttons);
    // The confirmation's names of a PRICETYPE code and of a tick offset; empty when unknown.
    static QString priceTypeName(int priceType);
    static QString floatTypeName(int ticks);

    const std::vector<CTZStockAnsFun0302>& shownRecords() const { return m_vShown; }
    TZTableView* tableView() const { return m_pTableView; }
    ClosePositionSettings closeSettings() const { return m_settings; }

protected:
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    void onTradeAnswer(const MSG* message);

    // The links of the business core; tests replace them.
    virtual bool tradeLinkUp();
    virtual bool marketLinkUp();

private:
    void buildForm();
    void requestData();
    void setUpTable();
    void setUpControls();
    void storeSettings();
    void restoreSettings();
    void subscribeSnapshots();
    bool hasTradeAccount() const;
    std::vector<CTZStockAnsFun0302> tickedHoldings() const;
    QString confirmationText(int priceType, int ticks, bool noTradeAtLimitUp) const;
    // Fills the request of one holding; false, with its log line written, when it is skipped.
    bool fillRequest(CTZStockReqFun0200& request, const CTZStockAnsFun0302& holding, int priceType, int ticks,
                     int percent, bool noTradeAtLimitUp);
    void logSkip(const char* format, const CTZStockAnsFun0302& holding);
    ConfigManager* config() const;

    QLabel* m_pFundLabel = nullptr;
    TZTableView* m_pTableView = nullptr;
    QLineEdit* m_pFilterCode = nullptr;
    QComboBox* m_pPriceType = nullptr;
    QComboBox* m_pFloatType = nullptr;
    QComboBox* m_pPercent = nullptr;
    QCheckBox* m_pCheckAll = nullptr;
    QPushButton* m_pCloseButton = nullptr;
    QCheckBox* m_pHighNoTrade = nullptr;
    QCheckBox* m_pNotShowZero = nullptr;

    DataManager* m_pDataManager = nullptr;
    TradeOperate* m_pTradeOperate = nullptr;
    QMetaObject::Connection m_fundFollow;   // the worker's fund updates, followed by the fund line
    UiDataManager* m_pUiData = nullptr;
    ConfigManager* m_pConfig = nullptr;
    std::vector<CTZStockAnsFun0302> m_vShown;
    int m_nSubscribedCount = 0;
    ClosePositionSettings m_settings{};
};
