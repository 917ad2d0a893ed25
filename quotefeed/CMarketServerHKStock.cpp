#include "quotefeed/CMarketServerHKStock.h"

#include "quotefeed/maintain/CMaintianHKStkTickTrans.h"
#include "quotefeed/maintain/CMaintianHKStockBasicInfo.h"
#include "quotefeed/maintain/CMaintianHKStockCodeList.h"
#include "quotefeed/maintain/CMaintianHKStockLogin.h"
#include "quotefeed/maintain/CMaintianHKStockMin.h"
#include "quotefeed/maintain/CMaintianHKStockSnapShot.h"

namespace {

struct KindPair
{
    int from;
    int to;
};

// Data type -> API kind of the requests; a data type not listed goes as kind 4.
const KindPair apiKinds[] = {
    {100, 1}, {1013, 5}, {1035, 20}, {1106, 9}, {1113, 3}, {1204, 1},
};

// API kind -> data type of the answers, per sub-kind.
const KindPair plainKinds[] = {
    {1, 100}, {5, 1013}, {9, 1106}, {20, 1035},
};

const KindPair seriesKinds[] = {
    {1, 1204}, {3, 1113},
};

template <size_t N>
int findSecond(const KindPair (&table)[N], int from, int missing = -1)
{
    for (const auto& pair : table) {
        if (pair.from == from)
            return pair.to;
    }
    return missing;
}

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
    apiKind = findSecond(apiKinds, dataType, 4);
}

void CMarketServerHKStock::ApiKindToDataType(int apiKind, int& dataType, int subKind)
{
    switch (subKind) {
    case 0:
        dataType = findSecond(plainKinds, apiKind);
        break;
    case 1:
        dataType = findSecond(seriesKinds, apiKind);
        break;
    default:
        // A sub-kind this market does not use leaves the data type as the caller set it.
        break;
    }
}
