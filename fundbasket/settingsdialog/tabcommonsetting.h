#pragma once

#include "include/MarketRecords.h"
#include <QWidget>
#include <vector>

class QTableWidget;

// One common-ETF page of the settings dialog: every Shenzhen ETF on the left, every Shanghai ETF
// on the right, each with a "常用" tick that says whether it is in the page's common list.
// Confirming replaces that list by the ticked rows, Shenzhen first, in the order of the lists.
class TabCommonSetting : public QWidget
{
    Q_OBJECT

public:
    explicit TabCommonSetting(QWidget* parent = nullptr);
    ~TabCommonSetting() override;

    // 0, 1 or 2: common list 1, 2 or 3; loads the page from the settings store.
    void setCommonType(int commonType);
    int commonType() const { return m_nCommonType; }
    void loadCodes();
    // Unticks every row; nothing is stored.
    void resetTables();
    void save(int commonType);

    QTableWidget* shenzhenTable() const { return m_pTableShen; }
    QTableWidget* shanghaiTable() const { return m_pTableHu; }

private:
    static void fillTable(QTableWidget* table, const std::vector<STTZ_SecurityCode>& records,
                          const std::vector<STTZ_SecurityCode>& common);
    static void uncheckAll(QTableWidget* table);
    static void collectTicked(QTableWidget* table, const std::vector<STTZ_SecurityCode>& records,
                              std::vector<STTZ_SecurityCode>& out);

    QTableWidget* m_pTableShen;
    QTableWidget* m_pTableHu;
    std::vector<STTZ_SecurityCode> m_vShenCodes;
    std::vector<STTZ_SecurityCode> m_vHuCodes;
    std::vector<STTZ_SecurityCode> m_vCommon[3];
    int m_nCommonType = 0;
};
