/*
 * Sets up the shared code list for options: markets 7 and 6 in that order, with SetOptionCodeTable
 * as the table setter.
 */
#include "quotefeed/maintain/CMaintianOptionCodeList.h"

namespace {

const CMaintianCodeList::CodeListTexts& texts()
{
    static const CMaintianCodeList::CodeListTexts texts = {
        "MaintianOptionCodeList", DATATYPE_OPTION_CODELIST, 2, {7, 6}, {{7, "深市"}, {6, "沪市"}},
        "期权", "深市沪市均未提供服务", nullptr, "期权", true, &MarketSingleton::SetOptionCodeTable,
    };
    return texts;
}

} // namespace

CMaintianOptionCodeList::CMaintianOptionCodeList() : CMaintianCodeList(texts())
{
}
