#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

class StockMarketBoard;

// The quote pane at the right of the module window: the quote board below the quote detail.
class RightBoardArea : public QWidget
{
    Q_OBJECT

public:
    explicit RightBoardArea(QWidget* parent = nullptr);
    ~RightBoardArea() override;

    StockMarketBoard* marketBoard() const { return m_pStockBoard; }

public slots:
    void setStockCode(QByteArray code, int exchangeType, bool isHk);

signals:
    // The documents the user chose for a basket import.
    void updateImportBasket(QList<QString> filePaths);

private:
    StockMarketBoard* m_pStockBoard = nullptr;
};
