#pragma once

#include "quotefeed/CTZ_DCMarketServer.h"

// The stock market-data server (Shenzhen and Shanghai): its maintainers and how its data types and API kinds translate.
class CMarketServerStock : public CTZ_DCMarketServer
{
public:
    CMarketServerStock(TZDCMARKET_TYPE marketType, const char* serverName);

    void CreateMaintian() override;
    void DataTypeToApiKind(int dataType, int& apiKind) override;
    void ApiKindToDataType(int apiKind, int& dataType, int subKind) override;
};
