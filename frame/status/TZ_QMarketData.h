#pragma once

#include "include/MarketRecords.h"
#include <QString>
#include <QVector>
#include <QWidget>

class StatusBar;

// The index ticker of the status bar: a hidden widget that owns the window the market-data
// library posts index snapshots to, and writes the three main indexes into the frame's
// status bar every 3 s (the first answer at once).
class TZ_QMarketData : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDisplayMs = 3000;

    struct IndexCode
    {
        char code[16];   // at most 15 characters
        int market;      // TZ_ENUM_MARKET: 0 Shenzhen, 1 Shanghai
    };

    // One shown index, texts in GBK.
    struct IndexDisplaySlot
    {
        char name[128];
        char value[128];
        char style[32];
    };

    // What a record shows: the value text and the colour's style sheet.
    struct IndexText
    {
        QString value;
        QString style;
    };

    TZ_QMarketData();
    ~TZ_QMarketData() override;

    void AddIndexCode(const char* code, int market);
    bool HasIndexData() const { return m_hasData; }
    // True when a stock market-data server was found.
    bool UpdateServerId();
    void ReqIndexData();
    void ShowIndexData();

    // A value of "Index%1": 6 characters of code and "SH" (market 1) or anything else
    // (market 0); false for a value that is not 8 characters long.
    static bool ParseIndexValue(const QString& value, QByteArray& code, int& market);
    // The value text and colour of one snapshot (decimals below 1 show as 2).
    static IndexText FormatIndex(std::uint32_t preClose, std::uint32_t last, int decimals);

    // Where the texts go; without one, the frame's status bar.
    void SetStatusBar(StatusBar* bar) { m_statusBar = bar; }
    const QVector<IndexCode>& indexCodes() const { return m_codes; }
    int serverId() const { return m_serverId; }
    int displayTimerId() const { return m_displayTimerId; }
    const IndexDisplaySlot& slot(int index) const { return m_slots[index]; }

public slots:
    bool OnMsgMarketCenter(MSG* msg);

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void ReleaseServerAccounts();
    void StoreRecord(const CTZDCM_struStockMarketData& record);

    bool m_hasData = false;
    int m_serverId = -1;
    CTZDCMarketServerAccountInfo* m_serverAccounts = nullptr;
    int m_serverAccountCount = 0;
    QVector<IndexCode> m_codes;
    STTZ_SecurityCode* m_codeBuffer = nullptr;   // kept between a request and its answers
    int m_codeBufferCount = 0;
    IndexDisplaySlot m_slots[3] = {};
    bool m_displayTimerStarted = false;
    int m_displayTimerId = -1;
    StatusBar* m_statusBar = nullptr;
};
