#pragma once

#include "platform/log/Log.h"
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// The process's operation log: the newest entries in memory and the daily file.
class CTZLogBook
{
public:
    static CTZLogBook& instance();

    // Keeps the entry, stamped with the date and time of now.
    void add(TZ_struLog entry);
    // The newest entries first, at most limit (limit 0 or less: every kept entry).
    std::vector<TZ_struLog> newest(int limit) const;

    // The folder that holds the daily files; "<program folder>/log" unless set (tests).
    void setFolder(const std::string& folder);
    std::string folder() const;
    // Drops the kept entries (tests); the files stay.
    void clear();

    static constexpr std::size_t kKeptEntries = 20000;

private:
    CTZLogBook();
    ~CTZLogBook();
    void appendToFile(const TZ_struLog& entry);

    mutable std::mutex m_lock;
    std::deque<TZ_struLog> m_entries;    // oldest first
    std::string m_folder;
    std::FILE* m_file = nullptr;
    int m_fileDate = 0;
    bool m_fileFailed = false;
};
