/*
 * Holds one constant table of byte offsets per record format and picks it either by board kind or
 * by the data type an answer carries. Each table is built on first use and then shared, so callers
 * may keep the pointer and compare addresses to tell the formats apart.
 */
#include "deskwidgets/market/BoardSnapshotLayout.h"

#include "include/FutureRecords.h"
#include "include/MarketTypes.h"
#include "include/OptionSnapshotRecords.h"
#include "include/SnapshotRecords.h"

const BoardSnapshotLayout& BoardSnapshotLayout::stock()
{
    // The values follow the member order of the struct. Price arrays step by 4 bytes and volume
    // arrays by 8: ten ask prices from 100 end at 140, where the ask volumes start.
    static const BoardSnapshotLayout layout{DATATYPE_STOCK_SNAPSHOT, sizeof(CTZDCM_struStockMarketData), 10, 0, 24,
                                            56, 60, 64, 0, 72, 80, 96, 100, 140, 220, 260, 344, 392, 396};
    return layout;
}

const BoardSnapshotLayout& BoardSnapshotLayout::future()
{
    static const BoardSnapshotLayout layout{DATATYPE_FUTURE_SNAPSHOT, sizeof(CTZDCM_struFutureMarketData), 5, 0, 24,
                                            -1, -1, 60, 1, 68, 116, 140, 200, 220, 260, 280, 144, 176, 180};
    return layout;
}

const BoardSnapshotLayout& BoardSnapshotLayout::option()
{
    static const BoardSnapshotLayout layout{DATATYPE_OPTION_SNAPSHOT, sizeof(OptionSnapshotRecord), 5, 16, 40,
                                            -1, -1, 76, 4, 84, 112, 140, 204, 224, 144, 164, 96, -1, -1};
    return layout;
}

const BoardSnapshotLayout* BoardSnapshotLayout::ofKind(int boardType)
{
    switch (boardType) {
    case 1:
    case 2: return &stock();
    case 3: return &future();
    case 4: return &option();
    default: return nullptr;
    }
}

const BoardSnapshotLayout* BoardSnapshotLayout::ofDataType(int dataType)
{
    switch (dataType) {
    case DATATYPE_STOCK_SNAPSHOT: return &stock();
    case DATATYPE_FUTURE_SNAPSHOT: return &future();
    case DATATYPE_OPTION_SNAPSHOT: return &option();
    default: return nullptr;
    }
}

// These checks stop the build when a record's size or a sampled field moves away from the numbers
// above.
static_assert(sizeof(CTZDCM_struStockMarketData) == 412);
static_assert(sizeof(CTZDCM_struFutureMarketData) == 324);
static_assert(sizeof(OptionSnapshotRecord) == 296);
static_assert(offsetof(CTZDCM_struStockMarketData, limitDown) == 396);
static_assert(offsetof(CTZDCM_struFutureMarketData, bidVolume) == 280);
static_assert(offsetof(OptionSnapshotRecord, askVolume) == 224);
