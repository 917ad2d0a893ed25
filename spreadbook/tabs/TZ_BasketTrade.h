#pragma once

#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include "spreadbook/common/CombRecords.h"
#include "spreadbook/common/CombTools.h"
#include "spreadbook/tabs/CombTradeTab.h"
#include <QBasicTimer>
#include <QString>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TZ_QComboBox;
struct BasketEntry;
struct BasketDetailRecord;

namespace comb {

// Basket trade ("篮子交易"): a basket of the basket manager, an ETF's component list or an
// imported basket turned into priced basket items, published to the samples tab, and traded
// as one new combination position.
class TZ_BasketTrade : public CombTradeTab, public CTZTradeNormal, public CTZMarketStock
{
    Q_OBJECT
public:
    // The current basket index of an imported basket.
    static constexpr int kImportedBasket = -100;

    explicit TZ_BasketTrade(QWidget* parent = nullptr);
    ~TZ_BasketTrade() override;

    // The shell's calls.
    void activatePosition(const ArbPositionRecord& record) override { ActivatePosition(record); }
    void onBasketsChanged() override { OnBasketsChanged(); }

    void ActivatePosition(const ArbPositionRecord& record);
    bool OnBasketsChanged();
    void SetSampleTraded(const char* code, bool notTraded);

    void OnSelfBasketToggled(bool checked);
    void OnBasketSelected(int index);
    void OnBasketCodeChanged(const QString& text);
    void OnEntrustTypeChanged(int index);
    // Opens a new combination position that trades the basket, after the link and input
    // checks and the user's confirmation.
    void OnBtnTrade();
    // Imports the first worksheet of a chosen .xlsx or .xls file as the window's basket; the
    // click is ignored while an import runs.
    void OnBtnImportBasket();
    // The import hands over the items it built from its rows and the number of rows without
    // a quantity; they are priced and published as those of any basket.
    void takeImportedItems(std::vector<BasketItemRecord> items, int skipped);
    void keepImportedBasket(const QString& name, std::vector<BasketDetailRecord> records, bool basketDefined);
    void LoadBasketList();
    void RefreshBasketInfo();

    void ReadOrderSettings();
    void ResetBasket();
    void ReqBasketSnapShot();

    // What the placement and the tests read.
    const std::vector<BasketItemRecord>& items() const { return m_items; }
    const BasketOrderSettings& settings() const { return m_settings; }
    int currentBasketIndex() const { return m_currentBasket; }
    int skippedSamples() const { return m_skipped; }
    bool basketSource() const { return m_basketSource; }
    bool importRunning() const { return m_importRunning; }
    int refreshTimerId() const { return m_refreshTimer.timerId(); }
    int codeTableTimerId() const { return m_codeTableTimer.timerId(); }
    int accountTimerId() const { return m_accountTimer.timerId(); }

    void onSampleToggled(const char* code, bool notTraded) override;

protected:
    bool markSample(const char* code, bool notTraded) override;
    void recomputeMarkedSamples() override;
    // The batch-adjust window is this window without the import, the percentage and the use
    // of inventory, with a position box of its own.
    enum class Variant { Trade, Adjust };
    TZ_BasketTrade(QWidget* parent, Variant variant);

    // The trade button's click; the adjust window places adjustments instead.
    virtual void onTradeButton() { OnBtnTrade(); }
    // Trade link, market link (the user may go on without it) and the basket name with its
    // checks, in that order; false after the notice that stops the order.
    bool linksReady();
    bool checkedBasketName(QString& name);
    // Asks the order question: the heading lines, then direction, price, copies and (when
    // switched on) the percentage; false when refused or not accepted.
    bool confirmOrder(const QString& heading, double& percentage);
    std::vector<ComEntrustItem> orderItems();
    // The order items; false after the notice when there are no items, or none with a
    // quantity (the caller's notice).
    bool pricedOrders(std::vector<ComEntrustItem>& orders, const QString& noQuantity, QSize size);
    bool showMessage(const QString& text, QSize size = QSize(250, 150));
    // A box of the import, whose lines hold the file's own texts.
    bool showImportMessage(const QString& text);
    void refreshPricing();
    int marketOfCode(const char* code);
    QString basketName(int index) const;

    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // The controls and the basket state the adjust window shares.
    QVBoxLayout* m_layout = nullptr;
    TZ_QComboBox* m_cmbSelectBasket = nullptr;
    QLineEdit* m_lineEditBasket = nullptr;
    QComboBox* m_cmbEntrustType = nullptr;
    QComboBox* m_cmbEntrustAmount = nullptr;
    QPushButton* m_btnTrade = nullptr;
    QCheckBox* m_checkHighLimitUnSell = nullptr;
    QCheckBox* m_checkLowLimitUnBuy = nullptr;
    std::vector<BasketItemRecord> m_items;
    CombTools::SampleIndex m_runIndex;   // the samples' codes while a run of marks lasts
    BasketOrderSettings m_settings{};
    bool m_basketSource = false;         // true: basket manager or import; false: ETF code
    int m_currentBasket = -1;

private:
    enum class Look { Buy, Sell, BasketDefined };
    enum class DirectionMode { Window, Basket };

    void buildLayout();
    void fillChoiceLists();
    void connectControls();
    void setTradeLook(Look look);
    void fillDirections(int direction);
    void applyDirectionMode(int index);
    bool basketDefinedShown() const;
    bool passesCodeCheck(const QString& code);
    void LoadEtfList(const QString& code);
    bool LoadBasketDetail(int index);
    void BuildBasketItems(int index, DirectionMode mode);
    void releaseBasketList();
    void releaseBasketDetail();
    void publishItems();
    void publishNone();
    void loadTradeAccount();
    QString chooseImportFile();
    bool tradeBasketName(QString& name);
    bool placePosition(const QString& name, double percentage, const std::vector<ComEntrustItem>& orders);

    Variant m_variant = Variant::Trade;
    QLabel* m_labelFundAccountName = nullptr;
    QPushButton* m_btnImportBasket = nullptr;
    QCheckBox* m_checkSelfBasket = nullptr;
    QComboBox* m_cmbEntrustPrice = nullptr;
    QComboBox* m_cmbFloatPrice = nullptr;
    QCheckBox* m_checkEntrustCondition = nullptr;
    QComboBox* m_cmbEntrustPercent = nullptr;
    QLabel* m_labelEntrustMoneyValue = nullptr;
    QLabel* m_labelEntrustPosValue = nullptr;
    QLabel* m_labelPosCountValue = nullptr;
    QLabel* m_labelHighLimitValue = nullptr;
    QLabel* m_labelLowLimitValue = nullptr;
    QLabel* m_labelStopValue = nullptr;
    QCheckBox* m_checkUseSave = nullptr;

    BasketEntry* m_basketList = nullptr; // listkeeper's, released before each reload
    int m_basketCount = 0;
    BasketDetailRecord* m_detail = nullptr;
    int m_detailCount = 0;
    int m_skipped = 0;                   // components without a positive quantity
    bool m_importRunning = false;
    bool m_listRefilling = false;
    bool m_priceAfterSnapshot = false;
    bool m_tradeAccountLoaded = false;
    QBasicTimer m_refreshTimer;
    QBasicTimer m_codeTableTimer;
    QBasicTimer m_accountTimer;
};

} // namespace comb
