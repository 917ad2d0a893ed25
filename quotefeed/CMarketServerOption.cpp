#include "quotefeed/CMarketServerOption.h"

#include "quotefeed/maintain/CMaintianOptionBasicInfo.h"
#include "quotefeed/maintain/CMaintianOptionCodeList.h"
#include "quotefeed/maintain/CMaintianOptionIndicator.h"
#include "quotefeed/maintain/CMaintianOptionLogin.h"
#include "quotefeed/maintain/CMaintianOptionMin.h"
#include "quotefeed/maintain/CMaintianOptionSnapShot.h"
#include "quotefeed/maintain/CMaintianOptTickTrans.h"

namespace {

struct KindPair
{
    int from;
    int to;
};

// Data type -> API kind of the requests; a data type not listed goes as kind 4.
const KindPair apiKinds[] = {
    {100, 4}, {1012, 5}, {1032, 6}, {1104, 9}, {1105, 2}, {1113, 3},
    {1203, 1},
};

// API kind -> data type of the answers, per sub-kind.
const KindPair plainKinds[] = {
    {1, 100}, {5, 1012}, {6, 1032}, {9, 1104},
};

const KindPair seriesKinds[] = {
    {1, 1203}, {3, 1113},
};

const KindPair derivedKinds[] = {
    {2, 1105},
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
    apiKind = findSecond(apiKinds, dataType, 4);
}

void CMarketServerOption::ApiKindToDataType(int apiKind, int& dataType, int subKind)
{
    switch (subKind) {
    case 0:
        dataType = findSecond(plainKinds, apiKind);
        break;
    case 1:
        dataType = findSecond(seriesKinds, apiKind);
        break;
    case 2:
        dataType = findSecond(derivedKinds, apiKind);
        break;
    default:
        // A sub-kind this market does not use leaves the data type as the caller set it.
        break;
    }
}
