#include "frame/CrashDumpHandler.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/CrashReport.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

QString CrashDumpPath(const QString& programPath, const QDateTime& time)
{
    return CrashDumpPath(programPath, time.toString("yyyyMMddhhmmss"));
}

QString CrashDumpPath(const QString& programPath, const QString& stamp)
{
    const QString dumpName = QString("%1.dmp").arg(stamp);
    const QFileInfo program(programPath);
    // only the file name is lowered: the folder must stay as it is on a case-sensitive disk
    QString name = program.fileName().toLower();
    const QRegularExpression extension("\\.(exe|dll)", QRegularExpression::CaseInsensitiveOption);
    if (name.contains(extension))
        name.replace(extension, dumpName);
    else
        name += dumpName;
    return program.path() + "/" + name;
}

void InstallCrashDumpHandler()
{
    // the handler puts the time of the crash in place of the mark
    const QString path = CrashDumpPath(QCoreApplication::applicationFilePath(), QString::fromLatin1(win32::crashTimeMark));
    win32::installCrashReport(win32::toGbk(path).constData());
}
