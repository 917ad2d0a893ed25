#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

class StockMarketBoard;
class StockMarketDisplay;

// The quote pane at the right of the module window: the quote detail panel on top and the
// order-book ladder below, both following the code of the single-order panels.
class RightBoardArea : public QWidget
{
    Q_OBJECT

public:
    explicit RightBoardArea(QWidget* parent = nullptr);
    ~RightBoardArea() override;

    StockMarketBoard* marketBoard() const { return m_pStockBoard; }
    StockMarketDisplay* marketDisplay() const { return m_pStockDisplay; }

public slots:
    // The detail panel first, then the board.
    void setStockCode(QByteArray code, int exchangeType, bool isHk);

signals:
    // The documents the user chose for a basket import.
    void updateImportBasket(QList<QString> filePaths);

private:
    StockMarketDisplay* m_pStockDisplay = nullptr;
    StockMarketBoard* m_pStockBoard = nullptr;
};
