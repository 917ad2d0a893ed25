#include "platform/log/CTZLogBook.h"

#include "platform/win32/ModuleFile.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstring>

namespace {

std::string programFolder()
{
    char path[4096] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path - 1);
    if (n == 0)
        return ".";
    return QFileInfo(QString::fromLocal8Bit(path, static_cast<int>(n))).absolutePath().toStdString();
}

} // namespace

// Never destroyed: modules may still log while the process ends.
CTZLogBook& CTZLogBook::instance()
{
    static CTZLogBook* book = new CTZLogBook;
    return *book;
}

CTZLogBook::CTZLogBook() = default;

CTZLogBook::~CTZLogBook()
{
    if (m_file)
        std::fclose(m_file);
}

void CTZLogBook::add(TZ_struLog entry)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Stamped under the lock: the entries' times follow their order, and the local-time
    // conversion is not run on several threads at once.
    const QDateTime now = QDateTime::currentDateTime();
    entry.date = now.date().year() * 10000 + now.date().month() * 100 + now.date().day();
    entry.time = now.time().hour() * 10000000 + now.time().minute() * 100000 + now.time().second() * 1000
        + now.time().msec();
    m_entries.push_back(entry);
    while (m_entries.size() > kKeptEntries)
        m_entries.pop_front();
    appendToFile(entry);
}

std::vector<TZ_struLog> CTZLogBook::newest(int limit) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::size_t n = m_entries.size();
    if (limit > 0 && static_cast<std::size_t>(limit) < n)
        n = static_cast<std::size_t>(limit);
    return std::vector<TZ_struLog>(m_entries.rbegin(), m_entries.rbegin() + static_cast<std::ptrdiff_t>(n));
}

void CTZLogBook::setFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_folder = folder;
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_fileDate = 0;
    m_fileFailed = false;
}

std::string CTZLogBook::folder() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_folder.empty() ? programFolder() + "/log" : m_folder;
}

void CTZLogBook::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.clear();
}

// Called with the lock held. A file that cannot be opened is tried again the next day only,
// so that a read-only folder does not cost an open per line; the entries stay in memory.
void CTZLogBook::appendToFile(const TZ_struLog& entry)
{
    if (entry.date != m_fileDate) {
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
        m_fileDate = entry.date;
        m_fileFailed = false;
        const std::string dir = m_folder.empty() ? programFolder() + "/log" : m_folder;
        QDir().mkpath(QString::fromStdString(dir));
        const std::string path = dir + "/TZLog_" + std::to_string(entry.date) + ".log";
        m_file = std::fopen(path.c_str(), "ab");
        if (!m_file) {
            m_fileFailed = true;
            std::fprintf(stderr, "operation log: cannot open %s\n", path.c_str());
        }
    }
    if (!m_file || m_fileFailed)
        return;
    const int t = entry.time;
    std::fprintf(m_file, "%08d %02d:%02d:%02d.%03d [%d][%d] %.*s\n", entry.date, t / 10000000, t / 100000 % 100,
                 t / 1000 % 100, t % 1000, entry.writerId, entry.type,
                 static_cast<int>(strnlen(entry.message, sizeof entry.message)), entry.message);
    std::fflush(m_file);
}
