#pragma once

#include "fundbasket/common/clocktimer.h"
#include "fundbasket/common/etfrecords.h"
#include "viewkit/table/BaseHeaderSetItem.h"
#include "viewkit/table/BaseTableModel.h"

#include <QByteArrayList>
#include <QColor>
#include <QList>
#include <QStringList>

// The rows of the current ETF's basket, one per constituent, as the market worker computes
// them. The model only shows them: display texts, sort values and the filter verdict come
// straight from the records, and the not-traded marks of column 1 are the base's check flags,
// which follow the code (column 2) across refreshes.
class BasketModel : public BaseTableModel
{
    Q_OBJECT

public:
    // The declared columns; the widget library adds the filler column behind them.
    enum Column {
        OrderColumn = 0,
        UntradeColumn = 1,
        CodeColumn = 2,
        NameColumn = 3,
        ComponentQtyColumn = 4,
        LastPriceColumn = 5,
        ChangePercentColumn = 6,
        PriceStatusColumn = 7,
        QuoteTimeColumn = 8,
        BuyPriceTypeColumn = 9,
        BuyPriceColumn = 10,
        BuyQtyColumn = 11,
        BuyDepthColumn = 12,
        CreationReplaceColumn = 13,
        SellPriceTypeColumn = 14,
        SellPriceColumn = 15,
        SellQtyColumn = 16,
        SellDepthColumn = 17,
        KeepQtyColumn = 18,
        RedemptionReplaceColumn = 19,
        HoldQtyColumn = 20,
        UsableQtyColumn = 21,
        StockUsedQtyColumn = 22,
        RedeemableQtyColumn = 23,
        CashFlagColumn = 24,
        MustCashColumn = 25,
        CashEffectColumn = 26,
        ComponentValueColumn = 27,
        BidVolumeColumn = 28,
        AskVolumeColumn = 29,
        DeclaredColumnCount = 30
    };

    explicit BasketModel(QObject* parent = nullptr);
    ~BasketModel() override;

    // The 30 columns the basket pane declares: "group\ntitle" texts, widths, centred.
    static QList<BaseHeaderSetItem> columnDeclarations();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Splits each header text at "\n" into its group (upper row) and its title (lower row).
    void setHorHeader(const QList<QStandardItem*>& items) override;
    QVariant getModelData(const QModelIndex& index, int role) const override;
    // Clears only after 400 ms, so that switching ETFs shows no empty table in between.
    void clearModelData() override;

    // Resets the model with no rows and no marks.
    void clearRows();
    void setFilterFlags(bool all, bool buyLess, bool cash, bool useStore, bool sellLess, bool holdStock);
    // A copy of the row's record; all zeros outside the rows.
    BasketListInfo rowInfo(int row) const;
    // The row's record in place, for painting; null outside the rows.
    const BasketListInfo* rowRecord(int row) const;
    bool isClearPending() const;

    // What a cell of the record shows and in which colour (columns 0 and 1 show no text).
    QString cellText(const BasketListInfo& info, int column) const;
    QColor cellColor(const BasketListInfo& info, int column) const;
    // The raw value a column sorts by; the row number for columns 0 and 1.
    QVariant sortValue(const BasketListInfo& info, int row, int column) const;
    // Whether the record passes the filter boxes.
    bool passesFilter(const BasketListInfo& info) const;
    Qt::Alignment columnAlignment(int column) const;

    const QStringList& getGroupTitles() const { return groupTitles; }
    const QStringList& getColumnTitles() const { return columnTitles; }
    const QList<int>& getGroupStarts() const { return groupStarts; }
    const QList<int>& getGroupSpans() const { return groupSpans; }
    QColor getTextColor() const { return textColor; }
    QColor getDownColor() const { return downColor; }
    QColor getUpColor() const { return upColor; }
    QColor getHaltColor() const { return haltColor; }

    // The change against the previous close in percent; an untraded constituent counts as
    // unchanged.
    static double changePercentOf(const BasketListInfo& info);
    // "hh:mm:ss.mmm" of an hhmmssmmm time.
    static QString quoteTimeText(int quoteTime);
    // "充足" for a sufficient or unknown depth, "0" for no book, else the integer percentage.
    static QString depthText(std::int64_t depthPercent);
    // "限价" for a fixed price, else the name of the price level.
    static QString priceTypeText(int priceFixed, int priceType);
    static QString cashFlagText(char flag);
    static QString priceStatusText(int status);

public slots:
    void setBasketData(QList<BasketListInfo> data);

signals:
    void basketUntradeItemChanged(QByteArray code, bool checked);
    void basketUntradeAllChanged(QByteArrayList code, bool checked);

private:
    void onRowCheckChanged(int row, bool checked);
    void onAllRowsCheckChanged(bool checked);
    static QByteArray codeField(const BasketListInfo& info);

    QList<BasketListInfo> rows;
    ClockTimer clearTimer;
    bool filterAll = true;
    bool filterBuyLess = false;
    bool filterCash = false;
    bool filterUseStore = false;
    bool filterSellLess = false;
    bool filterHoldStock = false;
    QStringList groupTitles;
    QStringList columnTitles;
    QList<int> groupStarts;
    QList<int> groupSpans;
    QColor textColor{0, 0, 0};
    QColor downColor{46, 189, 163};
    QColor upColor{252, 100, 100};
    QColor haltColor{53, 53, 255};
};
