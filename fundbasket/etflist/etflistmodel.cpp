/*
 * Holds five lists of ETF rows and serves the one picked by m_listMode to the table. An update
 * replaces both exchange lists, moves the pinned codes of the shown one to the front, sorts the
 * rest, copies fresh figures into a shown common list and then puts the highlight back on its
 * code. Pinning and the smart sort switch only change state that the next update reads. Text,
 * colour and sort value are worked out from the row at each request, so a changed row needs no
 * other bookkeeping than telling the view.
 */
#include "fundbasket/etflist/etflistmodel.h"

#include "viewkit/table/BaseTableProxy.h"
#include "viewkit/table/BaseTableView.h"

#include "fundbasket/workers/settings/configmanager.h"
#include "platform/win32/CodePage.h"
#include "viewkit/table/BaseTableProxy.h"
#include "viewkit/table/BaseTableView.h"
#include "viewkit/table/TableRoles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Figures closer to zero than this count as unchanged for their colour.
constexpr double signEpsilon = 0.0000005;
constexpr int codeFieldSize = sizeof(ETFMonitor::code);

// Compares up to the first zero byte or the whole field, so a code that fills its field without a
// terminator still matches, and bytes behind a terminator do not count.
bool sameCode(const char* a, const char* b)
{
    return std::strncmp(a, b, codeFieldSize) == 0;
}

// The larger of the two expected profits: the row that promises most comes first.
double smartSortKey(const ETFMonitor& row)
{
    // A discount profit of 120 and a premium profit of -30 give the key 120. Two losses of -50 and
    // -30 give -30.
    const double key = row.discountProfit > row.premiumProfit ? row.discountProfit : row.premiumProfit;
    // a figure that is no number sorts last instead of breaking the order
    return std::isnan(key) ? -std::numeric_limits<double>::infinity() : key;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString percent(double value)
{
    return QStringLiteral("%1%").arg(fixed(value, 2));
}

QString scaledPrice(double raw, int decimals)
{
    // Raw prices count ten-thousandths: 12340 with three decimals shows as 1.234.
    return fixed(raw / 10000.0, decimals);
}

// Copies a text field into a shorter or equal one, cut to at most maxChars characters.
void copyText(char* to, const char* from, size_t fromSize, size_t maxChars)
{
    // No terminator is written. Callers zero the target first and pass its size less one, which
    // leaves the last byte zero.
    std::memcpy(to, from, strnlen(from, std::min(fromSize, maxChars)));
}

} // namespace

EtfListModel::EtfListModel(BaseTableView* parent, ConfigManager* store)
    : BaseTableModel(parent)
    , m_pStore(store ? store : ConfigManager::instance())
    , m_font(QStringLiteral("微软雅黑"), 10, 50)
    , m_profitFont(QStringLiteral("微软雅黑"), 10, 75)
{
    // The first load is direct; afterwards a reset signal rebuilds all three lists, while a change
    // signal edits a single row of one list.
    loadCommonLists();
    connect(m_pStore, &ConfigManager::commonCodeReseted, this, &EtfListModel::loadCommonLists);
    connect(m_pStore, &ConfigManager::commonCodeChanged, this, &EtfListModel::onCommonCodeChanged);
}

EtfListModel::~EtfListModel() = default;

QList<BaseHeaderSetItem> EtfListModel::columnDeclarations()
{
    // The position in this table is the column number, so the entries must keep the order of the
    // Column enum. An entry too many does not compile, but two swapped ones would put headings
    // over the wrong figures.
    static const struct
    {
        const char* text;
        int width;
        int alignment;
    } columns[DeclaredColumnCount] = {
        {"置顶", 20, 132},
        {"代码", 40, 1},
        {"名称", 105, 1},
        {"E溢价利润", 90, 2},
        {"E折价利润", 90, 2},
        {"溢价率", 90, 132},
        {"最新价", 80, 132},
        {"IOPV", 80, 132},
        {"升跌", 80, 132},
        {"涨幅", 80, 132},
        {"成交量", 100, 130},
        {"买一价", 90, 132},
        {"卖一价", 90, 132},
        {"溢价预期费用", 100, 130},
        {"折价预期费用", 100, 130},
        {"成份股溢价盘口市值", 150, 130},
        {"成份股折价盘口市值", 150, 130},
        {"ETF溢价盘口市值", 150, 130},
        {"ETF折价盘口市值", 150, 130},
        {"现金替代影响", 110, 130},
        {"最小申赎值", 120, 130},
    };
    QList<BaseHeaderSetItem> items;
    for (const auto& column : columns)
        items.append({QString::fromUtf8(column.text), column.width, column.alignment, nullptr});
    return items;
}

