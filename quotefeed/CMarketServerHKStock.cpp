#include "quotefeed/CMarketServerHKStock.h"

#include "quotefeed/MarketKindTable.h"
#include "quotefeed/maintain/CMaintianHKStkTickTrans.h"
#include "quotefeed/maintain/CMaintianHKStockBasicInfo.h"
#include "quotefeed/maintain/CMaintianHKStockCodeList.h"
#include "quotefeed/maintain/CMaintianHKStockLogin.h"
#include "quotefeed/maintain/CMaintianHKStockMin.h"
#include "quotefeed/maintain/CMaintianHKStockSnapShot.h"

namespace {

// Requests: data type -> API kind (unlisted: 4); answers: API kind -> data type for plain,
// series and derived data.
const MarketKindTable kinds(
    {{100, 1}, {1013, 5}, {1035, 20}, {1106, 9}, {1113, 3}, {1204, 1}},
    {{1, 100}, {5, 1013}, {9, 1106}, {20, 1035}},
    {{1, 1204}, {3, 1113}});

} // namespace

CMarketServerHKStock::CMarketServerHKStock(TZDCMARKET_TYPE marketType, const char* serverName)
    : CTZ_DCMarketServer(marketType, serverName)
{
}

void CMarketServerHKStock::CreateMaintian()
{
    // The maintainers of this market in creation order:
    // 100 login, 1013 code list, 1035 basic info, 1106 snapshot, 1113 ticks, 1204 minutes.
    // Each cache joins here as it is built; the lists below already name them all.
    AddMaintian(new CMaintianHKStockLogin);
    AddMaintian(new CMaintianHKStockCodeList);
    AddMaintian(new CMaintianHKStockBasicInfo);
    AddMaintian(new CMaintianHKStockSnapShot);
    AddMaintian(new CMaintianHKStkTickTrans);
    AddMaintian(new CMaintianHKStockMin);

    AppendLoginAccountList({DATATYPE_LOGIN, DATATYPE_HKSTOCK_CODELIST, DATATYPE_HKSTOCK_BASICINFO});
    AppendWindowCheckList({DATATYPE_HKSTOCK_CODELIST, DATATYPE_HKSTOCK_BASICINFO, DATATYPE_HKSTOCK_SNAPSHOT, DATATYPE_TICK,
                           DATATYPE_HKSTOCK_MIN});
}

void CMarketServerHKStock::DataTypeToApiKind(int dataType, int& apiKind)
{
    apiKind = kinds.ApiKindOf(dataType);
}

void CMarketServerHKStock::ApiKindToDataType(int apiKind, int& dataType, int subKind)
{
    kinds.DataTypeOf(apiKind, subKind, dataType);
}
