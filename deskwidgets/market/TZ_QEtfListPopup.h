#pragma once

#include "include/ETFRecords.h"
#include "platform/tradehub/CTZMarketStock.h"
#include <QDialog>

class QMenu;
class QTextBrowser;
class QTimer;

// The creation/redemption list of one ETF as plain text: title with the fund's name and list
// date, the fund's figures and one line per component. The fund's name comes from the stock
// code table, so the text is built once the market account information is there.
class TZ_QEtfListPopup : public QDialog, public CTZMarketStock
{
    Q_OBJECT

public:
    // list holds listCount component records: no more than those are copied, whatever the
    // head's count says.
    TZ_QEtfListPopup(CTZMD_struETFRedemptionHead head, const CTZMD_struETFRedemptionCodeList* list, int listCount,
                     QWidget* parent);
    ~TZ_QEtfListPopup() override;

    // The text as shown (tests).
    QString listText() const;

    // Cash-substitution flag text of a component ("禁止", "允许", "必须", "退补", ...).
    static QString cashFlagText(char flag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initUi();
    void setEtfInformation(const CTZMD_struETFRedemptionHead& head, const CTZMD_struETFRedemptionCodeList* list,
                           int listCount);
    void initOperate();
    bool tryBuild();
    void makeEtfList();

    QTextBrowser* listView = nullptr;
    CTZMD_struETFRedemptionHead listHead{};
    char* components = nullptr;   // componentCount x 130 bytes
    int componentCount = 0;
    char etfName[32] = {};
    QMenu* copyMenu = nullptr;
    QTimer* waitTimer = nullptr;
};