int EtfListModel::rowCount(const QModelIndex& parent) const
{
    const QList<ETFMonitor>* rows = shownRows();
    // A valid parent means the children of a cell, and a table has none.
    return parent.isValid() || !rows ? 0 : rows->size();
}

QList<ETFMonitor>* EtfListModel::rowsOfMode(int mode)
{
    // The object is not const here, so taking the const off the shared lookup's result is well
    // defined and the mode switch exists only once.
    return const_cast<QList<ETFMonitor>*>(static_cast<const EtfListModel*>(this)->rowsOfMode(mode));
}

const QList<ETFMonitor>* EtfListModel::rowsOfMode(int mode) const
{
    // The null for an unknown mode is what setListMode uses to refuse it. The common lists start
    // at mode 2, so mode 4 reads m_commonRows[2].
    switch (mode) {
    case ShenzhenList: return &m_shenRows;
    case ShanghaiList: return &m_huRows;
    case CommonList1:
    case CommonList2:
    case CommonList3: return &m_commonRows[static_cast<size_t>(mode - CommonList1)];
    default: return nullptr;
    }
}

const ETFMonitor* EtfListModel::shownRow(const QModelIndex& index) const
{
    const QList<ETFMonitor>* rows = shownRows();
    // The pointer returned below goes into the list itself, so it holds only until that list is
    // changed or replaced.
    if (!index.isValid() || !rows || index.row() < 0 || index.row() >= rows->size())
        return nullptr;
    return &rows->at(index.row());
}

QVariant EtfListModel::getModelData(const QModelIndex& index, int role) const
{
    const ETFMonitor* row = shownRow(index);
    // The filler column behind the declared ones has no row field and gets an empty value.
    if (!row || index.column() < 0 || index.column() >= DeclaredColumnCount)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: return cellText(*row, index.column());
    case Qt::FontRole:
        return index.column() == PremiumProfitColumn || index.column() == DiscountProfitColumn ? m_profitFont
                                                                                               : m_font;
    case Qt::ForegroundRole: return cellColor(*row, index.column());
    case TableRole::RawValue:
        // pinned rows stay together whichever column the user sorts by
        return row->rowFlag == 1 ? QVariant(true) : sortValue(*row, index.column());
    default: return QVariant();
    }
}

