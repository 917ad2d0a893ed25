#pragma once

#include <QDateTime>
#include <QString>

struct EXCEPTION_POINTERS;

// The crash-dump routine shared by the site and login libraries and the Qt trading
// plug-ins: a crash writes a dump file beside the program, named by the program and the
// time ("yyyyMMddhhmmss", "%1.dmp").

// Installs the process's crash report, named by the time of the crash; it replaces whatever
// handler was installed before.
void InstallCrashHandler();

// Writes the dump of now beside the program and returns 1 (the process is to end).
int WriteCrashDump(EXCEPTION_POINTERS* info);

// Writes the dump into the named file (local code page); returns the result of closing the
// file, -1 when it cannot be created.
int WriteCrashDumpToFile(const char* fileName, EXCEPTION_POINTERS* info);

// The dump file of a program at a time: only the program file's own name changes (lower
// case, ".exe" or ".dll" replaced by the dump suffix, or the suffix appended when it has
// neither), the folder stays as it is.
QString CrashDumpFileName(const QString& programPath, const QDateTime& time);
// The same with the time already as text (or the crash report's time mark).
QString CrashDumpFileName(const QString& programPath, const QString& stamp);
