#pragma once

#include <cstddef>

// Diagnostic lines of the business core (logger "trade"), and the wiping of secrets.
namespace tradehub {

void log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Overwrites a buffer that held a password so that no copy of it stays in memory.
void wipe(void* data, std::size_t size);

} // namespace tradehub
