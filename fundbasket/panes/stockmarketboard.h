#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class QLabel;

// The order-book ladder of the quote pane. This holds what the main widget connects: the code
// it shows and the signal of a price clicked; the quote side paints the book.
class StockMarketBoard : public QWidget
{
    Q_OBJECT

public:
    explicit StockMarketBoard(QWidget* parent = nullptr);

    void setStockCode(const QString& code, int exchangeType, bool isHk);
    void setAutoHeight(bool autoHeight) { m_bAutoHeight = autoHeight; }
    QString stockCode() const { return m_strCode; }
    int exchangeType() const { return m_nExchangeType; }

signals:
    // A mouse press over a price: the snapshot (412 bytes, 520 for Hong Kong) and its level.
    void stockPriceClicked(QByteArray stockHQ, int priceType);

private:
    QString m_strCode;
    int m_nExchangeType = -1;
    bool m_bHk = false;
    bool m_bAutoHeight = false;
    QLabel* m_pCodeLabel = nullptr;
};
