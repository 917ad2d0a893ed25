#pragma once

#include "quotefeed/CTZ_DCMarketServer.h"

// The stock-options market-data server (Shanghai and Shenzhen options): its maintainers and how its data types and API kinds translate.
class CMarketServerOption : public CTZ_DCMarketServer
{
public:
    CMarketServerOption(TZDCMARKET_TYPE marketType, const char* serverName);

    void CreateMaintian() override;
    void DataTypeToApiKind(int dataType, int& apiKind) override;
    void ApiKindToDataType(int apiKind, int& dataType, int subKind) override;
};
