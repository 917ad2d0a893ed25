#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QPushButton;
class StockMarketBoard;
class StockMarketDisplay;

// The quote pane at the right of the module window: the quote detail panel on top and the
// order-book ladder below, both following the code of the single-order panels, and the button
// that imports a basket from documents.
class RightBoardArea : public QWidget
{
    Q_OBJECT

public:
    explicit RightBoardArea(QWidget* parent = nullptr);
    ~RightBoardArea() override;

    StockMarketBoard* marketBoard() const { return m_pStockBoard; }
    StockMarketDisplay* marketDisplay() const { return m_pStockDisplay; }
    QPushButton* importButton() const { return m_pImportButton; }

    // Asks the user for the documents of a basket import; empty when the user gave up. The
    // default is the file dialog (several "*.csv *.txt" files).
    using FileChooser = std::function<QStringList(QWidget* parent)>;
    void setFileChooser(FileChooser chooser);

public slots:
    // The detail panel first, then the board.
    void setStockCode(QByteArray code, int exchangeType, bool isHk);

signals:
    // The documents the user chose for a basket import.
    void updateImportBasket(QList<QString> filePaths);

private:
    void chooseImportFiles();

    StockMarketDisplay* m_pStockDisplay = nullptr;
    StockMarketBoard* m_pStockBoard = nullptr;
    QPushButton* m_pImportButton = nullptr;
    FileChooser m_chooseFiles;
};
