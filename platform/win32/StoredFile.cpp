/*
 * Reads, replaces and removes one file without losing bytes that could not be read. A failed read,
 * or a caller's keepAside, marks the file damaged and tries to copy it beside itself. While that
 * mark stands, save and remove go through readyToReplace, which tries the copy again if there is
 * none and stops them if it fails. Success clears the mark and the copy's name through replaced.
 */
#include "platform/win32/StoredFile.h"

#include "platform/win32/WholeFile.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace win32 {

StoredFile::StoredFile(const QString& path) : m_path(path) {}

void StoredFile::setPath(const QString& path)
{
    m_path = path;
    m_keptAs.clear();
    m_damaged = false;
}

StoredFile::Read StoredFile::read(QByteArray& bytes, qint64 maxBytes, QString* error)
{
    bytes.clear();
    QFile file(m_path);
    if (!file.exists())
        return Read::Missing;
    QString reason;
    if (!file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    else if (file.size() > maxBytes)
        reason = QStringLiteral("%1 bytes, more than the %2 it may hold").arg(file.size()).arg(maxBytes);
    else
        bytes = file.read(maxBytes + 1);
    // The size is asked again after the read, so a file that changed length meanwhile or was cut
    // short by an error is not passed off as whole. The extra byte requested above reveals growth
    // past maxBytes.
    if (reason.isEmpty() && (bytes.size() != file.size() || bytes.size() > maxBytes))
        reason = QStringLiteral("%1 of %2 bytes read").arg(bytes.size()).arg(file.size());
    if (reason.isEmpty())
        return Read::Whole;
    bytes.clear();
    if (error)
        *error = reason;
    // A failed copy is not reported here; m_damaged stays set, so readyToReplace tries again
    // before the next write.
    keepAside();
    return Read::Unreadable;
}

bool StoredFile::keepAside(QString* error)
{
    m_damaged = true;
    if (!m_keptAs.isEmpty() || !QFileInfo::exists(m_path))
        return true;
    // the same damaged file found again (the store went without writing it): its copy stands
    m_keptAs = sameCopy();
    if (!m_keptAs.isEmpty())
        return true;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    QString aside = m_path + QStringLiteral(".broken-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_path + QStringLiteral(".broken-") + stamp + QLatin1Char('-') + QString::number(n);
    // a copy, not a move: the file stays what the store reads until a save replaces it
    QFile original(m_path);
    // QFile::copy does not overwrite an existing file; comparing sizes also catches a short copy.
    if (!original.copy(aside) || QFileInfo(aside).size() != QFileInfo(m_path).size()) {
        if (error)
            *error = QStringLiteral("cannot copy %1 aside: %2").arg(QDir::toNativeSeparators(m_path), original.errorString());
        QFile::remove(aside);
        return false;
    }
    m_keptAs = aside;
    return true;
}

QString StoredFile::sameCopy() const
{
    const QFileInfo info(m_path);
    QFile original(m_path);
    if (!original.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes;
    const QStringList copies = info.dir().entryList({info.fileName() + QStringLiteral(".broken-*")}, QDir::Files);
    for (const QString& name : copies) {
        QFile copy(info.dir().filePath(name));
        // Sizes are compared first, so the original is read only once a candidate of equal length
        // turns up.
        if (copy.size() != original.size() || !copy.open(QIODevice::ReadOnly))
            continue;
        if (bytes.isEmpty())
            bytes = original.readAll();
        if (copy.readAll() == bytes)
            return copy.fileName();
    }
    return QString();
}

bool StoredFile::readyToReplace(QString* error)
{
    return !m_damaged || keepAside(error);
}

void StoredFile::replaced()
{
    m_damaged = false;
    m_keptAs.clear();
}

bool StoredFile::save(const QByteArray& bytes, QString* error)
{
    // The order matters: the damaged bytes must be copied before replaceWhole puts the new file
    // over them.
    if (!readyToReplace(error) || !replaceWhole(m_path, bytes, error))
        return false;
    replaced();
    return true;
}

bool StoredFile::remove(QString* error)
{
    if (!readyToReplace(error))
        return false;
    QFile file(m_path);
    // A file already gone counts as removed.
    if (file.exists() && !file.remove()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    replaced();
    return true;
}

// Call it only while keptAs() is set: keepAside also returns true, without a copy, when the file
// no longer exists.
QString StoredFile::keptAsideText(const QString& what) const
{
    return QStringLiteral("%1文件%2已损坏或格式不符，无法完整读取；原文件已另存为%3")
        .arg(what, QDir::toNativeSeparators(m_path), QDir::toNativeSeparators(m_keptAs));
}

QString StoredFile::saveFailedText(const QString& what, const QString& error)
{
    return QStringLiteral("%1保存失败，文件保持上次保存的内容：%2").arg(what, error);
}

} // namespace win32
