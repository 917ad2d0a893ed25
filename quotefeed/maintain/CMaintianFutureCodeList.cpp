/*
 * Sets up the shared code list for futures through one static table: log texts, markets 2 to 5
 * with their names, and SetFutureCodeTable as target.
 */
#include "quotefeed/maintain/CMaintianFutureCodeList.h"

namespace {

const CMaintianCodeList::CodeListTexts& texts()
{
    static const CMaintianCodeList::CodeListTexts texts = {
        "MaintianFutureCodeList", DATATYPE_FUTURE_CODELIST, 1, {2, 3, 4, 5}, {{2, "金融期货"}, {3, "上海商品期货"}, {4, "郑州商品期货"}, {5, "大连商品期货"}},
        "期货", "所有期货均未提供服务或部分期货不提供服务", nullptr, "期货", false, &MarketSingleton::SetFutureCodeTable,
    };
    return texts;
}

} // namespace

CMaintianFutureCodeList::CMaintianFutureCodeList() : CMaintianCodeList(texts())
{
}
