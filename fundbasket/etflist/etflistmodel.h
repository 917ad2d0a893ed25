#pragma once

#include "fundbasket/common/etfrecords.h"
#include "include/MarketRecords.h"
#include "viewkit/table/BaseHeaderSetItem.h"
#include "viewkit/table/BaseTableModel.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <array>
#include <vector>

class BaseTableView;
class ConfigManager;

// The ETF monitor table of the module's left pane. It keeps the Shenzhen and Shanghai lists
// as the market worker delivers them and the user's three common lists, and shows one of the
// five at a time. Pinned codes head their exchange list from the next update on; the rest is
// ordered by smart sort, the larger of the two expected profits first. GUI thread only: the
// lists arrive as copies through a queued signal.
class EtfListModel : public BaseTableModel
{
    Q_OBJECT

public:
    enum ListMode { ShenzhenList = 0, ShanghaiList = 1, CommonList1 = 2, CommonList2 = 3, CommonList3 = 4 };

    enum Column {
        PinColumn = 0,
        CodeColumn,
        NameColumn,
        PremiumProfitColumn,
        DiscountProfitColumn,
        PremiumRateColumn,
        LastPriceColumn,
        IopvColumn,
        ChangeColumn,
        ChangePercentColumn,
        VolumeColumn,
        BidPrice1Column,
        AskPrice1Column,
        PremiumFeeColumn,
        DiscountFeeColumn,
        StockPremiumBookColumn,
        StockDiscountBookColumn,
        EtfPremiumBookColumn,
        EtfDiscountBookColumn,
        CashReplaceColumn,
        MinCreationColumn,
        DeclaredColumnCount
    };

    // The common lists come from store (the process-wide settings store unless a test gives
    // its own) and follow its changes.
    explicit EtfListModel(BaseTableView* parent, ConfigManager* store = nullptr);
    ~EtfListModel() override;

    // The 21 columns the list declares; the table adds the filler column behind them.
    static QList<BaseHeaderSetItem> columnDeclarations();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant getModelData(const QModelIndex& index, int role) const override;
    // Swaps two shown rows without telling the view; false for the same or an outside row.
    bool swapModelData(const QModelIndex& first, const QModelIndex& second) override;

    // The market worker's two lists: pinned rows first, then smart sort, then a reset.
    void setEtfListData(QList<ETFMonitor> shenData, QList<ETFMonitor> huData);

    void setListMode(int mode);
    int listMode() const { return m_listMode; }
    // Takes effect with the next update.
    void setSmartSort(bool on) { m_smartSort = on; }
    bool smartSort() const { return m_smartSort; }
    int pinnedCount() const { return m_pinnedCount; }

    // Pinning changes the order only with the next update; mode 0 Shenzhen, 1 Shanghai.
    void pinCode(const ETFMonitor& row, int mode);
    void unpinCode(const ETFMonitor& row, int mode);
    std::vector<STTZ_SecurityCode> pinnedCodes(int mode) const;
    bool isPinned(const char* code, int mode) const;

    // The code-table entry of a row: code, name and market, the rest zero.
    static STTZ_SecurityCode securityCodeOf(const ETFMonitor& row);
    ConfigManager* store() const { return m_pStore; }
    // The font of the cells but the two profit columns.
    QFont cellFont() const { return m_font; }

    // Selects the shown row of code in the view, or nothing when the code is not shown.
    void highlightCode(BaseTableView* view, const QByteArray& code);
    // The row's whole 24-byte code field; empty for an invalid index.
    QByteArray codeAt(const QModelIndex& index) const;
    // A copy of the row; all zeros for an invalid index.
    ETFMonitor rowAt(const QModelIndex& index) const;

    // Rebuilds the three common lists from the store: codes, names and markets, no figures.
    void loadCommonLists();
    // commonType 0 to 2 is common list 1 to 3; the code must be the whole 24-byte field.
    void onCommonCodeChanged(bool isAdd, QByteArray code, int commonType);

    // What a cell of a row shows, in which colour, and the raw value it sorts by.
    QString cellText(const ETFMonitor& row, int column) const;
    QColor cellColor(const ETFMonitor& row, int column) const;
    QVariant sortValue(const ETFMonitor& row, int column) const;

private:
    QList<ETFMonitor>* rowsOfMode(int mode);
    const QList<ETFMonitor>* shownRows() const { return rowsOfMode(m_listMode); }
    const QList<ETFMonitor>* rowsOfMode(int mode) const;
    const ETFMonitor* shownRow(const QModelIndex& index) const;
    void pinPass(QList<ETFMonitor>& rows, const std::vector<STTZ_SecurityCode>& pinned);
    void refreshCommonList(QList<ETFMonitor>& rows) const;
    QColor signColor(double value) const;

    ConfigManager* m_pStore;
    int m_listMode = ShenzhenList;
    QList<ETFMonitor> m_shenRows;
    QList<ETFMonitor> m_huRows;
    std::array<QList<ETFMonitor>, 3> m_commonRows;
    std::array<std::vector<STTZ_SecurityCode>, 2> m_pinnedCodes;   // Shenzhen, Shanghai
    int m_pinnedCount = 0;
    bool m_smartSort = true;
    QFont m_font;
    QFont m_profitFont;
    const QColor m_black{0, 0, 0};
    const QColor m_green{46, 189, 163};
    const QColor m_red{252, 100, 100};
    const QColor m_gold{255, 193, 37};
};
