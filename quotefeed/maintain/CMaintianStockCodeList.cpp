/*
 * Sets up the shared code list for stocks: markets 0 and 1, their log names, and
 * MarketSingleton::SetStockCodeTable as receiver of the table.
 */
#include "quotefeed/maintain/CMaintianStockCodeList.h"

namespace {

const CMaintianCodeList::CodeListTexts& texts()
{
    static const CMaintianCodeList::CodeListTexts texts = {
        "MaintianStockCodeList", DATATYPE_STOCK_CODELIST, 0, {0, 1}, {{0, "深市"}, {1, "沪市"}},
        "现货", "深市沪市均未提供服务", nullptr, "", false, &MarketSingleton::SetStockCodeTable,
    };
    return texts;
}

} // namespace

CMaintianStockCodeList::CMaintianStockCodeList() : CMaintianCodeList(texts())
{
}
