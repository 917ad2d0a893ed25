#include "quotefeed/CMarketServerOption.h"

#include "quotefeed/MarketKindTable.h"
#include "quotefeed/maintain/CMaintianOptionBasicInfo.h"
#include "quotefeed/maintain/CMaintianOptionCodeList.h"
#include "quotefeed/maintain/CMaintianOptionIndicator.h"
#include "quotefeed/maintain/CMaintianOptionLogin.h"
#include "quotefeed/maintain/CMaintianOptionMin.h"
#include "quotefeed/maintain/CMaintianOptionSnapShot.h"
#include "quotefeed/maintain/CMaintianOptTickTrans.h"

namespace {

// Requests: data type -> API kind (unlisted: 4); answers: API kind -> data type for plain,
// series and derived data.
const MarketKindTable kinds(
    {{100, 4}, {1012, 5}, {1032, 6}, {1104, 9}, {1105, 2}, {1113, 3}, {1203, 1}},
    {{1, 100}, {5, 1012}, {6, 1032}, {9, 1104}},
    {{1, 1203}, {3, 1113}},
    {{2, 1105}});

} // namespace

CMarketServerOption::CMarketServerOption(TZDCMARKET_TYPE marketType, const char* serverName)
    : CTZ_DCMarketServer(marketType, serverName)
{
}

void CMarketServerOption::CreateMaintian()
{
    // The maintainers of this market in creation order:
    // 100 login, 1012 code list, 1104 snapshot, 1203 minutes, 1032 basic info, 1113 ticks, 1105 indicators.
    // Each cache joins here as it is built; the lists below already name them all.
    AddMaintian(new CMaintianOptionLogin);
    AddMaintian(new CMaintianOptionCodeList);
    AddMaintian(new CMaintianOptionBasicInfo);
    AddMaintian(new CMaintianOptionSnapShot);
    AddMaintian(new CMaintianOptionMin);
    AddMaintian(new CMaintianOptTickTrans);
    AddMaintian(new CMaintianOptionIndicator);

    AppendLoginAccountList({DATATYPE_LOGIN, DATATYPE_OPTION_CODELIST, DATATYPE_OPTION_BASICINFO});
    AppendWindowCheckList({DATATYPE_OPTION_CODELIST, DATATYPE_OPTION_BASICINFO, DATATYPE_OPTION_SNAPSHOT, DATATYPE_OPTION_MIN,
                           DATATYPE_TICK, DATATYPE_OPTION_INDICATOR});
}

void CMarketServerOption::DataTypeToApiKind(int dataType, int& apiKind)
{
    apiKind = kinds.ApiKindOf(dataType);
}

void CMarketServerOption::ApiKindToDataType(int apiKind, int& dataType, int subKind)
{
    kinds.DataTypeOf(apiKind, subKind, dataType);
}
