#include "quotefeed/CMarketServerStock.h"

#include "quotefeed/MarketKindTable.h"
#include "quotefeed/maintain/CMaintianAB50Data.h"
#include "quotefeed/maintain/CMaintianCBList.h"
#include "quotefeed/maintain/CMaintianETFArbMonitor.h"
#include "quotefeed/maintain/CMaintianETFList.h"
#include "quotefeed/maintain/CMaintianIndexMin.h"
#include "quotefeed/maintain/CMaintianIndexSnapShot.h"
#include "quotefeed/maintain/CMaintianIndexTickTrans.h"
#include "quotefeed/maintain/CMaintianLevel2StkSnapShot.h"
#include "quotefeed/maintain/CMaintianPurchaseOfNew.h"
#include "quotefeed/maintain/CMaintianStkAuthLevel2.h"
#include "quotefeed/maintain/CMaintianStkOrderData.h"
#include "quotefeed/maintain/CMaintianStkSnapShot.h"
#include "quotefeed/maintain/CMaintianStkTickTrans.h"
#include "quotefeed/maintain/CMaintianStkTrans.h"
#include "quotefeed/maintain/CMaintianStockBasicInfo.h"
#include "quotefeed/maintain/CMaintianStockCodeList.h"
#include "quotefeed/maintain/CMaintianStockLogin.h"
#include "quotefeed/maintain/CMaintianStockMin.h"

namespace {

// Requests: data type -> API kind (unlisted: 4); answers: API kind -> data type for plain,
// series and derived data.
const MarketKindTable kinds(
    {{100, 4}, {1010, 5}, {1014, 26}, {1031, 7}, {1033, 19}, {1036, 20},
     {1101, 9}, {1102, 10}, {1107, 27}, {1108, 28}, {1110, 11}, {1111, 14},
     {1112, 15}, {1113, 3}, {1200, 1}, {1201, 2}, {6302, 1}},
    {{1, 100}, {5, 1010}, {7, 1031}, {9, 1101}, {10, 1102}, {11, 1110},
     {14, 1111}, {15, 1112}, {19, 1033}, {20, 1036}, {26, 1014}, {27, 1107},
     {28, 1108}},
    {{1, 1200}, {2, 1201}, {3, 1113}, {4, 1114}},
    {{1, 6302}});

} // namespace

CMarketServerStock::CMarketServerStock(TZDCMARKET_TYPE marketType, const char* serverName)
    : CTZ_DCMarketServer(marketType, serverName)
{
}

void CMarketServerStock::CreateMaintian()
{
    // The maintainers of this market in creation order:
    // 100 login, 1010 code list, 1014 convertible bonds, 1031 ETF list, 1101 snapshot, 1107 Level2 snapshot
    // (linked with 1101 both ways), 1108 Level2 entitlement, 1102 index snapshot, 1200 and 1201 minutes, 1113 and
    // 1114 ticks, 6302 ETF monitor, 1112 order queue, 1110 trades, 1111 orders, 1033 new issues, 1036 basic info.
    // Each cache joins here as it is built; the lists below already name them all.
    AddMaintian(new CMaintianStockLogin);
    AddMaintian(new CMaintianStockCodeList);
    AddMaintian(new CMaintianCBList);
    AddMaintian(new CMaintianETFList);
    AddMaintian(new CMaintianStkAuthLevel2);
    AddMaintian(new CMaintianPurchaseOfNew);
    AddMaintian(new CMaintianStockBasicInfo);
    auto* stockSnapshot = new CMaintianStkSnapShot;
    auto* level2Snapshot = new CMaintianLevel2StkSnapShot;
    stockSnapshot->SetLevel2Link(level2Snapshot);
    level2Snapshot->SetStockLink(stockSnapshot);
    AddMaintian(stockSnapshot);
    AddMaintian(level2Snapshot);
    AddMaintian(new CMaintianIndexSnapShot);
    AddMaintian(new CMaintianStockMin);
    AddMaintian(new CMaintianIndexMin);
    AddMaintian(new CMaintianStkTickTrans);
    AddMaintian(new CMaintianIndexTickTrans);
    AddMaintian(new CMaintianETFArbMonitor);
    AddMaintian(new CMaintianAB50Data);
    AddMaintian(new CMaintianStkTrans);
    AddMaintian(new CMaintianStkOrderData);

    AppendLoginAccountList({DATATYPE_LOGIN, DATATYPE_STOCK_CODELIST, DATATYPE_CB_LIST, DATATYPE_ETF_LIST, DATATYPE_NEWSTOCK_LIST,
                            DATATYPE_STOCK_BASICINFO});
    AppendWindowCheckList({DATATYPE_STOCK_SNAPSHOT, DATATYPE_INDEX_SNAPSHOT, DATATYPE_LEVEL2_SNAPSHOT, DATATYPE_TICK,
                           DATATYPE_ETF_ARBMONITOR, DATATYPE_AB50, DATATYPE_STOCK_TRANS, DATATYPE_STOCK_ORDER,
                           DATATYPE_STOCK_CODELIST, DATATYPE_NEWSTOCK_LIST, DATATYPE_STOCK_BASICINFO});
}

void CMarketServerStock::DataTypeToApiKind(int dataType, int& apiKind)
{
    apiKind = kinds.ApiKindOf(dataType);
}

void CMarketServerStock::ApiKindToDataType(int apiKind, int& dataType, int subKind)
{
    kinds.DataTypeOf(apiKind, subKind, dataType);
}
