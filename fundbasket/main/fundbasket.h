#pragma once

#include "fundbasket/bridge/datamanager.h"
#include "include/FrameRecords.h"
#include <QMessageBox>
#include <QString>
#include <QWidget>

class BottomQueryArea;
class LeftEtfListArea;
class RightBoardArea;
class TopBasketListArea;

// The ETF module's main widget, one tab of the frame: ETF list on the left, basket on top,
// queries and order panels below, quote board on the right. Each one has its own message
// bridge and worker thread; at most four live at a time.
class fundbasket : public QWidget
{
    Q_OBJECT

public:
    explicit fundbasket(QWidget* parent = nullptr);
    ~fundbasket() override;

    // The module's small modal box titled "提示" with the buttons OK ("确认") and Cancel
    // ("取消") as asked; Cancel at once, without a box, while another of its boxes is open.
    static int showMessageBox(QWidget* parent, const QString& text, int buttons);

    // Live main widgets of the module.
    static int openCount() { return s_nOpenCount; }
    // The most main widgets that live at a time.
    static constexpr int MaxOpenCount = 4;

    const FunctionOpenRecord& functionOpenRecord() const { return m_openRecord; }
    DataManager& dataManager() { return m_dataManager; }
    LeftEtfListArea* leftArea() const;
    TopBasketListArea* topArea() const;
    BottomQueryArea* bottomArea() const;
    RightBoardArea* rightArea() const;

    // The basket rows the first layout keeps visible, and the least height of the queries.
    static constexpr int BasketRowsShown = 8;
    // the ETF list gives the basket room down to this width (its codes still shown)
    static constexpr int EtfListNarrowWidth = 150;
    static constexpr int QueryAreaMinimumHeight = 120;
    static constexpr int QuoteHeadMinimumHeight = 90;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A window with an armed 买+申 or 赎+卖 asks before it closes, and logs what it dropped.
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    struct Form;

    void setupForm();
    void initConnections();
    void openAnotherWindow();
    void showEtfList();
    void openSettings();

    static int s_nOpenCount;
    static bool s_bMessageBoxBusy;

    Form* ui;
    DataManager m_dataManager;
    FunctionOpenRecord m_openRecord;
    QWidget* const m_pParent;
    bool m_bSplitDragged = false;   // the user has placed the split between basket and queries
};
