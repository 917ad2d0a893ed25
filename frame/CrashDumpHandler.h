#pragma once

#include <QDateTime>
#include <QString>

// Installs the frame program's crash report: a crash writes its report beside the program,
// named by the program and the time of the crash ("yyyyMMddhhmmss", "%1.dmp"), which the
// signal handler puts into the name formed here.
void InstallCrashDumpHandler();

// "<program folder>/<program name in lower case>" with ".exe" or ".dll" replaced by the dump
// name, or followed by it when the name has neither (a program file on Linux).
QString CrashDumpPath(const QString& programPath, const QDateTime& time);
// The same with the time already as text (or the crash report's time mark).
QString CrashDumpPath(const QString& programPath, const QString& stamp);
