/*
 * Maps the small codes of trade records to display texts through constant tables, one per kind of
 * code. Each lookup scans its table with textOf, which returns an empty string for a code the
 * table lacks; only the exchange lookup replaces that with a text naming the code. The tables are
 * static and only read, so the single instance holds no changing state.
 */
#include "viewkit/record/TZTableDefine.h"

TZTableDefine* TZTableDefine::getInstance()
{
    // Built on the first call and kept until the process ends; callers share the pointer and do
    // not own it.
    static TZTableDefine instance;
    return &instance;
}

QString TZTableDefine::entrustStatusToString(char status) const
{
    // The keys are characters widened to int: '0' is 48, so a status byte of numeric zero matches
    // nothing and gives an empty text.
    static const CodeText table[] = {
        {'0', "未报"},     {'1', "正报"},     {'2', "已报"}, {'3', "已报待撤"}, {'4', "部成待撤"},
        {'5', "部撤"},     {'6', "已撤"},     {'7', "部成"}, {'8', "已成"},     {'9', "废单"},
        {'a', "待报"},     {'b', "场内拒绝"}, {'e', "已确认"},
    };
    return textOf(table, status);
}

QString TZTableDefine::businessStatusToString(char status) const
{
    static const CodeText table[] = {{'0', "普通成交"}, {'1', "撤单成交"}, {'2', "废单成交"}};
    return textOf(table, status);
}

QString TZTableDefine::exchangeTypeToString(int exchange) const
{
    static const CodeText table[] = {
        {1, "SZ"},           {2, "SH"},           {3, "SZB"},          {4, "SHB"},
        {5, "特转A"},        {6, "特转B"},        {11, "深圳期权"},    {12, "上海期权"},
        {13, "沪港通"},      {14, "深港通"},      {100, "金融期货"},   {101, "上海商品期货"},
        {102, "郑州商品期货"}, {103, "大连商品期货"},
    };
    const QString text = textOf(table, exchange);
    // An empty text marks a miss here, so no entry may have an empty text. Code 7, for example, is
    // in no entry and reads 未知市场[7].
    return text.isEmpty() ? QStringLiteral("未知市场[%1]").arg(exchange) : text;
}

QString TZTableDefine::priceTypeToString(int priceType) const
{
    // Zero is an entry of its own, so a zero-filled field shows a text while a code such as 14
    // shows nothing.
    static const CodeText table[] = {
        {0, "未知的价格类型"},   {1, "限价"},           {2, "对方最优价格"},
        {3, "本方最优价格"},     {4, "即时成交剩余撤销"}, {5, "最优五档剩余撤销"},
        {6, "全额成交或撤销"},   {7, "最优五档剩余转限价"}, {8, "市价剩余转限价"},
        {9, "全额即时限价"},     {10, "竞价限价"},      {11, "增强限价"},
        {12, "零股限价"},        {13, "盘后定价"},
    };
    return textOf(table, priceType);
}

QString TZTableDefine::reportTypeToString(int reportStatus) const
{
    static const CodeText table[] = {{1, "待审核"}, {2, "已通过"}, {3, "已驳回"}, {4, "已撤销"}};
    return textOf(table, reportStatus);
}

QString TZTableDefine::tradeTypeToString(int tradeType) const
{
    // RecordValueFormat::tradeTypeColour picks its red and green by codes 1, 2 and 11 to 14 of
    // this table, so renumbering must be done in both places.
    static const CodeText table[] = {
        {1, "买入"},          {2, "卖出"},          {3, "ETF申购"},       {4, "ETF赎回"},
        {5, "跨市申购"},      {6, "跨市赎回"},      {7, "合并"},          {8, "拆分"},
        {9, "LOF申购"},       {10, "LOF赎回"},      {11, "融资买入"},     {12, "融券卖出"},
        {13, "买券还券"},     {14, "卖券还款"},     {15, "直接还券"},     {16, "直接还款"},
        {21, "担保品划入"},   {22, "担保品划出"},   {50, "跨境跨市申购"}, {51, "跨境跨市赎回"},
        {52, "货币基金申购"}, {53, "货币基金赎回"}, {60, "新股申购"},     {61, "配售申购"},
        {62, "正回购"},       {63, "逆回购"},
    };
    return textOf(table, tradeType);
}
