#pragma once

#include <QVector>
#include <QWidget>

// The index ticker of the status bar: a hidden widget that asks the market-data library for
// the main indexes and writes them into the frame's status bar. Until the market-data
// library serves index snapshots it only keeps the configured codes.
class TZ_QMarketData : public QWidget
{
    Q_OBJECT

public:
    struct IndexCode
    {
        char code[16];   // at most 15 characters
        int market;      // TZ_ENUM_MARKET: 0 Shenzhen, 1 Shanghai
    };

    TZ_QMarketData();

    void AddIndexCode(const char* code, int market);
    bool HasIndexData() const { return m_hasData; }
    // True when a stock market-data server was found.
    bool UpdateServerId();
    void ReqIndexData();

    const QVector<IndexCode>& indexCodes() const { return m_codes; }
    int requestCount() const { return m_requests; }

private:
    bool m_hasData = false;
    int m_serverId = -1;
    QVector<IndexCode> m_codes;
    int m_requests = 0;
};
