#include "platform/portfoliostore/PortfolioTransaction.h"

#include <atomic>
#include <unistd.h>

namespace {

std::atomic<unsigned> lastTransaction{0};

} // namespace

bool TZ_COMPOS_CreateTransaction(std::string& transactionId, const char* kind)
{
    transactionId.clear();
    if (!kind || !*kind)
        return false;
    // unique within the process and apart from another process's: kind, process id, number
    transactionId = std::string(kind) + "-" + std::to_string(::getpid()) + "-"
                    + std::to_string(lastTransaction.fetch_add(1) + 1);
    return true;
}
