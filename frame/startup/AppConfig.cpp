/*
 * Anchors file names to the program folder rather than the working directory, and reads INI values
 * through a settings object that lives for one call.
 */
#include "frame/startup/AppConfig.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTextCodec>

QString GetAppFilePath(const QString& relative)
{
    return QCoreApplication::applicationDirPath() + "/" + relative;
}

void ReadConfigValue(QString& path, QString fileName, QString section, QString key,
                     QString defaultValue, QString& value)
{
    if (path.isEmpty())
        path = GetAppFilePath(QString("config/%1.ini").arg(fileName));
    QSettings settings(path, QSettings::IniFormat);
    // Set before the first read, or Chinese texts would be decoded wrongly.
    settings.setIniCodec(QTextCodec::codecForName("GB2312"));
    value = settings.value("/" + section + "/" + key, defaultValue).toString();
}
