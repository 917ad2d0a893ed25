#pragma once

#include <QDateTime>
#include <QString>

// Installs the frame program's crash report: a crash writes its report beside the program,
// named by the program and the time ("yyyyMMddhhmmss", "%1.dmp"). The report is written from
// the signal handler, so its name is formed here, at installation.
void InstallCrashDumpHandler();

// "<program folder>/<program name in lower case>" with ".exe" or ".dll" replaced by the dump
// name, or followed by it when the name has neither (a program file on Linux).
QString CrashDumpPath(const QString& programPath, const QDateTime& time);
