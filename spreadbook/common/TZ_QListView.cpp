/*
 * Turns the raw fields of fixed-layout records into the text and colours that a table shows. Both
 * overrides first look up the header title of the cell's column: the text path then picks a rule
 * by table kind and title, the colour path by title alone, and a cell without a rule falls through
 * to TcTableModel. The titles are therefore keys, and a renamed header loses its formatting here.
 * Fields are read as a QVariant or copied as bytes out of the record, so the types used here must
 * match the record layouts.
 */
#include "spreadbook/common/TZ_QListView.h"

#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/portfoliostore/CompositionRecords.h"
#include "spreadbook/common/CombConstants.h"
#include "spreadbook/common/CombRecords.h"
#include <QStandardItem>
#include <cstdint>
#include <cstring>

namespace comb {

namespace {

const QColor kRed(255, 0, 30);
const QColor kGreen(0, 128, 0);

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

// The codes are characters, not numbers: '0' is byte 48, so a raw 0 ends in the dash like any code
// not listed.
QString orderStatusText(char status)
{
    switch (status) {
    case '0': return QStringLiteral("未报");
    case '1': return QStringLiteral("正报");
    case '2': return QStringLiteral("已报");
    case '3': return QStringLiteral("已报待撤");
    case '4': return QStringLiteral("部成待撤");
    case '5': return QStringLiteral("部撤");
    case '6': return QStringLiteral("已撤");
    case '7': return QStringLiteral("部成");
    case '8': return QStringLiteral("已成");
    case '9': return QStringLiteral("废单");
    case 'a': return QStringLiteral("待报");
    case 'b': return QStringLiteral("场内拒绝");
    case 'e': return QStringLiteral("已确认");
    default: return QStringLiteral("-");
    }
}

// Same scheme as orderStatusText with its own meanings, so the two cannot stand in for each other.
QString fillStatusText(char status)
{
    switch (status) {
    case '0': return QStringLiteral("普通成交");
    case '1': return QStringLiteral("撤单成交");
    case '2': return QStringLiteral("废单成交");
    default: return QStringLiteral("-");
    }
}

// Maps consecutive codes, starting at first, to names: with first 1, value 3 gives index 2 and so
// the third name. A value below first or past the last name becomes a dash. The order of the names
// must follow the codes in the record.
QString pick(int value, std::initializer_list<const char*> names, int first)
{
    const int at = value - first;
    if (at < 0 || at >= int(names.size()))
        return QStringLiteral("-");
    // The names are narrow literals, so their bytes must be UTF-8 in the built program for this to
    // read them.
    return QString::fromUtf8(names.begin()[at]);
}

} // namespace

TZ_QListView::TZ_QListView(QObject* parent) : TcTableModel(parent) {}

void TZ_QListView::setTableKind(int kind)
{
    m_tableKind = kind;
}

QString TZ_QListView::columnTitle(int column) const
{
    // A column outside the headers, or one without a header item, yields an empty title; no rule
    // matches that, so the cell gets the base class's text and colour.
    const QStandardItem* header = column >= 0 && column < m_horHeaderItems.size() ? m_horHeaderItems.at(column) : nullptr;
    return header ? header->text() : QString();
}

// An invalid QVariant means that no rule applied. Titles are compared within their kind because
// one title can need different readings: 状态 is a position status in one table and a code from 涨停
// to 正常 in another.
QVariant TZ_QListView::kindText(const QString& title, const QModelIndex& index) const
{
    const auto raw = [&] { return getTcModelRawData(index); };
    // Copies the field's bytes straight into value. The type of value decides how many bytes are
    // read, so it must match the stored field. Without a field it returns false and leaves value
    // alone.
    const auto fieldOf = [&](auto& value) {
        const char* field = getUnitData(index.row(), index.column());
        if (!field)
            return false;
        std::memcpy(&value, field, sizeof value);
        return true;
    };
    switch (m_tableKind) {
    case KindPosition:
        // The stored value is a percentage already: 37.5 shows as 37.50%, with no scaling.
        if (title == QStringLiteral("开仓进度(%)") || title == QStringLiteral("平仓进度(%)"))
            return twoDecimals(raw().toDouble()) + "%";
        if (title == QStringLiteral("已成交金额") || title == QStringLiteral("浮动盈亏") || title == QStringLiteral("目标规模"))
            return twoDecimals(raw().toDouble());
        if (title == QStringLiteral("状态"))
            return positionStatusName(raw().toInt());
        break;
    case KindBasketItem:
        if (title == QStringLiteral("状态"))
            return pick(raw().toInt(), {"涨停", "跌停", "停牌", "正常"}, 1);
        if (title == QStringLiteral("取价"))
            return CTZ_TradeManager::PriceTypeToStr(raw().toInt());
        if (title == QStringLiteral("委托总市值")) {
            const double value = raw().toDouble();
            // Negative, zero and tiny totals up to 0.000001 show a dash instead of 0.00.
            return value > 0.000001 ? twoDecimals(value) : QStringLiteral("-");
        }
        // Prices are integers in ten-thousandths: 123400 shows as 12.34. Dividing by a
        // floating-point 10000.0 keeps the decimals that integer division would drop.
        if (title == QStringLiteral("现价") || title == QStringLiteral("委托价格"))
            return twoDecimals(raw().toLongLong() / 10000.0);
        if (title == QStringLiteral("涨幅"))
            return twoDecimals(raw().toDouble());
        break;
    case KindComponent:
        if (title == QStringLiteral("状态"))
            return positionStatusName(raw().toInt());
        if (title == QStringLiteral("成交进度"))
            return twoDecimals(raw().toDouble()) + "%";
        if (title == QStringLiteral("委价"))
            return twoDecimals(raw().toLongLong() / 10000.0);
        if (title == QStringLiteral("成交金额") || title == QStringLiteral("预估盈亏"))
            return twoDecimals(raw().toDouble());
        break;
    case KindFill:
        // the status is one byte in the record, declared as an int32 column: its low byte counts
        if (title == QStringLiteral("成交状态"))
            return fillStatusText(char(raw().toInt() & 0xFF));
        break;
    case KindOrder:
        // As with the fill status, only the low byte is the code, so the upper three bytes are
        // masked off before the lookup.
        if (title == QStringLiteral("委托状态"))
            return orderStatusText(char(raw().toInt() & 0xFF));
        break;
    case KindHolding:
        if (title == QStringLiteral("业务类型"))
            return pick(raw().toInt(), {"证券", "双融", "期货", "期权"}, 1);
        if (title == QStringLiteral("市值") || title == QStringLiteral("预估盈亏")) {
            double value = 0;
            // Without a field the case runs on to its break, and the base class supplies the text.
            if (fieldOf(value))
                return twoDecimals(value);
        }
        break;
    case KindLog:
        if (title == QStringLiteral("类型"))
            return pick(raw().toInt(), {"发送委托", "下单应答", "撤单委托", "撤单应答", "重下委托", "其他"}, 0);
        if (title == QStringLiteral("时间")) {
            std::int32_t v = 0;
            // The time is packed in decimal digits: 93015250 splits into 9, 30, 15 and 250 and
            // shows as 9:30:15.250. The hour is not padded.
            if (fieldOf(v))
                return QString::asprintf("%d:%02d:%02d.%03d", v / 10000000, v / 100000 % 100, v / 1000 % 100, v % 1000);
        }
        break;
    // KindCancellable and a kind not yet set (0) land here, so such a table shows the base class's
    // text in all its columns.
    default:
        break;
    }
    return {};
}

QVariant TZ_QListView::getTcModelDisplayData(const QModelIndex& index) const
{
    const QVariant text = kindText(columnTitle(index.column()), index);
    // Validity decides, not emptiness: a rule that gives an empty string still wins over the base
    // class.
    return text.isValid() ? text : TcTableModel::getTcModelDisplayData(index);
}

// A price is coloured by its move against the previous close, which the records of a kind
// carry in their own way; 0 (plain) where a record has none.
double TZ_QListView::priceChange(int row) const
{
    const char* record = getItemData(row);
    const int size = m_records.recordSize();
    if (!record)
        return 0;
    // The record size is checked before the offset is used, so records shorter than this struct
    // give 0 instead of a read past their end.
    if (m_tableKind == KindBasketItem && size >= int(sizeof(BasketItemRecord))) {
        double change = 0;
        std::memcpy(&change, record + offsetof(BasketItemRecord, change), sizeof change);
        return change;
    }
    if (m_tableKind == KindComponent && size >= int(sizeof(ComTradeInfoRecord))) {
        std::int64_t last = 0;
        std::int64_t prevClose = 0;
        std::memcpy(&last, record + offsetof(ComTradeInfoRecord, lastPrice), sizeof last);
        std::memcpy(&prevClose, record + offsetof(ComTradeInfoRecord, prevClose), sizeof prevClose);
        // The caller uses only the sign: last 105000 against close 100000 gives 5000, a rise. Both
        // must be positive, or a missing last price of 0 would look like a fall.
        return last > 0 && prevClose > 0 ? double(last - prevClose) : 0;
    }
    return 0;
}

QVariant TZ_QListView::getTcModelColorData(const QModelIndex& index) const
{
    const QString title = columnTitle(index.column());
    if (title == QStringLiteral("委托方式")) {
        std::int32_t direction = 0;
        const char* field = getUnitData(index.row(), index.column());
        if (field) {
            std::memcpy(&direction, field, sizeof direction);
            if (direction == 1 || direction == 11 || direction == 13)
                return kRed;
            if (direction == 2 || direction == 12 || direction == 14)
                return kGreen;
        }
    } else if (title == QStringLiteral("现价")) {
        const double change = priceChange(index.row());
        // Changes within 0.00000001 of zero count as none and keep the base colour, so rounding
        // noise does not paint a cell.
        if (change > 0.00000001)
            return kRed;
        if (change < -0.00000001)
            return kGreen;
    } else if (title == QStringLiteral("涨幅") || title == QStringLiteral("预估盈亏")) {
        const double value = getTcModelRawData(index).toDouble();
        if (value > 0.00000001)
            return kRed;
        if (value < -0.00000001)
            return kGreen;
    }
    // Other titles arrive here, and so do the cells above whose value gave neither red nor green.
    return TcTableModel::getTcModelColorData(index);
}

} // namespace comb
