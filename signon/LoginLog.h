#pragma once

// Diagnostic lines of the login library (logger "login"). Never given a password.
namespace login {

void log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace login
