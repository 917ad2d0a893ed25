/*
 * Supplies the shared CMaintianCodeList with its Hong Kong settings: market 8, the log texts and
 * SetHKStockCodeTable as the table setter.
 */
#include "quotefeed/maintain/CMaintianHKStockCodeList.h"

namespace {

const CMaintianCodeList::CodeListTexts& texts()
{
    static const CMaintianCodeList::CodeListTexts texts = {
        "MaintianHKStockCodeList", DATATYPE_HKSTOCK_CODELIST, 3, {8}, {{8, "港交所"}},
        "港股行情", "港交所均未提供服务", "港股现货", "", false, &MarketSingleton::SetHKStockCodeTable,
    };
    return texts;
}

} // namespace

CMaintianHKStockCodeList::CMaintianHKStockCodeList() : CMaintianCodeList(texts())
{
}
