#pragma once

#include <QDateTime>
#include <QString>

struct EXCEPTION_POINTERS;

// The crash-dump routine shared by the site and login libraries and the Qt trading
// plug-ins: a crash writes a dump file beside the program, named by the program and the
// time ("yyyyMMddhhmmss", "%1.dmp").

// Installs the process's crash report with the dump name of now; it replaces whatever
// handler was installed before. The report is written from the signal handler, so its
// name is formed here, at installation.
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
