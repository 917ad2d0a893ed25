#pragma once

#include "fundbasket/panes/quotetextpainter.h"
#include "include/BasicInfoRecords.h"
#include "include/TickRecords.h"
#include "platform/tradehub/CTZMarketHKStock.h"
#include "platform/tradehub/CTZMarketStock.h"
#include <QByteArray>
#include <QVector>
#include <QWidget>

struct AnswerHead;
struct CTZDCM_struStockMarketData;
struct CTZDCM_struHKStockMarketData;

// The hand-painted quote panel above the quote board: name, code and board tags of the
// security, the quote grid of a stock or a Hong Kong security, the extra lines of a
// registration-listed ChiNext stock and the latest ticks. The mode follows the code table in
// which a code is found; data come by WM_MARKET_ANSWER on the panel's own window and a timer
// repaints every second. GUI thread only.
class StockMarketDisplay : public QWidget, public CTZMarketStock, public CTZMarketHKStock
{
    Q_OBJECT

public:
    explicit StockMarketDisplay(QWidget* parent = nullptr);
    ~StockMarketDisplay() override;

    // The shown code, empty for none.
    QByteArray stockCode() const;
    int securityKind() const { return m_kind; }
    bool isHkMode() const { return m_isHk; }
    // Texts of the last paint.
    const QVector<DrawnText>& drawnTexts() const { return m_drawn; }
    // Ticks held for a mode (oldest first), null when none.
    const TickRecord* heldTicks(bool hk, int& count) const;
    // Number of tick rows that fit the panel's height.
    int tickRowsThatFit() const;

    // Big-number text: above 10,000,000 in 亿, above 10,000 in 万, else plain (no decimals with
    // plainWithoutDecimals).
    static QString bigNumberText(double value, int decimals, bool plainWithoutDecimals);

public slots:
    void setStockCode(const char* code, int exchangeType);
    void setStockCode(const QByteArray& code, int exchangeType);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void retryCodeTable(CTZMarketBase& base, bool hk);
    void onMarketAnswer(const AnswerHead* answer);
    // The tick series of the code from a server, kept per mode.
    void requestTicks(bool hk, int market);
    void loadTicks(bool hk);
    void releaseTicks(bool hk);
    const CTZDCM_struStockMarketData* heldStockSnapshot() const;
    const CTZDCM_struHKStockMarketData* heldHkSnapshot() const;
    char basicByte(int offset) const;
    void paintStockValues(QuoteTextPainter& out, const CTZDCM_struStockMarketData& s, int w, int rowH);
    void paintHkValues(QuoteTextPainter& out, const CTZDCM_struHKStockMarketData& s, int w, int rowH);
    void paintTicks(QuoteTextPainter& out, int w, std::uint32_t preClose, int decimals);

    char* m_code = nullptr;
    int m_kind = -1;
    CTZDCM_StockBasicInfoData m_basicInfo;
    const int m_margin = 2;
    const int m_rowSpacing = 6;
    bool m_isHk = false;
    int m_market = -1;
    char* m_ticks[2] = {nullptr, nullptr};
    int m_tickCount[2] = {0, 0};
    QVector<DrawnText> m_drawn;
};
