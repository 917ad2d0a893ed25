/*
 * Fetches one trade-setting block through the settings library and returns its bytes as an owned
 * copy, sized by a record size per parameter. The installed pointer is read anew at each
 * current(), so a swap takes effect at the next call.
 */
#include "fundbasket/workers/settings/tradesetparams.h"

#include "platform/prefstore/PrefStore.h"
#include <atomic>

namespace {

TradeSetParams libraryParams;
std::atomic<TradeSetParams*> installed{nullptr};

int recordSize(int parameter)
{
    switch (parameter) {
    case TRADESET_PARAM_PRICE_CHECK: return static_cast<int>(sizeof(TradeSetPriceBlock));
    case TRADESET_PARAM_FEES: return static_cast<int>(sizeof(TradeSetFeeBlock));
    default: return static_cast<int>(sizeof(int));
    }
}

} // namespace

TradeSetParams& TradeSetParams::current()
{
    TradeSetParams* params = installed.load();
    return params ? *params : libraryParams;
}

void TradeSetParams::install(TradeSetParams* params)
{
    installed.store(params);
}

QByteArray TradeSetParams::param(int parameter)
{
    void* block = nullptr;
    int count = 0;
    QByteArray bytes;
    // The count is in records, not bytes: two fee records give twice the size of TradeSetFeeBlock.
    if (TZ_GetParam(parameter, block, count, 0) == 0 && block && count > 0)
        bytes = QByteArray(static_cast<const char*>(block), count * recordSize(parameter));
    TZ_TradeSet_ReleasePtr(block, true);
    return bytes;
}
