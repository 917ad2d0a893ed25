#pragma once

#include <QByteArray>
#include <QWidget>

class DataManager;
class QMenu;
class QSplitter;
class QTableView;

// The left pane of the module window: the ETF monitor list. This holds what the main widget
// and the message bridge wire; the ETF-list side fills the table.
class LeftEtfListArea : public QWidget
{
    Q_OBJECT

public:
    explicit LeftEtfListArea(QWidget* parent = nullptr);
    ~LeftEtfListArea() override;

    // Connects the request for a fresh ETF list to the market worker.
    void setDataManager(DataManager* dm);
    // Couples the pane to the splitter that holds it as widget index.
    void attachSplitter(QSplitter* splitter, int index);
    QMenu* contextMenu() const { return m_pMenu; }

signals:
    void widthChanged(int currentWidth);
    void updateEtfListClicked();
    // The row's whole 24-byte code field.
    void etfCodeClicked(QByteArray etfCode);
    void multipleClicked();

private:
    QTableView* m_pTable = nullptr;
    QMenu* m_pMenu = nullptr;
    QSplitter* m_pSplitter = nullptr;
    int m_nSplitterIndex = -1;
};
