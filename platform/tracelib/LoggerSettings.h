#pragma once

#include <string>

namespace tracelib {

// What the configuration file says of one logger.
struct LoggerSettings
{
    std::string path = "./log/";
    int level = 1;          // log4z level: lines below it are not written
    bool display = false;   // also to standard error
    bool enable = true;
};

// Parses "TRACE" .. "FATAL" or a digit; the fallback when the text is neither.
int parseLevel(const std::string& text, int fallback);

} // namespace tracelib
