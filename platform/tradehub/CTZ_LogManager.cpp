/*
 * Turns arrays of order and cancel records, requests as well as answers, into readable Chinese log
 * lines, one per record. Each public method walks its array, builds a line from the fixed-width
 * GBK fields, which text converts, and hands it to write, which turns the finished line back into
 * GBK. Numeric codes become words through tradeTypeText and the text functions of
 * CTZ_TradeManager. No state is kept between calls, and a null array or a count of 0 or less
 * writes nothing.
 */
#include "platform/tradehub/CTZ_LogManager.h"

#include "platform/log/Log.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/win32/CodePage.h"
#include <cstring>

namespace {

// N is deduced from the array, so strnlen stops at the first NUL or at the field's end: a field
// filled to its last byte without a terminator is not read past.
template <std::size_t N>
QString text(const char (&field)[N])
{
    return QString::fromStdString(win32::gbkToUtf8(std::string(field, strnlen(field, N))));
}

// Several codes share one word; a code not listed keeps its number, so 7 gives 业务[7].
QString tradeTypeText(int tradeType)
{
    switch (tradeType) {
    case 1: return QStringLiteral("买入");
    case 2: return QStringLiteral("卖出");
    case 3: case 5: case 9: case 50: return QStringLiteral("申购");
    case 4: case 6: case 10: case 51: return QStringLiteral("赎回");
    case 60: return QStringLiteral("新股申购");
    default: return QStringLiteral("业务[%1]").arg(tradeType);
    }
}

// Prices are integers scaled by 10000, so four decimals show the full value: 123400 becomes
// 12.3400.
QString priceText(std::int64_t price)
{
    return QString::number(static_cast<double>(price) / 10000.0, 'f', 4);
}

void write(int writerId, int type, const QString& line)
{
    // The line goes as an argument: a '%' in a name or a refusal text stays a character.
    TZ_AddLogInfo(writerId, type, "%s", win32::utf8ToGbk(line.toStdString()).c_str());
}

} // namespace

QString CTZ_LogManager::entrustRequestLine(const CTZStockReqFun0200& r, bool reEntrust)
{
    // A limit order (1) shows only its number and type 13 its name and number; the other types
    // show the name alone.
    const QString priceKind = r.priceType == 1
        ? priceText(r.price)
        : CTZ_TradeManager::TradePriceTypeToStr(r.priceType)
            + (r.priceType == 13 ? QStringLiteral(" ") + priceText(r.price) : QString());
    // The five strings fill %1 to %5 in one pass; quantity and price then take the lowest markers
    // left, so the order of the arg calls must follow the template.
    return QStringLiteral("%1:%2,代码:%3,市场:%4,股东:%5,数量:%6,价格:%7")
        .arg(reEntrust ? QStringLiteral("证券追单委托") : QStringLiteral("证券发送委托"), tradeTypeText(r.tradeType),
             text(r.code), CTZ_TradeManager::TradeExchangeTypeToStr(r.exchange), text(r.holderId))
        .arg(r.quantity)
        .arg(priceKind);
}

void CTZ_LogManager::TZ_AddStockEntrustReqLog(int writerId, const CTZStockReqFun0200* requests, int count)
{
    for (int i = 0; requests && i < count; ++i)
        write(writerId, kRequestType, entrustRequestLine(requests[i], false));
}

void CTZ_LogManager::TZ_AddStockReEntrustReqLog(int writerId, const CTZStockReqFun0200* requests, int count)
{
    for (int i = 0; requests && i < count; ++i)
        write(writerId, kRequestType, entrustRequestLine(requests[i], true));
}

void CTZ_LogManager::TZ_AddStockEntrustAnsLog(int writerId, const CTZStockAnsFun0200* answers, int count)
{
    for (int i = 0; answers && i < count; ++i) {
        const CTZStockAnsFun0200& a = answers[i];
        // Only result 0 counts as success and shows the order number; any other value shows the
        // answer's message as the reason.
        write(writerId, kAnswerType,
              a.result == 0 ? QStringLiteral("证券委托应答:成功,代码:%1,委托编号:%2").arg(text(a.code), text(a.entrustNo))
                            : QStringLiteral("证券委托应答:失败,代码:%1,原因:%2").arg(text(a.code), text(a.message)));
    }
}

void CTZ_LogManager::TZ_AddStockCancelReqLog(int writerId, const CTZStockReqFun0201* requests, int count)
{
    for (int i = 0; requests && i < count; ++i) {
        const CTZStockReqFun0201& r = requests[i];
        write(writerId, kRequestType,
              QStringLiteral("证券发送撤单:代码:%1,市场:%2,委托编号:%3")
                  .arg(text(r.code), CTZ_TradeManager::TradeExchangeTypeToStr(r.exchange), text(r.contractNo)));
    }
}

void CTZ_LogManager::TZ_AddStockCancelAnsLog(int writerId, const CTZStockAnsFun0201* answers, int count)
{
    for (int i = 0; answers && i < count; ++i) {
        const CTZStockAnsFun0201& a = answers[i];
        write(writerId, kAnswerType,
              a.result == 0 ? QStringLiteral("证券撤单应答:成功,委托编号:%1").arg(text(a.contractNo))
                            : QStringLiteral("证券撤单应答:失败,委托编号:%1,原因:%2").arg(text(a.contractNo), text(a.message)));
    }
}
