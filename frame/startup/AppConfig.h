#pragma once

#include <QString>

// The program folder (QCoreApplication::applicationDirPath) followed by "/" and relative;
// separators are left as they are.
QString GetAppFilePath(const QString& relative);

// Reads one key of "config/<fileName>.ini" below the program folder (INI format, GB2312
// codec). An empty path is first set to that file's path and written back, so a caller that
// reads several keys of one file passes the same variable again, and empties it before
// reading from another file; a non-empty path is read as it is and the file name is ignored.
// value is the key "/section/key", or defaultValue when the file or key is missing.
void ReadConfigValue(QString& path, QString fileName, QString section, QString key,
                     QString defaultValue, QString& value);
