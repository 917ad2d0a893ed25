#include "fundbasket/panes/stockmarketboard.h"

#include <QLabel>
#include <QVBoxLayout>

StockMarketBoard::StockMarketBoard(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pCodeLabel = new QLabel(this);
    m_pCodeLabel->setObjectName(QStringLiteral("labelBoardCode"));
    m_pCodeLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pCodeLabel);
    layout->addStretch();
}

void StockMarketBoard::setStockCode(const QString& code, int exchangeType, bool isHk)
{
    m_strCode = code;
    m_nExchangeType = exchangeType;
    m_bHk = isHk;
    m_pCodeLabel->setText(code);
}
