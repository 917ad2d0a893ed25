#pragma once

#include "include/MinuteRecords.h"
#include "platform/win32/Win32Types.h"
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <memory>
#include <vector>

class QCustomPlot;
class QCPGraph;
class QCPBars;
class QCPItemText;
class QLabel;
class CTZMarketStock;

// The chart window of one code: a header line with the code, its name, the last price and
// the change, over the intraday price line (with the previous close) and the minute volume
// bars. The series comes from the stock minute cache (1200): asked for when the code is set
// and again every few seconds, so that minutes that arrived are drawn; every answer of the
// cache (WM_MARKET_ANSWER) redraws from the cache's copy.
class CMarketAnalysisChart : public QWidget
{
    Q_OBJECT

public:
    explicit CMarketAnalysisChart(QWidget* parent);
    ~CMarketAnalysisChart() override;

    void bindKey(int virtualKey, HWND window, UINT message);
    void showCode(int market, const QString& code);

    QString code() const { return m_code; }
    int market() const { return m_market; }
    QString headerText() const;
    // Minutes drawn now, and the price of the last one (0 when none).
    int pointCount() const;
    double lastPrice() const { return m_lastPrice; }
    // Asks the minute cache for the code again (the refresh tick).
    void requestSeries();
    // The Qt key of a virtual key code (F1 to F24, digits, letters); 0 when unknown.
    static int qtKeyOf(int virtualKey);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    void showEvent(QShowEvent* event) override;

private:
    MinuteCodeRecord codeRecord() const;
    void loadSeries();
    void drawSeries(const StockMinutePoint* points, int count);
    void clearSeries();
    void replotWhenSeen();
    // No series: the value axes go blank and a hint says what the chart waits for.
    void showEmptyAxes(bool empty);

    QLabel* m_header = nullptr;
    QCustomPlot* m_plot = nullptr;
    QCPGraph* m_priceLine = nullptr;
    QCPGraph* m_closeLine = nullptr;
    QCPBars* m_volumeBars = nullptr;
    QCPItemText* m_emptyHint = nullptr;
    QTimer m_refresh;
    std::vector<char> m_drawnPoints;   // the minutes drawn last, as the cache gave them
    bool m_replotWhenShown = false;
    std::unique_ptr<CTZMarketStock> m_marketData;
    QString m_code;
    QString m_name;
    int m_market = -1;
    double m_lastPrice = 0;
    double m_prevClose = 0;
    int m_boundKey = 0;
    HWND m_boundWindow = 0;
    UINT m_boundMessage = 0;
};
