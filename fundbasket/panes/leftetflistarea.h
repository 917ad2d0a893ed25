#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class BaseTableView;
class DataManager;
class EtfListModel;
class QAction;
class QButtonGroup;
class QLabel;
class QMenu;
class QSplitter;

// The left pane of the module window: the ETF monitor list under the tabs "全部ETF" and
// "常用ETF", the exchange or common-list buttons and a collapse button. A left click makes a
// row the basket area's ETF; the context menu pins rows, switches smart sort, edits the common
// lists, refreshes, copies and opens another module window. The pane collapses to a 30-pixel
// strip in step with its splitter; the column widths live in "<program>/Data/QtEtfTable.json".
class LeftEtfListArea : public QWidget
{
    Q_OBJECT

public:
    explicit LeftEtfListArea(QWidget* parent = nullptr);
    // Writes the column layout file, then the widget tree goes.
    ~LeftEtfListArea() override;

    // Joins the market worker's ETF lists to the model and the refresh request to the worker.
    void setDataManager(DataManager* dm);
    // Couples the pane to the splitter that holds it as widget index.
    void attachSplitter(QSplitter* splitter, int index);
    void setCollapsed(bool collapse);
    bool isCollapsed() const { return m_bCollapsed; }
    int savedWidth() const { return m_nSavedWidth; }

    // The column layout file: "/Data/QtEtfTable.json" under the running program's folder, or
    // under the folder given to setLayoutFolder (tests; empty returns to the program's).
    static QString layoutFilePath();
    static void setLayoutFolder(const QString& folder);

    BaseTableView* table() const;
    EtfListModel* model() const;
    QMenu* contextMenu() const { return m_pMenu; }
    QLabel* verticalLabel() const { return m_pVerticalLabel; }
    // The basket area's ETF (its whole code field), however it was chosen: the list highlights
    // its row, and only its row, through every update, resort and exchange switch.
    void setShownEtf(QByteArray etfCode);
    QByteArray shownEtf() const { return m_baShownEtf; }

signals:
    void widthChanged(int currentWidth);
    void updateEtfListClicked();
    // The row's whole 24-byte code field.
    void etfCodeClicked(QByteArray etfCode);
    void multipleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Form;

    void setupForm();
    void wireButtons();
    void setupTable();
    QAction* addMenuEntry(const QString& text, void (LeftEtfListArea::*handler)());
    void showCommonMenu(bool commonShown);
    void adjustPinEntries();
    QModelIndex currentRow() const;
    void pinCurrentRow();
    void unpinCurrentRow();
    void switchSmartSort(bool on);
    void addCurrentToCommon(int commonType);
    void removeCurrentFromCommon();
    void copyTable();
    void onSplitterMoved(int pos, int handle);

    Form* ui;
    int m_nSavedWidth = 30;
    const int m_nCollapsedWidth = 30;
    bool m_bCollapsed = false;
    bool m_bSmartSort = true;
    QByteArray m_baPressedCode;   // the ETF under the pointer when the button went down
    QByteArray m_baShownEtf;      // the basket area's ETF; empty until it has one
    void highlightShownEtf();
    QLabel* m_pVerticalLabel = nullptr;
    QMenu* m_pMenu = nullptr;
    QButtonGroup* m_pTabGroup = nullptr;
    QButtonGroup* m_pExchangeGroup = nullptr;
    QButtonGroup* m_pCommonGroup = nullptr;
    QAction* m_pPinAction = nullptr;
    QAction* m_pUnpinAction = nullptr;
    QAction* m_pSmartOnAction = nullptr;
    QAction* m_pSmartOffAction = nullptr;
    QAction* m_pCommonActions[3] = {};
    QAction* m_pRemoveCommonAction = nullptr;
};
