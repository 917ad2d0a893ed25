/*
 * Stacks the quote detail panel, the order-book board and an import button in one column without
 * gaps, and passes a new code on to both quote widgets. The import button runs a replaceable
 * chooser function and signals the paths it returns; the documents themselves are not read here.
 */
#include "fundbasket/panes/rightboardarea.h"

#include "fundbasket/panes/stockmarketboard.h"
#include "fundbasket/panes/stockmarketdisplay.h"
#include <QFileDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

namespace {

QStringList askForImportFiles(QWidget* parent)
{
    return QFileDialog::getOpenFileNames(parent, QStringLiteral("导入篮子"), QString(), QStringLiteral("*.csv *.txt"));
}

} // namespace

RightBoardArea::RightBoardArea(QWidget* parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("RightBoardArea"));
    resize(208, 511);
    // Both rules are kept commented out: the widgets choose their own fonts.
    setStyleSheet(QStringLiteral("\n/*StockMarketDisplay{ font-family:\"微软雅黑\"; }*/\n"
                                 "/*StockMarketBoard{ font:14px \"微软雅黑\"; }*/"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pStockDisplay = new StockMarketDisplay(this);
    m_pStockDisplay->setObjectName(QStringLiteral("stockDisplay"));
    layout->addWidget(m_pStockDisplay);
    m_pStockBoard = new StockMarketBoard(this);
    m_pStockBoard->setObjectName(QStringLiteral("stockBoard"));
    layout->addWidget(m_pStockBoard);
    m_pImportButton = new QPushButton(QStringLiteral("导入篮子"), this);
    m_pImportButton->setObjectName(QStringLiteral("btnImportBasket"));
    layout->addWidget(m_pImportButton);
    setWindowTitle(QStringLiteral("RightBoardArea"));
    m_pStockBoard->setAutoHeight(true);
    m_chooseFiles = askForImportFiles;
    connect(m_pImportButton, &QPushButton::clicked, this, &RightBoardArea::chooseImportFiles);
}

RightBoardArea::~RightBoardArea() = default;

void RightBoardArea::setStockCode(QByteArray code, int exchangeType, bool isHk)
{
    m_pStockDisplay->setStockCode(code, exchangeType);
    // The code may be a fixed-width field padded with NULs, or fill its width with no NUL at all,
    // so the length is searched within the array's size only.
    const QByteArray text(code.constData(), int(strnlen(code.constData(), size_t(code.size()))));
    // An empty code reaches the board as a null pointer, not as an empty string.
    m_pStockBoard->setStockCode(text.isEmpty() ? nullptr : text.constData(), exchangeType, isHk);
}

void RightBoardArea::setFileChooser(FileChooser chooser)
{
    // Calling an empty std::function throws, so an empty chooser puts the file dialog back.
    m_chooseFiles = chooser ? std::move(chooser) : FileChooser(askForImportFiles);
}

void RightBoardArea::chooseImportFiles()
{
    // A cancelled dialog gives an empty list, and then nothing is signalled.
    const QStringList paths = m_chooseFiles(this);
    if (!paths.isEmpty())
        emit updateImportBasket(paths);
}
