#include "frame/CrashDumpHandler.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/CrashReport.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

QString CrashDumpPath(const QString& programPath, const QDateTime& time)
{
    const QString dumpName = QString("%1.dmp").arg(time.toString("yyyyMMddhhmmss"));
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
    const QString path = CrashDumpPath(QCoreApplication::applicationFilePath(), QDateTime::currentDateTime());
    win32::installCrashReport(win32::toGbk(path).constData());
}
