#pragma once

#include "quotefeed/CTZ_DCMarketServer.h"

// The futures market-data server (the four futures exchanges): its maintainers and how its data types and API kinds translate.
class CMarketServerFuture : public CTZ_DCMarketServer
{
public:
    CMarketServerFuture(TZDCMARKET_TYPE marketType, const char* serverName);

    void CreateMaintian() override;
    void DataTypeToApiKind(int dataType, int& apiKind) override;
    void ApiKindToDataType(int apiKind, int& dataType, int subKind) override;
};
