/*
 * Asks Windows for the running executable's path, decodes it from the local 8-bit encoding and
 * drops the file name.
 */
#include "fundbasket/workers/settings/programfolder.h"

#include "platform/win32/ModuleFile.h"
#include <QFileInfo>

QString runningProgramFolder()
{
    char path[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path - 1);
    if (!length)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(path, static_cast<int>(length))).absolutePath();
}
