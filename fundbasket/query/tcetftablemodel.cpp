#include "fundbasket/query/tcetftablemodel.h"

#include <QColor>
#include <cstring>

namespace {

struct IntText
{
    int value;
    const char* text;
};

struct CharText
{
    char value;
    const char* text;
};

const IntText kBusinessKinds[] = {
    {1, "买入"},         {2, "卖出"},         {3, "ETF申购"},      {4, "ETF赎回"},      {5, "跨市申购"},
    {6, "跨市赎回"},     {7, "合并"},         {8, "拆分"},         {9, "LOF申购"},      {10, "LOF赎回"},
    {11, "融资买入"},    {12, "融券卖出"},    {13, "买券还券"},    {14, "卖券还款"},    {15, "直接还券"},
    {16, "直接还款"},    {18, "转债转股"},    {21, "担保品划入"},  {22, "担保品划出"},  {50, "跨境跨市申购"},
    {51, "跨境跨市赎回"}, {52, "货币基金申购"}, {53, "货币基金赎回"}, {60, "新股申购"},    {61, "配售申购"},
    {62, "正回购"},      {63, "逆回购"},
};

const CharText kEntrustStatuses[] = {
    {'0', "未报"}, {'1', "正报"},     {'2', "已报"},     {'3', "已报待撤"}, {'4', "部成待撤"},
    {'5', "部撤"}, {'6', "已撤"},     {'7', "部成"},     {'8', "已成"},     {'9', "废单"},
    {'a', "待报"}, {'b', "场内拒绝"}, {'e', "已确认"},
};

const IntText kExchanges[] = {
    {1, "SZ"}, {2, "SH"}, {3, "SZB"}, {4, "SHB"}, {5, "特转A"}, {6, "特转B"}, {13, "沪港通"}, {14, "深港通"},
};

const CharText kDealStatuses[] = {{'0', "普通成交"}, {'1', "撤单成交"}, {'2', "废单成交"}};

const IntText kLogKinds[] = {{0, "登录"}, {1, "登出"}, {2, "发送委托"}, {3, "查询"}, {7, "下单应答"}};

template <class Entry, std::size_t N, class Value>
QString lookup(const Entry (&table)[N], Value value)
{
    for (const Entry& entry : table)
        if (entry.value == value)
            return QString::fromUtf8(entry.text);
    return QString();
}

constexpr int kLogTextBytes = 256;

const QColor kBuyColour(255, 0, 30);
const QColor kSellColour(0, 128, 0);

int kindOf(int showType)
{
    return showType & 0xFFFF;
}

} // namespace

TcEtfTableModel::TcEtfTableModel(QObject* parent)
    : TZTableModel(parent)
{
}

QString TcEtfTableModel::businessKindText(int kind)
{
    return lookup(kBusinessKinds, kind);
}

QString TcEtfTableModel::entrustStatusText(char status)
{
    return lookup(kEntrustStatuses, status);
}

QString TcEtfTableModel::exchangeText(int exchange)
{
    return lookup(kExchanges, exchange);
}

QString TcEtfTableModel::dealStatusText(char status)
{
    return lookup(kDealStatuses, status);
}

QString TcEtfTableModel::logKindText(int kind)
{
    return lookup(kLogKinds, kind);
}

QString TcEtfTableModel::logTextOf(int row, int column) const
{
    const char* record = m_records.record(row);
    const int offset = m_offsets.value(column, -1);
    const int available = m_records.recordSize() - offset;
    if (!record || offset < 0 || available <= 0)
        return QString();
    const char* field = record + offset;
    const int width = qMin(kLogTextBytes, available);
    const void* end = std::memchr(field, 0, std::size_t(width));
    const int length = end ? int(static_cast<const char*>(end) - field) : width;
    return QString::fromUtf8(field, length);
}

QVariant TcEtfTableModel::getTcModelRawData(int row, int column) const
{
    if (!isDeclaredCell(row, column))
        return TZTableModel::getTcModelRawData(row, column);
    const RecordField field = fieldOf(row, column);
    const auto character = [&] { return char(field.value(RecordField::Int8).toInt()); };
    switch (kindOf(showTypeOf(column))) {
    case BusinessKind:
        return businessKindText(field.int32(0));
    case EntrustStatus:
        return entrustStatusText(character());
    case Exchange:
        return exchangeText(field.int32(0));
    case DealStatus:
        return dealStatusText(character());
    case LogKind:
        // a field that does not fit has no kind rather than "登录"
        return logKindText(field.int32(-1));
    case LogText:
        return logTextOf(row, column);
    default:
        return TZTableModel::getTcModelRawData(row, column);
    }
}

QVariant TcEtfTableModel::getTcModelDisplayData(int row, int column) const
{
    const int kind = kindOf(showTypeOf(column));
    if (kind != Price3 && kind != Price4 && kind != MilliTime)
        return TZTableModel::getTcModelDisplayData(row, column);
    const QVariant raw = getTcModelRawData(row, column);
    if (!raw.isValid())
        return {};
    if (kind == MilliTime) {
        const int v = raw.toInt();
        return QString::asprintf("%d:%02d:%02d.%03d", v / 10000000, v % 10000000 / 100000, v % 100000 / 1000,
                                 v % 1000);
    }
    return QString::number(double(raw.toLongLong()) / 10000.0, 'f', kind == Price3 ? 3 : 4);
}

QVariant TcEtfTableModel::getTcModelColorData(int row, int column) const
{
    const int kind = kindOf(showTypeOf(column));
    if (isDeclaredCell(row, column) && kind == BusinessKind) {
        switch (fieldOf(row, column).int32(0)) {
        case 1:
        case 11:
        case 13:
            return kBuyColour;
        case 2:
        case 12:
        case 14:
            return kSellColour;
        default:
            break;
        }
    } else if (isDeclaredCell(row, column) && kind == SignedColor) {
        const double value = getTcModelRawData(row, column).toDouble();
        if (value > 0.0005)
            return kBuyColour;
        if (value < -0.0005)
            return kSellColour;
    }
    return TZTableModel::getTcModelColorData(row, column);
}
