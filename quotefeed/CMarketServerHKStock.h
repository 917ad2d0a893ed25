#pragma once

#include "quotefeed/CTZ_DCMarketServer.h"

// The Hong Kong stock market-data server: its maintainers and how its data types and API kinds translate.
class CMarketServerHKStock : public CTZ_DCMarketServer
{
public:
    CMarketServerHKStock(TZDCMARKET_TYPE marketType, const char* serverName);

    void CreateMaintian() override;
    void DataTypeToApiKind(int dataType, int& apiKind) override;
    void ApiKindToDataType(int apiKind, int& dataType, int subKind) override;
};
