#pragma once

#include "platform/win32/CriticalSection.h"
#include "platform/win32/StoredFile.h"
#include "signon/RememberedAccountRecords.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

// The remembered accounts of the login dialog, kept in "Account.data": read once per
// dialog, offered in the account combo, changed by a removal or a login and written back.
class CRememberedAccounts
{
public:
    // An entry of the account combo: key "C_<type>_<account>" and the account it shows.
    struct Entry
    {
        QString key;
        QString display;
    };
    struct Choice
    {
        std::vector<Entry> entries;   // ordered by the bytes of their keys, no repeats
        int chosen = -1;              // index of the record to preselect, -1 none
    };
    // Asks the user a Yes/No question; true for Yes.
    using Ask = std::function<bool(const QString& question)>;

    CRememberedAccounts();
    ~CRememberedAccounts();
    CRememberedAccounts(const CRememberedAccounts&) = delete;
    CRememberedAccounts& operator=(const CRememberedAccounts&) = delete;

    // Path of the record file in the local code page.
    void setPath(const QByteArray& path);
    const QByteArray& path() const { return m_path; }

    // Reads the file (ReadRecordFile); the records before are dropped. A file it cannot read
    // whole is copied aside before anything writes over it, and the copy is named once by
    // takeDamageNotice.
    int load();
    // What the user is told of the copy: once, empty afterwards and for a sound file.
    QString takeDamageNotice();
    int count() const { return m_count; }
    const RememberedAccountRecord& record(int index) const { return m_records[index]; }

    // With a fixed type: the last record of that type, no entries. Without: the records
    // whose type `offered` accepts, and the last of them marked last used (else the last).
    Choice choose(int fixedType, const std::function<bool(int accountType)>& offered) const;

    // Marks the first record of the key's account and type removed; false for a key that
    // names none.
    bool markRemoved(const QString& key);
    // Writes the records that are not removed.
    int saveRemoval();
    // After a login of account (type): with remember set, the account becomes the last used
    // one (a new one is appended when the user agrees); without, a remembered record of it
    // is dropped when the user agrees, and nothing is written when the user refuses.
    int saveAfterLogin(const QString& account, int accountType, bool remember, const QString& branch,
                       int verifyKind, const Ask& ask);

    static QString keyOf(int accountType, const QString& account);

    // The record file: 0 success, -1 out of memory, -2 the file cannot be opened, -4 no path.
    // A release call frees the records. The record size and count of the header are bounded
    // by the file's length, so that a damaged header reads only the records the file holds;
    // records of another size give their first bytes. whole (when given) is false for a file
    // that was not read whole: damaged, cut, of another header, version or record size.
    static int ReadRecordFile(CRITICAL_SECTION& lock, RememberedAccountRecord*& records, int& count,
                              const char* path, bool release, bool* whole = nullptr);
    static int WriteRecordFile(CRITICAL_SECTION& lock, const RememberedAccountRecord* records, int count,
                               const char* path);

    static const char* saveQuestion();
    static const char* clearQuestion();
    // What the login tells when the file could not be written after a login or a removal.
    static const char* saveFailedText();
    static const char* removalFailedText();

private:
    bool matches(const RememberedAccountRecord& record, const QString& account, int accountType) const;
    std::vector<RememberedAccountRecord> keptRecords() const;
    int writeAndKeep(const std::vector<RememberedAccountRecord>& records);

    CRITICAL_SECTION m_lock;                      // accountFileLock
    RememberedAccountRecord* m_records = nullptr; // rememberedRecords
    int m_count = 0;                              // rememberedCount
    QByteArray m_path;                            // accountFilePath
    win32::StoredFile m_file;                     // the same file, kept aside when damaged
    QString m_damageNotice;
};
