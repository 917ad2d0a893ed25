#include "fundbasket/panes/rightboardarea.h"

#include "fundbasket/panes/stockmarketboard.h"
#include "platform/win32/CodePage.h"
#include <QVBoxLayout>
#include <cstring>

RightBoardArea::RightBoardArea(QWidget* parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("RightBoardArea"));
    resize(208, 511);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pStockBoard = new StockMarketBoard(this);
    m_pStockBoard->setObjectName(QStringLiteral("stockBoard"));
    layout->addWidget(m_pStockBoard);
    setWindowTitle(QStringLiteral("RightBoardArea"));
    m_pStockBoard->setAutoHeight(true);
}

RightBoardArea::~RightBoardArea() = default;

void RightBoardArea::setStockCode(QByteArray code, int exchangeType, bool isHk)
{
    m_pStockBoard->setStockCode(win32::fromGbk(code.constData(), int(strnlen(code.constData(), size_t(code.size())))),
                                exchangeType, isHk);
}
