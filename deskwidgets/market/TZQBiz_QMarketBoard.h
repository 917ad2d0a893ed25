#pragma once

#include "include/BasicInfoRecords.h"
#include "include/MarketRecords.h"
#include "include/MarketTypes.h"
#include "platform/tradehub/TradeTypes.h"
#include "platform/win32/Win32Types.h"
#include <QBasicTimer>
#include <QColor>
#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;
struct BoardSnapshotLayout;

enum PRCBOARDStyle
{
    PRCBOARD_FIVE = 5,
    PRCBOARD_TEN = 10,
};

// The order book of one security: head line, five or ten ask and bid levels with volume
// changes, and the limit-up and limit-down buttons. It fetches its snapshot from the
// market-data library when WM_MARKET_ANSWER reaches its window; a click on a level or a limit
// button emits ButtonClickedSignal with the price type and the board's own snapshot copy.
class TZQBiz_QMarketBoard : public QWidget
{
    Q_OBJECT

public:
    explicit TZQBiz_QMarketBoard(QWidget* parent);
    ~TZQBiz_QMarketBoard() override;

    void OnSetMarketBoardType(int type);
    void OnSetBSHandicapNum(int levels);
    void SetPrcHQ_Style(int theme);
    void SetProHQ_Font(int size, QString family);
    void SetShowHeadInfo(bool show);
    void SetStockCode(const char* code, int market);

    // Read by hosts and tests.
    const char* boardCodeText() const { return boardCode; }
    int boardMarketValue() const { return boardMarket; }
    const char* currentSnapshotData() const { return currentSnapshot; }
    const char* previousSnapshotData() const { return previousSnapshot; }
    const STTZ_SecurityCode* codeRecord() const { return boardCodeRecord; }
    int levels() const { return levelCount; }
    QColor themeColor(const char* which) const;

    // The market-data library's copy-out call the board fetches through; tests hand the board
    // their own records through a function of the same contract. Null restores the library's.
    using FetchFunction = int (*)(int serverId, int dataType, char*& out, int& count, int reserved, char* codes,
                                  int codeCount, TZ_ENUM_TICKDATA tick);
    static void setFetchFunction(FetchFunction fetch);

signals:
    void ButtonClickedSignal(PRICETYPE nPriceType, void* pStockMarketData);

protected:
    void timerEvent(QTimerEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void setupUi();
    void initList(QListWidget* list);
    bool OnMsgMarketCenter(MSG* msg);
    void OnGetCodeMarket();
    bool ShowFloat(char* oldSnapshot);
    void UpdateMarketBoardData();
    void UpdateStockData();
    void UpdateFutureData();
    void UpdateOptionData();
    void fill(const BoardSnapshotLayout& layout);
    unsigned GetUpDownLimitData(char* code, int market, bool up);
    void clearBoard();
    void paintRowLabels();
    // Asks the board's market server for the code's snapshots (and an option board for the
    // option basic information), remembering the server asked.
    void requestBoardData();

public:
    // The widget tree, by the object names of the form.
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* line_4 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* HL_Head = nullptr;
    QVBoxLayout* VL_Head = nullptr;
    QHBoxLayout* HL_HeadStock = nullptr;
    QHBoxLayout* HL_HeadValue = nullptr;
    QVBoxLayout* VL_Pos = nullptr;
    QLabel* labelStockCode = nullptr;
    QLabel* labelStockName = nullptr;
    QLabel* labelNewPrice = nullptr;
    QLabel* labelLimitValue = nullptr;
    QLabel* labelLimitPercent = nullptr;
    QLabel* labelPos1 = nullptr;
    QLabel* labelPos2 = nullptr;
    QFrame* line_1 = nullptr;
    QFrame* line_2 = nullptr;
    QFrame* line_3 = nullptr;
    QListWidget* listWidget_Sell = nullptr;
    QListWidget* listWidget_Buy = nullptr;
    QHBoxLayout* HL_Limit = nullptr;
    QPushButton* btnHighLimit = nullptr;
    QPushButton* btnLowLimit = nullptr;

private:
    int levelCount = 5;
    int boardType = 0;
    bool showHeadInfo = false;
    QBasicTimer refreshTimer;
    // While a code is shown: asks again when the market server is another than the one asked
    // (a lost link can bring the market back under a new id that knows nothing of the code).
    QBasicTimer serverWatchTimer;
    int requestedServerId = -1;
    char* currentSnapshot = nullptr;    // 412 bytes
    char* previousSnapshot = nullptr;   // 412 bytes
    STTZ_SecurityCode* boardCodeRecord = nullptr;
    char* clientData = nullptr;
    int clientCount = 0;
    int clientSize = 0;
    char boardCode[16] = {};
    int boardMarket = -1;
    CTZDCM_StockBasicInfoData* stockBasicInfo = nullptr;
    QColor upColor, downColor, flatColor, hoverColor, lineColor, panelColor, textColor;
};
