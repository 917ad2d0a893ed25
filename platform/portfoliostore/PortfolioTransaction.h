#pragma once

#include <string>

// A module opens one transaction with the combination position manager and passes its
// identifier to every later call. Hands out a new identifier for the kind ("ETF" for the ETF
// module) into transactionId; false, with transactionId emptied, for an empty kind.
bool TZ_COMPOS_CreateTransaction(std::string& transactionId, const char* kind);
