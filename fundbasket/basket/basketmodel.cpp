/*
 * Keeps the basket's constituent records and turns each into cell text, colour, sort value and
 * filter result, chosen by column number. The titles given to setHorHeader also yield the group
 * lists that BasketHeader paints from, while BasketDelegate reads records, texts and colours
 * directly. New data replaces all rows at once; clearing is deferred by a timer, so data arriving
 * in time takes the place of the old rows without an empty table between. Changes of the row marks
 * leave the model as code fields, not as row numbers.
 */
#include "fundbasket/basket/basketmodel.h"

#include "fundbasket/common/constants.h"
#include "platform/win32/CodePage.h"
#include "viewkit/table/TableRoles.h"

#include <QStandardItem>
#include <cstring>

namespace {

// How long the old rows stay visible after clearModelData if no new basket arrives.
constexpr int clearDelayMs = 400;
// Changes smaller than this count as none for the colour of the change column.
constexpr double changeEpsilon = 0.000001;

// Prices are integers in ten-thousandths: 123456 becomes "12.35".
QString priceText(std::int64_t price)
{
    return QString::number(static_cast<double>(price) / 10000.0, 'f', 2);
}

QString amountText(double amount)
{
    return QString::number(amount, 'f', 2);
}

// The columns that show "-" while their side has nothing to order.
QString orderedOrDash(std::int64_t quantity, const QString& text)
{
    return quantity > 0 ? text : QStringLiteral("-");
}

} // namespace

BasketModel::BasketModel(QObject* parent)
    : BaseTableModel(parent)
{
    clearTimer.setInterval(clearDelayMs);
    // The base reports marks by row; these slots translate them into codes before they are passed
    // on.
    connect(this, &BaseTableModel::modelCheckChanged, this, &BasketModel::onRowCheckChanged);
    connect(this, &BaseTableModel::modelCheckAllChanged, this, &BasketModel::onAllRowsCheckChanged);
    connect(&clearTimer, &ClockTimer::timeout, this, &BasketModel::clearRows);
}

BasketModel::~BasketModel()
{
    // Keeps a pending clearing from firing while the model is being torn down.
    clearTimer.stop();
}

QList<BaseHeaderSetItem> BasketModel::columnDeclarations()
{
    // The order must match the column constants used in cellText, cellColor and sortValue, since a
    // column is known only by its position here. The part before the line break names the group,
    // the part after it the column; members of one group have to stand side by side to be merged.
    static const struct
    {
        const char* text;
        int width;
    } columns[DeclaredColumnCount] = {
        {"序", 40},
        {"样本信息\n不交易", 40},
        {"样本信息\n代码", 70},
        {"样本信息\n证券名称", 80},
        {"样本信息\n样本数量", 70},
        {"样本信息\n最新", 60},
        {"样本信息\n涨幅", 60},
        {"样本信息\n状态", 50},
        {"样本信息\n行情时间", 100},
        {"买入\n取价方式", 80},
        {"买入\n委买价格", 80},
        {"买入\n委买数量", 80},
        {"买入\n盘口", 60},
        {"买入\n申购替代金额", 100},
        {"卖出\n取价方式", 80},
        {"卖出\n委卖价格", 80},
        {"卖出\n委卖数量", 80},
        {"卖出\n盘口", 60},
        {"卖出\n保留", 60},
        {"卖出\n赎回替代金额", 100},
        {"其他\n持股数", 80},
        {"其他\n可用数", 80},
        {"其他\n使用库存", 80},
        {"其他\n可申赎数", 80},
        {"其他\n现金替代", 80},
        {"其他\n必须现金替代", 100},
        {"其他\n现金替代影响", 100},
        {"其他\n成份股市值", 100},
        {"其他\n买盘数量", 80},
        {"其他\n卖盘数量", 80},
    };
    QList<BaseHeaderSetItem> items;
    for (const auto& column : columns)
        items.append({QString::fromUtf8(column.text), column.width, int(Qt::AlignCenter), nullptr});
    return items;
}

int BasketModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : rows.size();
}

