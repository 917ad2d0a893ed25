/*
 * Checks the value-to-text lookups of TZTableDefine with one table of cases, each holding a label,
 * a call on the shared instance and the text it should give. Beside known values the cases take
 * gaps, values past the end and negative ones, because the lookups answer those differently. After
 * the loop it checks that getInstance still returns the same object and that the class can be
 * reached by its global name.
 */
#include "deskwidgets/record/TZTableDefine.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

using Define = deskwidgets::TZTableDefine;

struct ValueTextCase
{
    const char* lookup;
    // Wrapping each call lets lookups with different parameter types share one array. The const
    // reference means that a lookup must stay const to be listed.
    std::function<QString(const Define&)> text;
    // UTF-8 bytes, decoded when compared. An empty text here matches a null QString too, since
    // QString compares the two as equal.
    const char* expected;
};

int messageKind(int value)
{
    // 263 and -249 have the same low byte, 7 (263 - 256 and -249 + 256), and the table wants the
    // same text for both. Passing them through this function makes them int values at the call.
    return value;   // the log hands its kinds over as int
}

} // namespace

TEST(ValueTexts, EveryLookupTable)
{
    // Unknown values have no common answer: exchange 7 gives a text with the number in it, price
    // type 14 gives an empty one, and price type 0 has a wording of its own. A new lookup needs
    // its own cases for this.
    const ValueTextCase cases[] = {
        {"entrust '0'", [](const Define& d) { return d.entrustStatusToString('0'); }, "未报"},
        {"entrust '9'", [](const Define& d) { return d.entrustStatusToString('9'); }, "废单"},
        {"entrust 'b'", [](const Define& d) { return d.entrustStatusToString('b'); }, "场内拒绝"},
        {"entrust 'e'", [](const Define& d) { return d.entrustStatusToString('e'); }, "已确认"},
        {"entrust 'c'", [](const Define& d) { return d.entrustStatusToString('c'); }, ""},
        {"entrust 'A'", [](const Define& d) { return d.entrustStatusToString('A'); }, ""},
        {"business '1'", [](const Define& d) { return d.businessStatusToString('1'); }, "撤单成交"},
        {"business '3'", [](const Define& d) { return d.businessStatusToString('3'); }, ""},
        {"exchange 1", [](const Define& d) { return d.exchangeTypeToString(1); }, "SZ"},
        {"exchange 2", [](const Define& d) { return d.exchangeTypeToString(2); }, "SH"},
        {"exchange 103", [](const Define& d) { return d.exchangeTypeToString(103); }, "大连商品期货"},
        {"exchange 7", [](const Define& d) { return d.exchangeTypeToString(7); }, "未知市场[7]"},
        {"exchange -1", [](const Define& d) { return d.exchangeTypeToString(-1); }, "未知市场[-1]"},
        {"price type 0", [](const Define& d) { return d.priceTypeToString(0); }, "未知的价格类型"},
        {"price type 7", [](const Define& d) { return d.priceTypeToString(7); }, "最优五档剩余转限价"},
        {"price type 13", [](const Define& d) { return d.priceTypeToString(13); }, "盘后定价"},
        {"price type 14", [](const Define& d) { return d.priceTypeToString(14); }, ""},
        {"price type -1", [](const Define& d) { return d.priceTypeToString(-1); }, ""},
        {"report 3", [](const Define& d) { return d.reportTypeToString(3); }, "已驳回"},
        {"report 0", [](const Define& d) { return d.reportTypeToString(0); }, ""},
        {"trade type 1", [](const Define& d) { return d.tradeTypeToString(1); }, "买入"},
        {"trade type 14", [](const Define& d) { return d.tradeTypeToString(14); }, "卖券还款"},
        {"trade type 63", [](const Define& d) { return d.tradeTypeToString(63); }, "逆回购"},
        {"trade type 17", [](const Define& d) { return d.tradeTypeToString(17); }, ""},
        {"message 0", [](const Define& d) { return d.messageTypeToString(0); }, "登录"},
        {"message 3", [](const Define& d) { return d.messageTypeToString(3); }, "查询"},
        {"message 263", [](const Define& d) { return d.messageTypeToString(messageKind(263)); }, "下单应答"},
        {"message 4", [](const Define& d) { return d.messageTypeToString(4); }, ""},
        {"message -249", [](const Define& d) { return d.messageTypeToString(messageKind(-249)); }, "下单应答"},
    };
    const Define& define = *Define::getInstance();
    for (const ValueTextCase& c : cases) {
        // Names the failing row, which the shared EXPECT_EQ line alone would not tell.
        SCOPED_TRACE(c.lookup);
        EXPECT_EQ(c.text(define), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(Define::getInstance(), &define);
    EXPECT_EQ(::TZTableDefine::getInstance()->tradeTypeToString(2), QStringLiteral("卖出"));
}