QString EtfListModel::cellText(const ETFMonitor& row, int column) const
{
    // With this flag at zero both profit cells show a dash, cellColor paints them black and
    // sortValue counts them as 0. The three methods must keep to the same test.
    const bool noArbitrage = row.arbitrageable == 0;
    switch (column) {
    case PinColumn: return row.rowFlag == 1 ? QStringLiteral("置顶") : QStringLiteral(" ");
    case CodeColumn: return win32::fromGbk(row.code, sizeof row.code);
    case NameColumn: return win32::fromGbk(row.name, sizeof row.name);
    case PremiumProfitColumn: return noArbitrage ? QStringLiteral("-") : fixed(row.premiumProfit, 2);
    case DiscountProfitColumn: return noArbitrage ? QStringLiteral("-") : fixed(row.discountProfit, 2);
    case PremiumRateColumn: return percent(row.premiumRate);
    case LastPriceColumn: return scaledPrice(row.lastPrice, 3);
    case IopvColumn: return scaledPrice(row.iopv, 4);
    case ChangeColumn: return fixed(row.change, 3);
    case ChangePercentColumn: return percent(row.changePercent);
    case VolumeColumn: return QString::number(row.volume);
    // Taken as unsigned before scaling, as sortValue does, so the text and the sort order agree
    // even when the top bit is set.
    case BidPrice1Column: return scaledPrice(static_cast<std::uint32_t>(row.bidPrice1), 3);
    case AskPrice1Column: return scaledPrice(static_cast<std::uint32_t>(row.askPrice1), 3);
    case PremiumFeeColumn: return fixed(row.premiumFee, 2);
    case DiscountFeeColumn: return fixed(row.discountFee, 2);
    case StockPremiumBookColumn: return fixed(row.stockPremiumBookValue, 2);
    case StockDiscountBookColumn: return fixed(row.stockDiscountBookValue, 2);
    case EtfPremiumBookColumn: return fixed(row.etfPremiumBookValue, 2);
    case EtfDiscountBookColumn: return fixed(row.etfDiscountBookValue, 2);
    case CashReplaceColumn: return fixed(row.cashReplaceEffect, 2);
    case MinCreationColumn: return fixed(row.minCreationValue, 2);
    default: return QString();
    }
}

QColor EtfListModel::signColor(double value) const
{
    // A value of 0.0000003 is black, and so is one that is no number, because it fails both
    // comparisons.
    if (value > signEpsilon)
        return m_red;
    if (value < -signEpsilon)
        return m_green;
    return m_black;
}

QColor EtfListModel::cellColor(const ETFMonitor& row, int column) const
{
    switch (column) {
    case PinColumn: return row.rowFlag == 1 ? m_gold : m_black;
    case PremiumProfitColumn: return row.arbitrageable == 0 ? m_black : signColor(row.premiumProfit);
    case DiscountProfitColumn: return row.arbitrageable == 0 ? m_black : signColor(row.discountProfit);
    case PremiumRateColumn: return signColor(row.premiumRate);
    case LastPriceColumn: return m_red;
    // These three take their colour from the price change, not from their own value.
    case IopvColumn:
    case VolumeColumn:
    case BidPrice1Column: return signColor(row.change);
    case ChangeColumn: return signColor(row.changePercent);
    default: return m_black;
    }
}

QVariant EtfListModel::sortValue(const ETFMonitor& row, int column) const
{
    // Figures are returned as numbers because as text "10" would sort before "9". The codes and
    // names sort by the text they show.
    switch (column) {
    case CodeColumn: return cellText(row, CodeColumn);
    case NameColumn: return cellText(row, NameColumn);
    case PremiumProfitColumn: return row.arbitrageable == 0 ? QVariant(0) : QVariant(row.premiumProfit);
    case DiscountProfitColumn: return row.arbitrageable == 0 ? QVariant(0) : QVariant(row.discountProfit);
    case PremiumRateColumn: return row.premiumRate;
    case LastPriceColumn: return static_cast<uint>(row.lastPrice);
    case IopvColumn: return static_cast<int>(row.iopv);
    case ChangeColumn: return row.change;
    case ChangePercentColumn: return row.changePercent;
    case VolumeColumn: return static_cast<qlonglong>(row.volume);
    case BidPrice1Column: return static_cast<uint>(row.bidPrice1);
    case AskPrice1Column: return static_cast<uint>(row.askPrice1);
    case PremiumFeeColumn: return row.premiumFee;
    case DiscountFeeColumn: return row.discountFee;
    case StockPremiumBookColumn: return row.stockPremiumBookValue;
    case StockDiscountBookColumn: return row.stockDiscountBookValue;
    case EtfPremiumBookColumn: return row.etfPremiumBookValue;
    case EtfDiscountBookColumn: return row.etfDiscountBookValue;
    case CashReplaceColumn: return row.cashReplaceEffect;
    case MinCreationColumn: return row.minCreationValue;
    default: return QVariant();   // the pin column has no order of its own
    }
}