QVariant BasketModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Gives only the part of the title below the line break; BasketHeader fetches the group part
    // separately. Other roles, and sections without a title, go to the base.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < columnTitles.size())
        return columnTitles.at(section);
    return BaseTableModel::headerData(section, orientation, role);
}

// Splits each title and records, for each column, its group's first column and size. "序" gives
// start 0 and span 1; the eight "样本信息" columns after it all get start 1 and span 8, and "买入" then
// starts at 9 with span 5.
void BasketModel::setHorHeader(const QList<QStandardItem*>& items)
{
    // rebuilt on every declaration: the view hands a replacing model its old items first
    groupTitles.clear();
    columnTitles.clear();
    groupStarts.clear();
    groupSpans.clear();
    int runningStart = 0;
    int runningSpan = 0;
    for (int column = 0; column < items.size(); ++column) {
        const QString text = items.at(column) ? items.at(column)->text() : QString();
        const QStringList parts = text.split(QLatin1Char('\n'));
        if (parts.size() > 2) {
            // a title holds at most one line break: the declaration is refused from here on,
            // and the items the base does not take are ours to free
            for (QStandardItem* item : items)
                if (!m_horHeaderItems.contains(item))
                    delete item;
            return;
        }
        if (parts.size() == 2) {
            const QString& group = parts.at(0);
            // Only the column just before is compared, so a group name that returns after another
            // group starts a new group. last() has an entry here, because each earlier column
            // appended one.
            if (column > 0 && group == groupTitles.last()) {
                ++runningSpan;
            } else {
                runningStart = column;
                runningSpan = 1;
            }
            groupTitles.append(group);
            columnTitles.append(parts.at(1));
            groupStarts.append(runningStart);
            groupSpans.append(runningSpan);
            // The final size is unknown until the group ends, so each new member rewrites the span
            // of those before it: 1, then 2 2, then 3 3 3.
            for (int member = runningStart; member <= column; ++member)
                groupSpans[member] = runningSpan;
        } else {
            runningStart = column;
            runningSpan = 1;
            groupTitles.append(text);
            columnTitles.append(text);
            groupStarts.append(column);
            groupSpans.append(1);
        }
    }
    // The group lists are complete before the base takes the items, so whatever that triggers
    // already finds the new groups.
    BaseTableModel::setHorHeader(items);
}

// Answers three roles from the record and leaves the rest empty. Sorting uses RawValue rather than
// the shown text, because as text "100" would come before "20" and a "-" would have no order among
// numbers.
QVariant BasketModel::getModelData(const QModelIndex& index, int role) const
{
    const BasketListInfo* info = rowRecord(index.row());
    if (!info || index.column() < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(*info, index.column());
    case TableRole::RawValue:
        return sortValue(*info, index.row(), index.column());
    case TableRole::Filter:
        return passesFilter(*info);
    default:
        return {};
    }
}

void BasketModel::clearModelData()
{
    // Only arms the timer; the rows stay readable until clearRows runs or setBasketData replaces
    // them.
    clearTimer.start(clearDelayMs);
}

void BasketModel::clearRows()
{
    // Stopping the timer also ends the pending state that isClearPending reports. The marks go
    // together with the rows, so none is left to apply to a later basket by position.
    clearTimer.stop();
    beginResetModel();
    rows.clear();
    m_checkStates.clear();
    endResetModel();
}

void BasketModel::setBasketData(QList<BasketListInfo> data)
{
    // the worker sends an empty basket for no ETF; the rows shown stay until the deferred
    // clearing of an ETF switch
    if (data.isEmpty())
        return;
    // a refresh of the same basket changes the cells only; a new basket (another count, or
    // one that follows an ETF switch) resets, and the marks follow the codes either way
    const bool refresh = data.size() == rows.size() && !clearTimer.isActive();
    // refresh has to be worked out before this call, since the lambda changes both things it
    // depends on: the timer and the row count. Stopping the timer there cancels the pending
    // clearing, which would otherwise remove the new rows shortly after they appear.
    reloadKeepingChecks(refresh, [&]() {
        clearTimer.stop();
        rows = std::move(data);
    });
}

