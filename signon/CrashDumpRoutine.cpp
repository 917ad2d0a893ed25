/*
 * Names and writes crash reports, which are text files with the process id, the thread id and a
 * backtrace. InstallCrashHandler() prepares the path in advance and hands it to the platform's
 * crash handler, while WriteCrashDump() stamps the path with the current time and writes the
 * report at once from the calling thread.
 */
#include "signon/CrashDumpRoutine.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/CrashReport.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// write() may take only part of the text, so the loop goes on with the rest; an error ends it
// silently.
void writeText(int fd, const char* text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace

QString CrashDumpFileName(const QString& programPath, const QDateTime& time)
{
    return CrashDumpFileName(programPath, time.toString("yyyyMMddhhmmss"));
}

QString CrashDumpFileName(const QString& programPath, const QString& stamp)
{
    const QString suffix = QString("%1.dmp").arg(stamp);
    const QFileInfo program(programPath);
    QString name = program.fileName().toLower();
    // With stamp "123", both "/opt/Trade.exe" and "/opt/Trade" give "/opt/trade123.dmp". Only the
    // file name is lowered; the folder is cut from the original path, because its case matters on
    // Linux.
    if (name.contains(".exe") || name.contains(".dll"))
        name.replace(".exe", suffix).replace(".dll", suffix);
    else
        name += suffix;
    const QString folder = programPath.left(programPath.size() - program.fileName().size());
    return folder + name;
}

void InstallCrashHandler()
{
    // the handler puts the time of the crash in place of the mark
    const QString path =
        CrashDumpFileName(QCoreApplication::applicationFilePath(), QString::fromLatin1(win32::crashTimeMark));
    win32::installCrashReport(win32::toGbk(path).constData());
}

// The result is 1 whether or not the report could be written.
int WriteCrashDump(EXCEPTION_POINTERS* info)
{
    const QString path = CrashDumpFileName(QCoreApplication::applicationFilePath(), QDateTime::currentDateTime());
    WriteCrashDumpToFile(win32::toGbk(path).constData(), info);
    return 1;
}

int WriteCrashDumpToFile(const char* fileName, EXCEPTION_POINTERS* info)
{
    (void)info;   // the report is taken from the faulting thread itself
    // An existing report of the same name is overwritten.
    const int fd = ::open(fileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return -1;
    char line[128];
    std::snprintf(line, sizeof line, "crash report\nprocess %d thread %ld\nbacktrace:\n", static_cast<int>(::getpid()),
                  static_cast<long>(::syscall(SYS_gettid)));
    writeText(fd, line);
    // At most 64 frames are reported. backtrace_symbols_fd writes straight to the descriptor
    // without allocating, which matters when the heap may be damaged.
    void* frames[64];
    const int depth = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, depth, fd);
    return ::close(fd);
}