bool EtfListModel::swapModelData(const QModelIndex& first, const QModelIndex& second)
{
    // Both indexes must be rows of this model, not of a proxy. In an exchange list the swap lasts
    // until the next update replaces the rows.
    QList<ETFMonitor>* rows = rowsOfMode(m_listMode);
    if (!rows)
        return false;
    const int a = first.row();
    const int b = second.row();
    if (a == b || a < 0 || b < 0 || a >= rows->size() || b >= rows->size())
        return false;
    rows->swapItemsAt(a, b);
    return true;
}

void EtfListModel::setEtfListData(QList<ETFMonitor> shenData, QList<ETFMonitor> huData)
{
    // the highlight follows its ETF through the new order, not the row position it had
    BaseTableView* view = qobject_cast<BaseTableView*>(QObject::parent());
    // Read before the reset, which drops the view's current index. modelDataIndex turns the view's
    // index into one of this model, so codeAt looks at the right row while the view is sorted.
    const QByteArray current = view && view->currentIndex().isValid()
                                   ? codeAt(view->modelDataIndex(view->currentIndex()))
                                   : QByteArray();
    // the reset brackets every change, so the view never reads rows that are no longer there
    beginResetModel();
    m_shenRows = std::move(shenData);
    m_huRows = std::move(huData);
    // with one exchange list empty (server gone, partial answer) the lists are shown as they
    // came, neither pinned nor sorted
    if (!m_shenRows.isEmpty() && !m_huRows.isEmpty()) {
        // Only an exchange list that is shown is pinned here. It must happen before the sort,
        // which starts behind the m_pinnedCount that pinPass sets.
        if (m_listMode == ShenzhenList || m_listMode == ShanghaiList)
            pinPass(m_listMode == ShenzhenList ? m_shenRows : m_huRows,
                    m_pinnedCodes[static_cast<size_t>(m_listMode)]);
        if (m_smartSort) {
            for (QList<ETFMonitor>* rows : {&m_shenRows, &m_huRows}) {
                // a stable sort gives the bubble sort's order: equal keys keep their delivery order
                const int from = std::min(m_pinnedCount, static_cast<int>(rows->size()));
                // The larger key comes first: keys 5, 9, 5 become 9, 5, 5, with the two fives in
                // the order they came.
                std::stable_sort(rows->begin() + from, rows->end(),
                                 [](const ETFMonitor& a, const ETFMonitor& b) { return smartSortKey(a) > smartSortKey(b); });
            }
        }
    }
    // Comes after pinning and sorting because it copies finished rows, pin marks included, out of
    // the exchange lists.
    if (m_listMode >= CommonList1)
        refreshCommonList(*rowsOfMode(m_listMode));
    endResetModel();
    // The highlight waits for the end of the reset, since a proxy can map the new rows only then.
    if (view && !current.isEmpty())
        highlightCode(view, current);
}

void EtfListModel::highlightCode(BaseTableView* view, const QByteArray& code)
{
    // Not null here: setListMode accepts only modes that have a list, and the initial mode has
    // one.
    const QList<ETFMonitor>* rows = shownRows();
    for (int row = 0; row < rows->size(); ++row) {
        if (!sameCode(rows->at(row).code, code.constData()))
            continue;
        QModelIndex shown = index(row, CodeColumn);
        if (BaseTableProxy* proxy = view->getTableProxy())
            shown = proxy->mapFromSource(shown);
        // A row that the proxy filters out maps to an invalid index and counts as not shown.
        if (shown.isValid()) {
            view->selectRow(shown.row());
            return;
        }
    }
    // its ETF left the list: no other ETF takes the highlight
    view->clearSelection();
    view->setCurrentIndex(QModelIndex());
}

