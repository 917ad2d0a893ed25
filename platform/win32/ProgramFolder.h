#pragma once

#include <QString>
#include <string>

// The folder of the running program, where its settings, data and logs live: every relative
// name the terminal forms ("./config/log.ini", ".\config\UserConfig.ini", "./log/") is taken
// from there, wherever the program was started from (a desktop launcher, another folder).
namespace win32 {

// Without a trailing separator; the folder of the running executable unless one was set.
QString programFolder();
// A program that runs beside the program folder it uses (a test in its working folder, a
// benchmark next to bin/) names that folder; empty goes back to the executable's own.
void setProgramFolder(const QString& folder);

// A relative name (slashes or backslashes, "./" or ".\" in front or not) taken from the
// program folder; an absolute or empty name as it is. Backslashes become slashes.
QString programFile(const QString& name);
// The same for a file-system name in UTF-8.
std::string programFile(const std::string& name);

} // namespace win32
