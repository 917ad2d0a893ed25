#include "quotefeed/CMarketServerFuture.h"

#include "quotefeed/MarketKindTable.h"
#include "quotefeed/maintain/CMaintianFutTickTrans.h"
#include "quotefeed/maintain/CMaintianFutureBasicInfo.h"
#include "quotefeed/maintain/CMaintianFutureCodeList.h"
#include "quotefeed/maintain/CMaintianFutureMin.h"
#include "quotefeed/maintain/CMaintianFutureSnapShot.h"
#include "quotefeed/maintain/MaintianFutureLogin.h"

namespace {

// Requests: data type -> API kind (unlisted: 4); answers: API kind -> data type for plain,
// series and derived data.
const MarketKindTable kinds(
    {{100, 4}, {1011, 5}, {1037, 20}, {1103, 9}, {1113, 3}, {1202, 1}},
    {{1, 100}, {5, 1011}, {9, 1103}, {20, 1037}},
    {{1, 1202}, {3, 1113}});

} // namespace

CMarketServerFuture::CMarketServerFuture(TZDCMARKET_TYPE marketType, const char* serverName)
    : CTZ_DCMarketServer(marketType, serverName)
{
}

void CMarketServerFuture::CreateMaintian()
{
    // The maintainers of this market in creation order:
    // 100 login, 1011 code list, 1103 snapshot, 1202 minutes, 1113 ticks, 1037 basic info.
    // Each cache joins here as it is built; the lists below already name them all.
    AddMaintian(new MaintianFutureLogin);
    AddMaintian(new CMaintianFutureCodeList);
    AddMaintian(new CMaintianFutureBasicInfo);
    AddMaintian(new CMaintianFutureSnapShot);
    AddMaintian(new CMaintianFutureMin);
    AddMaintian(new CMaintianFutTickTrans);

    AppendLoginAccountList({DATATYPE_LOGIN, DATATYPE_FUTURE_CODELIST, DATATYPE_FUTURE_BASICINFO});
    AppendWindowCheckList({DATATYPE_FUTURE_CODELIST, DATATYPE_FUTURE_SNAPSHOT, DATATYPE_FUTURE_MIN, DATATYPE_TICK,
                           DATATYPE_FUTURE_BASICINFO});
}

void CMarketServerFuture::DataTypeToApiKind(int dataType, int& apiKind)
{
    apiKind = kinds.ApiKindOf(dataType);
}

void CMarketServerFuture::ApiKindToDataType(int apiKind, int& dataType, int subKind)
{
    kinds.DataTypeOf(apiKind, subKind, dataType);
}