void EtfListModel::pinPass(QList<ETFMonitor>& rows, const std::vector<STTZ_SecurityCode>& pinned)
{
    // Set before the early return, so that removing the last pin also brings the count back to 0.
    m_pinnedCount = static_cast<int>(pinned.size());
    if (pinned.empty())
        return;
    // Pinned B, X with rows A, B, C gives B, an empty slot, A, C. The slots come first, so a
    // pinned row can be put in its place whenever it turns up.
    QList<ETFMonitor> ordered;
    ordered.reserve(rows.size() + m_pinnedCount);
    ETFMonitor empty;
    std::memset(&empty, 0, sizeof empty);
    for (int slot = 0; slot < m_pinnedCount; ++slot)
        ordered.append(empty);   // a pinned code missing from the list keeps an empty slot
    // Each row is taken as a copy because its flag is set before it is stored.
    for (ETFMonitor row : rows) {
        const auto found = std::find_if(pinned.begin(), pinned.end(),
                                        [&](const STTZ_SecurityCode& code) { return sameCode(code.code, row.code); });
        if (found != pinned.end()) {
            row.rowFlag = 1;
            // The place is the code's position among the pinned codes, so pinned rows stand in the
            // order they were pinned, not as delivered.
            ordered[static_cast<int>(found - pinned.begin())] = row;
        } else {
            row.rowFlag = 0;
            ordered.append(row);
        }
    }
    rows = std::move(ordered);
}

void EtfListModel::refreshCommonList(QList<ETFMonitor>& rows) const
{
    for (ETFMonitor& row : rows) {
        // The whole row is replaced, which also fills in the name and market of a row added by
        // code alone. A code found in neither list keeps its last figures, and one found in both
        // takes the Shanghai row.
        for (const QList<ETFMonitor>* exchange : {&m_shenRows, &m_huRows}) {
            const auto found = std::find_if(exchange->begin(), exchange->end(),
                                            [&](const ETFMonitor& from) { return sameCode(from.code, row.code); });
            if (found != exchange->end())
                row = *found;
        }
        // exchange lists stored while a common list shows are not pinned: the mark comes
        // from the pinned codes, so a pinned ETF keeps "置顶" here at every update
        if (row.rowFlag == 0 && isPinned(row.code, row.market))
            row.rowFlag = 1;
    }
}

void EtfListModel::setListMode(int mode)
{
    // Choosing the shown mode again causes no reset, so the view keeps its selection.
    if (mode == m_listMode || !rowsOfMode(mode))
        return;
    beginResetModel();
    m_listMode = mode;
    // Common lists are refreshed only while shown, so this one may hold old figures. Exchange
    // lists are shown as stored; pins made while they were hidden wait for the next update.
    if (mode >= CommonList1)
        refreshCommonList(*rowsOfMode(mode));
    endResetModel();
}

void EtfListModel::pinCode(const ETFMonitor& row, int mode)
{
    if (mode != ShenzhenList && mode != ShanghaiList)
        return;
    std::vector<STTZ_SecurityCode>& pinned = m_pinnedCodes[static_cast<size_t>(mode)];
    // A code already pinned is left where it is, so it never takes two slots. A new one goes to
    // the end.
    if (isPinned(row.code, mode))
        return;
    pinned.push_back(securityCodeOf(row));
}

STTZ_SecurityCode EtfListModel::securityCodeOf(const ETFMonitor& row)
{
    STTZ_SecurityCode entry;
    // Zeroing first provides the terminators that copyText does not write.
    std::memset(&entry, 0, sizeof entry);
    copyText(entry.code, row.code, sizeof row.code, sizeof entry.code - 1);
    copyText(entry.name, row.name, sizeof row.name, sizeof entry.name - 1);
    entry.market = row.market;
    return entry;
}

void EtfListModel::unpinCode(const ETFMonitor& row, int mode)
{
    if (mode != ShenzhenList && mode != ShanghaiList)
        return;
    std::vector<STTZ_SecurityCode>& pinned = m_pinnedCodes[static_cast<size_t>(mode)];
    // Codes pinned later each move up one slot at the next update; a code that is not pinned
    // changes nothing.
    const auto found = std::find_if(pinned.begin(), pinned.end(),
                                    [&](const STTZ_SecurityCode& code) { return sameCode(code.code, row.code); });
    if (found != pinned.end())
        pinned.erase(found);
}

