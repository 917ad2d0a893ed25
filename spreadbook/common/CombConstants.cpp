/*
 * Holds the fixed display values of the module: direction colours, status names and the entries of
 * the order-setting lists. The position of an entry carries its meaning, because CombTools turns a
 * list index into a trade code, so an entry moved or inserted here needs the matching change
 * there.
 */
#include "spreadbook/common/CombConstants.h"

namespace comb {

const char* const ARB_POS_TYPE = "null";

const QColor kBuyDirectionColour(161, 23, 21);
const QColor kSellDirectionColour(107, 194, 53);
const QColor kBasketDirectionColour(20, 68, 106);

QString positionStatusName(int status)
{
    static const char* const names[] = {"初始化", "开始开仓", "开仓中", "开仓完成", "开始平仓", "平仓中", "平仓完成"};
    if (status < 0 || status >= int(sizeof names / sizeof names[0]))
        return QStringLiteral("-");
    return QString::fromUtf8(names[status]);
}

QStringList directionChoices()
{
    return {QStringLiteral("买入"), QStringLiteral("卖出")};
}

QStringList priceKindChoices()
{
    // CombTools::priceTypeFromIndex relies on these 25 positions: index 3 is ask ten, 12 ask one,
    // 13 the latest price, 14 bid one and 24 limit-down.
    return {QStringLiteral("对手盘"), QStringLiteral("自动盘口"), QStringLiteral("涨停价"), QStringLiteral("卖⑩"),
            QStringLiteral("卖⑨"),   QStringLiteral("卖⑧"),     QStringLiteral("卖⑦"),   QStringLiteral("卖⑥"),
            QStringLiteral("卖⑤"),   QStringLiteral("卖④"),     QStringLiteral("卖③"),   QStringLiteral("卖②"),
            QStringLiteral("卖①"),   QStringLiteral("最新价"),   QStringLiteral("买①"),   QStringLiteral("买②"),
            QStringLiteral("买③"),   QStringLiteral("买④"),     QStringLiteral("买⑤"),   QStringLiteral("买⑥"),
            QStringLiteral("买⑦"),   QStringLiteral("买⑧"),     QStringLiteral("买⑨"),   QStringLiteral("买⑩"),
            QStringLiteral("跌停价")};
}

QStringList floatChoices()
{
    // Same order as the offsets table in CombTools::floatTypeFromIndex: index 0 is up 20, index 5
    // no offset, index 10 down 20.
    return {QStringLiteral("上浮20"), QStringLiteral("上浮10"), QStringLiteral("上浮5"),  QStringLiteral("上浮2"),
            QStringLiteral("上浮1"),  QStringLiteral("不浮动"), QStringLiteral("下浮1"),  QStringLiteral("下浮2"),
            QStringLiteral("下浮5"),  QStringLiteral("下浮10"), QStringLiteral("下浮20")};
}

QStringList copiesChoices()
{
    return {"1", "2", "3", "4", "5", "10"};
}

QStringList percentChoices()
{
    return {"10", "20", "50", "100"};
}

} // namespace comb