void BasketModel::setFilterFlags(bool all, bool buyLess, bool cash, bool useStore, bool sellLess,
                                 bool holdStock)
{
    // The flags are only stored here; passesFilter reads them when the Filter role is asked for.
    // filterAll overrides the other five.
    filterAll = all;
    filterBuyLess = buyLess;
    filterCash = cash;
    filterUseStore = useStore;
    filterSellLess = sellLess;
    filterHoldStock = holdStock;
    // the filtering proxy looks at every row again
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Returns a copy, which stays usable after the rows change. A row out of range gives a record of
// zeros, so BasketListInfo must remain plain data: memset over a member with a constructor would
// corrupt it.
BasketListInfo BasketModel::rowInfo(int row) const
{
    if (const BasketListInfo* info = rowRecord(row))
        return *info;
    BasketListInfo empty;
    std::memset(&empty, 0, sizeof empty);
    return empty;
}

// The pointer leads into the row list and is valid only until the rows are replaced or cleared;
// use it at once and do not store it. Null means the row does not exist.
const BasketListInfo* BasketModel::rowRecord(int row) const
{
    if (row < 0 || row >= rows.size())
        return nullptr;
    return &rows.at(row);
}

bool BasketModel::isClearPending() const
{
    return clearTimer.isActive();
}

Qt::Alignment BasketModel::columnAlignment(int column) const
{
    if (column < 0 || column >= m_alignments.size())
        return Qt::Alignment();
    return m_alignments.at(column);
}

// Percent change against the previous close: 103000 against 100000 gives 3. Without a last price
// the previous close stands in, giving 0 instead of -100, and a previous close of zero or less
// returns 0 before the division.
double BasketModel::changePercentOf(const BasketListInfo& info)
{
    const double preClose = static_cast<double>(info.preClosePrice);
    if (info.preClosePrice <= 0)
        return 0;
    const double last = info.lastPrice > 0 ? static_cast<double>(info.lastPrice) : preClose;
    return (last - preClose) / preClose * 100.0;
}

// The time is packed as decimal digits, hours first and milliseconds last: 93015250 splits into 9,
// 30, 15 and 250 and reads "09:30:15.250".
QString BasketModel::quoteTimeText(int quoteTime)
{
    return QString::asprintf("%.2d:%.02d:%.02d.%03d", quoteTime / 10000000, quoteTime / 100000 % 100,
                             quoteTime / 1000 % 100, quoteTime % 1000);
}

// Depth is in hundredths of a percent, shown as a whole number: 4530 gives "45". Both 10000 and 0
// mean enough, and -1 is the value that reads "0". passesFilter relies on the same two values for
// enough.
QString BasketModel::depthText(std::int64_t depthPercent)
{
    if (depthPercent == 10000 || depthPercent == 0)
        return QStringLiteral("充足");
    if (depthPercent == -1)
        return QStringLiteral("0");
    return QString::number(static_cast<double>(depthPercent) / 100.0, 'f', 0);
}

QString BasketModel::priceTypeText(int priceFixed, int priceType)
{
    // A fixed price wins over the stored price type, which is then not looked at.
    if (priceFixed == 1)
        return QStringLiteral("限价");
    return PriceTypeNames.value(rowOfPriceType(priceType));
}

QString BasketModel::cashFlagText(char flag)
{
    static const QStringList texts = {
        QStringLiteral("禁止"),
        QStringLiteral("允许"),
        QStringLiteral("必须"),
        QStringLiteral("深市股票-退补"),
        QStringLiteral("深市股票-必须"),
        QStringLiteral("非沪深市场-退补"),
        QStringLiteral("非沪深市场-必须"),
        QStringLiteral("港市退补"),
        QStringLiteral("港市必须"),
    };
    // The flag is a digit character, so '2' picks the third text. value() returns an empty string
    // outside the list, which covers the zero byte of an empty record.
    return texts.value(flag - '0');
}

QString BasketModel::priceStatusText(int status)
{
    static const QStringList texts = {
        QStringLiteral("正常"),
        QStringLiteral("涨停"),
        QStringLiteral("跌停"),
        QStringLiteral("停牌"),
    };
    // The position in the list is the status code, and cellColor switches on the same numbers. An
    // unknown status gives an empty text.
    return texts.value(status);
}

// Text for display only; sortValue supplies the comparable form. Price, quantity and depth of a
// side read "-" unless that side's quantity is above zero, while its price type and replacement
// amount are shown regardless.
QString BasketModel::cellText(const BasketListInfo& info, int column) const
{
    switch (column) {
    case CodeColumn:
        return win32::fromGbk(info.code, sizeof info.code);
    case NameColumn:
        return win32::fromGbk(info.name, sizeof info.name);
    case ComponentQtyColumn:
        return QString::number(info.componentQty);
    case LastPriceColumn:
        return priceText(info.lastPrice);
    case ChangePercentColumn:
        return QString::number(changePercentOf(info), 'f', 2) + QLatin1Char('%');
    case PriceStatusColumn:
        return priceStatusText(info.priceStatus);
    case QuoteTimeColumn:
        return quoteTimeText(info.quoteTime);
    case BuyPriceTypeColumn:
        return priceTypeText(info.buyPriceFixed, info.buyPriceType);
    case BuyPriceColumn:
        return orderedOrDash(info.buyQty, priceText(info.buyPrice));
    case BuyQtyColumn:
        return orderedOrDash(info.buyQty, QString::number(info.buyQty));
    case BuyDepthColumn:
        return orderedOrDash(info.buyQty, depthText(info.buyDepthPercent));
    case CreationReplaceColumn:
        return amountText(info.creationReplaceAmount);
    case SellPriceTypeColumn:
        return priceTypeText(info.sellPriceFixed, info.sellPriceType);
    case SellPriceColumn:
        return orderedOrDash(info.sellQty, priceText(info.sellPrice));
    case SellQtyColumn:
        return orderedOrDash(info.sellQty, QString::number(info.sellQty));
    case SellDepthColumn:
        return orderedOrDash(info.sellQty, depthText(info.sellDepthPercent));
    case KeepQtyColumn:
        return QString::number(info.keepQty);
    case RedemptionReplaceColumn:
        return amountText(info.redemptionReplaceAmount);
    case HoldQtyColumn:
        return QString::number(info.holdQty);
    case UsableQtyColumn:
        return QString::number(info.usableQty);
    case StockUsedQtyColumn:
        return QString::number(info.stockUsedQty);
    case RedeemableQtyColumn:
        return QString::number(info.redeemableQty);
    case CashFlagColumn:
        return cashFlagText(info.cashFlag);
    case MustCashColumn:
        return amountText(info.mustCashAmount);
    case CashEffectColumn:
        return amountText(info.cashReplaceEffect);
    case ComponentValueColumn:
        return amountText(info.componentValue);
    case BidVolumeColumn:
        return QString::number(info.bidVolume);
    case AskVolumeColumn:
        return QString::number(info.askVolume);
    default:
        return QString();   // the row number and the mark are painted, not written
    }
}

// Colour for the text that cellText gives for the same column. The price type and volume columns
// are coloured by side, whatever their value.
QColor BasketModel::cellColor(const BasketListInfo& info, int column) const
{
    switch (column) {
    case LastPriceColumn:
        if (info.lastPrice > info.preClosePrice)
            return upColor;
        if (info.lastPrice < info.preClosePrice)
            return downColor;
        return textColor;
    case ChangePercentColumn: {
        const double change = changePercentOf(info);
        // The percentage is a floating-point result, so a tiny remainder such as 0.0000005 keeps
        // the plain colour.
        if (change > changeEpsilon)
            return upColor;
        if (change < -changeEpsilon)
            return downColor;
        return textColor;
    }
    case PriceStatusColumn:
        switch (info.priceStatus) {
        case 1:
            return upColor;
        case 2:
            return downColor;
        case 3:
            return haltColor;
        default:
            return textColor;
        }
    case BuyPriceTypeColumn:
    case BidVolumeColumn:
        return upColor;
    case SellPriceTypeColumn:
    case AskVolumeColumn:
        return downColor;
    default:
        return textColor;
    }
}

QVariant BasketModel::sortValue(const BasketListInfo& info, int row, int column) const
{
    switch (column) {
    case OrderColumn:
    case UntradeColumn:
        // Both columns sort by source row, so sorting on either restores the order in which the
        // data came.
        return row;
    case CodeColumn:
    case NameColumn:
        return cellText(info, column);
    case ComponentQtyColumn:
        return info.componentQty;
    case LastPriceColumn:
        // The cast gives QVariant one definite 64-bit type, whichever type std::int64_t stands for
        // on the platform.
        return qlonglong(info.lastPrice);
    case ChangePercentColumn:
        return info.changePercent;
    case PriceStatusColumn:
        return info.priceStatus;
    case QuoteTimeColumn:
        return info.quoteTime;
    case BuyPriceTypeColumn:
        return info.buyPriceType;
    case BuyPriceColumn:
        return qlonglong(info.buyPrice);
    case BuyQtyColumn:
        return qlonglong(info.buyQty);
    case BuyDepthColumn:
        return qlonglong(info.buyDepthPercent);
    case CreationReplaceColumn:
        return info.creationReplaceAmount;
    case SellPriceTypeColumn:
        return info.sellPriceType;
    case SellPriceColumn:
        return qlonglong(info.sellPrice);
    case SellQtyColumn:
        return qlonglong(info.sellQty);
    case SellDepthColumn:
        return qlonglong(info.sellDepthPercent);
    case KeepQtyColumn:
        return qlonglong(info.keepQty);
    case RedemptionReplaceColumn:
        return info.redemptionReplaceAmount;
    case HoldQtyColumn:
        return qlonglong(info.holdQty);
    case UsableQtyColumn:
        return qlonglong(info.usableQty);
    case StockUsedQtyColumn:
        return qlonglong(info.stockUsedQty);
    case RedeemableQtyColumn:
        return qlonglong(info.redeemableQty);
    case CashFlagColumn:
        // Going through unsigned char keeps the value from turning negative where char is signed.
        return int(static_cast<unsigned char>(info.cashFlag));
    case MustCashColumn:
        return info.mustCashAmount;
    case CashEffectColumn:
        return info.cashReplaceEffect;
    case ComponentValueColumn:
        return info.componentValue;
    case BidVolumeColumn:
        return qlonglong(info.bidVolume);
    case AskVolumeColumn:
        return qlonglong(info.askVolume);
    default:
        return {};
    }
}

// Ticked boxes narrow each other: with filterBuyLess and filterCash set, a row of buy depth 4530
// and cash flag '2' passes, but the same row with flag '1' does not.
bool BasketModel::passesFilter(const BasketListInfo& info) const
{
    if (filterAll)
        return true;
    // Drops the depths that depthText shows as enough; -1 counts as short and stays.
    if (filterBuyLess && (info.buyDepthPercent == 10000 || info.buyDepthPercent == 0))
        return false;
    // Keeps flags '2' to '8', the texts after "禁止" and "允许" in cashFlagText.
    if (filterCash && (info.cashFlag < '2' || info.cashFlag > '8'))
        return false;
    if (filterUseStore && info.stockUsedQty <= 0)
        return false;
    if (filterSellLess && (info.sellDepthPercent == 10000 || info.sellDepthPercent == 0))
        return false;
    if (filterHoldStock && info.keepQty <= 0)
        return false;
    // with no box ticked nothing passes
    return filterBuyLess || filterCash || filterUseStore || filterSellLess || filterHoldStock;
}

QByteArray BasketModel::codeField(const BasketListInfo& info)
{
    // Copies the full fixed-size field, including any bytes after the code, so a receiver has to
    // compare it with a field of the same length.
    return QByteArray(info.code, sizeof info.code);
}

void BasketModel::onRowCheckChanged(int row, bool checked)
{
    // The marks are a separate list from the rows, so the row is checked against both before it is
    // used.
    if (row < 0 || row >= rows.size() || row >= m_checkStates.size())
        return;
    emit basketUntradeItemChanged(codeField(rows.at(row)), checked);
}

// Sends one signal with the codes of all rows, those hidden by the filter included, instead of one
// signal per row.
void BasketModel::onAllRowsCheckChanged(bool checked)
{
    QByteArrayList codes;
    codes.reserve(rows.size());
    for (const BasketListInfo& info : rows)
        codes.append(codeField(info));
    emit basketUntradeAllChanged(codes, checked);
}
