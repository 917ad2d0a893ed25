#pragma once

#include "fundbasket/panes/quotetextpainter.h"
#include "include/BasicInfoRecords.h"
#include "include/MarketRecords.h"
#include "include/MarketTypes.h"
#include "include/SnapshotRecords.h"
#include "platform/tradehub/CTZMarketHKStock.h"
#include "platform/tradehub/CTZMarketStock.h"
#include <QByteArray>
#include <QColor>
#include <QVector>
#include <QWidget>

class QTimer;
struct AnswerHead;

// The hand-painted order-book ladder of the module's quote pane: ten ask and ten bid levels of
// a stock (five of a Hong Kong security) and a bottom row of limit prices, each price coloured
// against the previous close, with the hands added or removed at each level since the depth
// last moved. A press on a cell offers the whole snapshot and the cell's price kind to the
// order panels. Stocks are pushed (WM_MARKET_ANSWER on the board's own window), Hong Kong
// securities are polled every 300 ms. GUI thread only.
class StockMarketBoard : public QWidget, public CTZMarketStock, public CTZMarketHKStock
{
    Q_OBJECT

public:
    // Cell codes under the mouse.
    enum : int { CellNone = 0, CellAsk = 256, CellBid = 512, CellLimitUp = 1024, CellLimitDown = 2048 };

    explicit StockMarketBoard(QWidget* parent = nullptr);
    ~StockMarketBoard() override;

    void setAutoHeight(bool on);
    bool autoHeight() const { return m_autoHeight; }

    // The price kind a press on a cell reports, -1 for none.
    static int priceKindOfCell(int cell);
    // The cell at a point of the widget, 0 for none.
    int cellAt(const QPoint& pos) const;
    // Width of one of the four columns.
    int columnWidth() const;
    int rowHeight() const;

    int levels() const { return m_levels; }
    int hoverCell() const { return m_hoverCell; }
    const char* stockCode() const { return m_code; }
    int exchangeType() const { return m_exchangeType; }
    bool isHkMode() const { return m_isHk; }
    const CTZDCM_struStockMarketData& currentSnapshot() const { return m_current; }
    const CTZDCM_struStockMarketData& previousSnapshot() const { return m_previous; }
    const CTZDCM_StockBasicInfoData& basicInformation() const { return m_basicInfo; }
    // Texts of the last paint.
    const QVector<DrawnText>& drawnTexts() const { return m_drawn; }

public slots:
    void setStockCode(const char* code, int exchangeType, bool isHk);
    void setStockCode(const QByteArray& code, int exchangeType);

signals:
    // The 412-byte stock snapshot (520-byte Hong Kong snapshot) and the price kind of the cell.
    void stockPriceClicked(QByteArray stockHQ, int priceType);
    void stockPriceDoubleClicked(QByteArray stockHQ, int priceType);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    enum PaletteRole { Background, NormalText, HoverText, HoverFill, Separator, Up, Down, HkEqual, RoleCount };

    void onBasicInfoTick();
    void onHkTick();
    void onMarketAnswer(const AnswerHead* answer);
    void setLevels(int levels);
    void applyFixedHeight();
    // The Hong Kong snapshot the base holds, null when none.
    const CTZDCM_struHKStockMarketData* heldHkSnapshot() const;
    QString volumeText(std::int64_t volume, int kind, int market) const;
    QString changeText(std::uint32_t price, std::int64_t volume, QColor& colour) const;
    void paintBottomRow(QuoteTextPainter& out, int c, int fontHeight, int rowH);
    bool offerPrice(const QPoint& pos, bool doubleClick);

    QColor m_palette[RoleCount];
    int m_levels = 10;
    const int m_margin = 2;
    const int m_rowSpacing = 6;
    bool m_autoHeight = false;
    int m_hoverCell = CellNone;
    QTimer* m_basicInfoTimer = nullptr;
    QTimer* m_hkTimer = nullptr;
    CTZDCM_struStockMarketData m_current;
    CTZDCM_struStockMarketData m_previous;
    STTZ_SecurityCode m_codeEntry;
    char* m_answerBuffer = nullptr;
    int m_answerCount = 0;
    int m_answerBytes = 0;
    char m_code[16];
    int m_exchangeType = -1;
    CTZDCM_StockBasicInfoData m_basicInfo;
    int m_serverId = 0;
    char m_hkClickCopy[sizeof(CTZDCM_struHKStockMarketData)];
    bool m_isHk = false;
    QVector<DrawnText> m_drawn;
};
