#pragma once

#include <cstdint>
#include <string>

namespace sim {

// A new issue open for subscription (the subscription goes in by its purchase code).
struct NewIssue
{
    int market = -1;                  // 0 or 1
    std::string purchaseCode;         // "787001" (Shanghai STAR), "301001" (Shenzhen)
    std::string purchaseName;         // UTF-8, "某某申购"
    std::string code;                 // the future security code
    std::string name;
    int date = 0;                     // subscription date yyyymmdd
    std::int64_t issuePrice = 0;      // x10000; both price limits of the list carry it
    std::int64_t maxQty = 0;          // largest subscription quantity (shares)
    std::int64_t minQty = 0;          // least subscription quantity, also the step
};

} // namespace sim
