#include "platform/win32/ProfileFile.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Handles.h"
#include "platform/win32/ProfileDocument.h"
#include "platform/win32/ProgramFolder.h"
#include "platform/win32/WholeFile.h"
#include "platform/win32/Win32Log.h"
#include <QFile>
#include <cstring>
#include <mutex>

namespace {

// Writes of this process go one at a time, so that two threads writing keys of one file
// both land; readers see the old or the new file whole, as writes replace it by renaming.
std::mutex& writeMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// A relative name is the program folder's, whatever the current folder is.
QString localPath(const char* fileName)
{
    return win32::programFile(win32::fromGbk(fileName));
}

bool readFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (!win32::replaceWhole(path, bytes, &error)) {
        qCWarning(lcWin32) << "profile" << path << "cannot be written:" << error;
        return false;
    }
    return true;
}

// Copies at most size-1 bytes and terminates; the count copied is the result.
DWORD copyText(const QByteArray& text, char* buffer, DWORD size)
{
    const DWORD length = std::min<DWORD>(static_cast<DWORD>(text.size()), size - 1);
    std::memcpy(buffer, text.constData(), length);
    buffer[length] = 0;
    return length;
}

// Names one after another, each terminated, the list ended by a second NUL; a list that
// does not fit is cut and still ends with two NULs, and the result is size-2.
DWORD copyNames(const QList<QByteArray>& names, char* buffer, DWORD size)
{
    QByteArray list;
    for (const QByteArray& name : names)
        list += name + '\0';
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    if (static_cast<DWORD>(list.size()) + 1 > size) {
        std::memcpy(buffer, list.constData(), size - 2);
        buffer[size - 2] = 0;
        buffer[size - 1] = 0;
        return size - 2;
    }
    std::memcpy(buffer, list.constData(), static_cast<size_t>(list.size()));
    buffer[list.size()] = 0;
    if (list.isEmpty() && size > 1)
        buffer[1] = 0;
    return static_cast<DWORD>(list.size());
}

// A value in matching quotes is given without them.
QByteArray unquoted(const QByteArray& value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

QByteArray trimmedDefault(const char* defaultValue)
{
    QByteArray value(defaultValue ? defaultValue : "");
    while (!value.isEmpty() && (value.back() == ' ' || value.back() == '\t'))
        value.chop(1);
    return value;
}

bool hasLineBreak(const char* text)
{
    return text && std::strpbrk(text, "\r\n");
}

// The value as GetPrivateProfileInt reads it: blanks, a sign, then decimal digits or 0x and
// hexadecimal ones, up to the first other character.
UINT parseInt(const QByteArray& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    UINT value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        value = value * base + digit;
    }
    return negative ? 0u - value : value;
}

} // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                               char* buffer, DWORD size, const char* fileName)
{
    if (!buffer || size == 0)
        return 0;
    QByteArray bytes;
    const bool found = fileName && readFile(localPath(fileName), bytes);
    SetLastError(found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    const win32::ProfileDocument document(bytes);
    if (!section)
        return copyNames(document.sectionNames(), buffer, size);
    if (!key)
        return copyNames(document.keyNames(section), buffer, size);
    const std::optional<QByteArray> value = document.value(section, key);
    return copyText(value ? unquoted(*value) : trimmedDefault(defaultValue), buffer, size);
}

UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName)
{
    if (!section || !key || !fileName)
        return static_cast<UINT>(defaultValue);
    QByteArray bytes;
    readFile(localPath(fileName), bytes);
    const std::optional<QByteArray> value = win32::ProfileDocument(bytes).value(section, key);
    if (!value || value->isEmpty())
        return static_cast<UINT>(defaultValue);
    return parseInt(unquoted(*value));
}

// A null key removes the section, a null value the key. A text with a line break would add
// lines of its own to the file, so it is refused rather than written.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName)
{
    if (!section && !key && !value)
        return TRUE;   // a request to flush: nothing is cached
    if (!fileName || !section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) {
        qCWarning(lcWin32) << "profile" << fileName << "not written: a name or value holds a line break";
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const QString path = localPath(fileName);
    std::lock_guard<std::mutex> lock(writeMutex());
    QByteArray bytes;
    const bool existed = readFile(path, bytes);
    if (!existed && QFile::exists(path)) {
        qCWarning(lcWin32) << "profile" << path << "exists but cannot be read; not written";
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    win32::ProfileDocument document(bytes);
    if (!key)
        document.removeSection(section);
    else if (!value)
        document.removeKey(section, key);
    else
        document.setValue(section, key, value);
    SetLastError(ERROR_SUCCESS);
    if (existed && document.bytes() == bytes)
        return TRUE;
    if (!existed && document.bytes().isEmpty())
        return TRUE;
    if (!writeFile(path, document.bytes())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}