std::vector<STTZ_SecurityCode> EtfListModel::pinnedCodes(int mode) const
{
    if (mode != ShenzhenList && mode != ShanghaiList)
        return {};
    return m_pinnedCodes[static_cast<size_t>(mode)];
}

bool EtfListModel::isPinned(const char* code, int mode) const
{
    // Callers pass a list mode or a row's market, which use the same 0 and 1 here. Any other value
    // means not pinned.
    if (mode != ShenzhenList && mode != ShanghaiList)
        return false;
    const std::vector<STTZ_SecurityCode>& pinned = m_pinnedCodes[static_cast<size_t>(mode)];
    return std::any_of(pinned.begin(), pinned.end(),
                       [&](const STTZ_SecurityCode& entry) { return sameCode(entry.code, code); });
}

QByteArray EtfListModel::codeAt(const QModelIndex& index) const
{
    const ETFMonitor* row = shownRow(index);
    // The length is given, so bytes behind a terminator are kept and the size is always that of
    // the field, as onCommonCodeChanged demands. An empty result therefore means no row, not a
    // blank code.
    return row ? QByteArray(row->code, sizeof row->code) : QByteArray();
}

ETFMonitor EtfListModel::rowAt(const QModelIndex& index) const
{
    ETFMonitor copy;
    std::memset(&copy, 0, sizeof copy);
    if (const ETFMonitor* row = shownRow(index))
        copy = *row;
    return copy;
}

void EtfListModel::loadCommonLists()
{
    // All three lists are copied out of the store before the first reset lets the view react.
    const std::vector<STTZ_SecurityCode> lists[3] = {m_pStore->common1Codes(), m_pStore->common2Codes(),
                                                     m_pStore->common3Codes()};
    for (size_t list = 0; list < 3; ++list) {
        beginResetModel();
        QList<ETFMonitor> rows;
        rows.reserve(static_cast<int>(lists[list].size()));
        for (const STTZ_SecurityCode& entry : lists[list]) {
            ETFMonitor row;
            // The figures stay zero until refreshCommonList finds the code in an exchange list, at
            // the next update or when the list is chosen.
            std::memset(&row, 0, sizeof row);
            copyText(row.code, entry.code, sizeof entry.code, sizeof row.code - 1);
            copyText(row.name, entry.name, sizeof entry.name, sizeof row.name - 1);
            row.market = entry.market;
            rows.append(row);
        }
        m_commonRows[list] = std::move(rows);
        endResetModel();
    }
}

void EtfListModel::onCommonCodeChanged(bool isAdd, QByteArray code, int commonType)
{
    // The size check matters for the copy below, which reads the whole field from code.
    if (code.size() != codeFieldSize || commonType < 0 || commonType > 2)
        return;
    // A commonType of 1 gives mode 3, the second common list.
    const int mode = CommonList1 + commonType;
    QList<ETFMonitor>& rows = m_commonRows[static_cast<size_t>(commonType)];
    // Only the shown list may announce its rows. Announcing a change in a hidden one would make
    // the view's row count differ from rowCount.
    const bool shown = mode == m_listMode;
    if (!isAdd) {
        const auto found = std::find_if(rows.begin(), rows.end(),
                                        [&](const ETFMonitor& row) { return sameCode(row.code, code.constData()); });
        if (found == rows.end())
            return;
        // The position is fixed before the announcement, because the view must be told the row
        // number while the row still exists.
        const int at = static_cast<int>(found - rows.begin());
        if (shown)
            beginRemoveRows(QModelIndex(), at, at);
        rows.removeAt(at);
        if (shown)
            endRemoveRows();
        return;
    }
    ETFMonitor row;
    // Only the code is known at this point; name, market and figures are zero until the next
    // refresh copies the exchange row over it.
    std::memset(&row, 0, sizeof row);
    std::memcpy(row.code, code.constData(), sizeof row.code);
    // The new row goes behind the last one, so its number is the size before the append.
    if (shown)
        beginInsertRows(QModelIndex(), rows.size(), rows.size());
    rows.append(row);
    if (shown)
        endInsertRows();
}
