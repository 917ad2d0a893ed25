/*
 * Holds the accounts in a raw array, m_records with m_count, that mirrors a binary file of one
 * header followed by fixed-size records. load() fills the array, choose() and markRemoved() work
 * on it in memory, and saveRemoval() and saveAfterLogin() go through writeAndKeep(), which writes
 * the file and then replaces the array. setPath() has to come first, since load() returns -4 on an
 * empty path. A removal only flags its record, so record indexes stay valid until the next load or
 * save.
 */
#include "signon/CRememberedAccounts.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/WholeFile.h"
#include "signon/LoginLog.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cstring>
#include <map>
#include <new>

namespace {

QString accountText(const RememberedAccountRecord& record)
{
    return win32::fromGbk(record.account, sizeof record.account);
}

// Returns null instead of throwing when memory runs out, which ReadRecordFile turns into -1. The
// zero fill matters for records shorter than this build's: the fields the file does not supply
// stay 0.
RememberedAccountRecord* allocateRecords(int count)
{
    auto* records = new (std::nothrow) RememberedAccountRecord[static_cast<std::size_t>(count)];
    if (records)
        std::memset(records, 0, sizeof(RememberedAccountRecord) * static_cast<std::size_t>(count));
    return records;
}

// Pointer and count are reset together, so a second release is harmless and a loop over count
// never touches freed records.
void dropRecords(RememberedAccountRecord*& records, int& count)
{
    delete[] records;
    records = nullptr;
    count = 0;
}

} // namespace

CRememberedAccounts::CRememberedAccounts()
{
    InitializeCriticalSection(&m_lock);
}

CRememberedAccounts::~CRememberedAccounts()
{
    // A release returns before the path is looked at and the lock is entered, so the null path is
    // fine here. It has to precede the deletion of the lock that is passed along.
    ReadRecordFile(m_lock, m_records, m_count, nullptr, true);
    DeleteCriticalSection(&m_lock);
}

const char* CRememberedAccounts::saveQuestion()
{
    return "保存账户后，账户信息将保存在客户端安装目录下，请注意保护信息安全！";
}

const char* CRememberedAccounts::clearQuestion()
{
    return "是否将之前保存的账户信息清除？";
}

const char* CRememberedAccounts::saveFailedText()
{
    return "账户信息保存失败，本次登录的账户未能记住！";
}

const char* CRememberedAccounts::removalFailedText()
{
    return "账户信息保存失败，删除的账户下次登录时仍会列出！";
}

QString CRememberedAccounts::keyOf(int accountType, const QString& account)
{
    return QString("C_%1_%2").arg(accountType).arg(account);
}

// Naming the same file again leaves m_file untouched, and with it the copy that load() looks for
// through keptAs().
void CRememberedAccounts::setPath(const QByteArray& path)
{
    m_path = path;
    const QString file = win32::fromGbk(path);
    if (file != m_file.path())
        m_file.setPath(file);
}

int CRememberedAccounts::load()
{
    // Released up front because ReadRecordFile keeps the caller's records when the file cannot be
    // opened; without this a failed load would leave the accounts of the previous one listed.
    ReadRecordFile(m_lock, m_records, m_count, nullptr, true);
    bool whole = true;
    const int result = ReadRecordFile(m_lock, m_records, m_count, m_path.constData(), false, &whole);
    // the accounts it held are kept aside before a login writes the file again
    if (!whole && m_file.keptAs().isEmpty()) {
        if (m_file.keepAside())
            m_damageNotice = m_file.keptAsideText(QStringLiteral("账户记录"))
                             + QStringLiteral("；能读取的%1个账户已列出。").arg(m_count);
        else
            m_damageNotice = QStringLiteral("账户记录文件%1已损坏或格式不符，无法完整读取，也无法另存；"
                                            "在能够另存之前不会改写该文件。")
                                 .arg(QDir::toNativeSeparators(m_file.path()));
    }
    return result;
}

// The swap with an empty string hands the text over and clears the member in one step.
QString CRememberedAccounts::takeDamageNotice()
{
    QString notice;
    notice.swap(m_damageNotice);
    return notice;
}

int CRememberedAccounts::ReadRecordFile(CRITICAL_SECTION& lock, RememberedAccountRecord*& records, int& count,
                                        const char* path, bool release, bool* whole)
{
    if (whole)
        *whole = true;
    if (release) {
        dropRecords(records, count);
        return 0;
    }
    win32::CriticalSectionLock hold(lock);
    if (!path || !*path)
        return -4;
    QFile file(win32::fromGbk(path));
    // ExistingOnly makes a missing file fail with -2 instead of being created empty.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        login::log(3, "打开账户记录文件失败[%s]", win32::gbkToUtf8(path).c_str());
        return -2;
    }
    // From here on the old records are gone, whatever the result; the earlier returns leave them
    // as they were.
    dropRecords(records, count);
    const qint64 size = file.size();
    // a file this build did not write whole: another header, version or record size, or cut
    const auto notWhole = [&](const char* why) {
        login::log(3, "账户记录文件[%s]%s", win32::gbkToUtf8(path).c_str(), why);
        if (whole)
            *whole = false;
    };
    RecordFileHeader header;
    std::memset(&header, 0, sizeof header);
    if (file.read(reinterpret_cast<char*>(&header), sizeof header) != sizeof header) {
        // A file of zero bytes counts as an empty list, not as a damaged one.
        if (size > 0)
            notWhole("短于文件头");
        return 0;
    }
    // What WriteRecordFile leaves for an empty list: a header alone. It has to be let through
    // before the next test, which rejects a count of 0.
    if (header.count == 0 && size == RECORD_FILE_HEADER_SIZE)
        return 0;
    // Besides rejecting foreign headers, this keeps the record size above 0 for the division
    // below.
    if (header.headerSize != RECORD_FILE_HEADER_SIZE || header.recordSize < 1 || header.count < 1) {
        notWhole("的文件头无法识别");
        return 0;
    }
    if (header.recordSize != REMEMBERED_RECORD_SIZE || header.version != RECORD_FILE_VERSION)
        notWhole("的版本或记录长度与本版本不同");
    // The count in the header is not taken at its word: with 3 records announced and bytes for two
    // and a half, held is 2 and wanted is 2. With bytes for 5, wanted stays 3, and the surplus
    // still marks the file as not whole.
    const qint64 held = (size - RECORD_FILE_HEADER_SIZE) / header.recordSize;
    const int wanted = static_cast<int>(std::min<qint64>(header.count, held));
    if (size - RECORD_FILE_HEADER_SIZE != qint64(header.count) * header.recordSize) {
        login::log(3, "账户记录文件记录数[%d]与文件长度不符, 只读取[%d]条", header.count, wanted);
        notWhole("不完整");
    }
    if (wanted < 1)
        return 0;
    records = allocateRecords(wanted);
    if (!records)
        return -1;
    // each record's first bytes, as many as this build's record holds
    const qint64 taken = std::min<qint64>(header.recordSize, REMEMBERED_RECORD_SIZE);
    // Steps by the record size of the file, not of this build, so longer or shorter records stay
    // aligned. One failed read drops them all, and count is set only after the last record, so
    // callers never see a partly filled list.
    for (int i = 0; i < wanted; ++i) {
        if (!file.seek(RECORD_FILE_HEADER_SIZE + qint64(i) * header.recordSize)
            || file.read(reinterpret_cast<char*>(&records[i]), taken) != taken) {
            dropRecords(records, count);
            return -2;
        }
    }
    count = wanted;
    return 0;
}

int CRememberedAccounts::WriteRecordFile(CRITICAL_SECTION& lock, const RememberedAccountRecord* records, int count,
                                         const char* path)
{
    if (!path)
        return -4;
    win32::CriticalSectionLock hold(lock);
    // A negative count writes nothing and reports success, leaving the file alone.
    if (count < 0)
        return 0;
    if (!*path)
        return -4;
    // Written beside and renamed over the old file: a write that fails part-way leaves the
    // accounts remembered before as they were.
    QSaveFile file(win32::fromGbk(path));
    if (!file.open(QIODevice::WriteOnly)) {
        login::log(4, "写入账户记录文件失败[%s]", win32::gbkToUtf8(path).c_str());
        return -2;
    }
    // The records name accounts and branches in clear: only their owner may read them.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        login::log(3, "账户记录文件[%s]的权限无法设为仅本人可读写", win32::gbkToUtf8(path).c_str());
    const RecordFileHeader header = {RECORD_FILE_HEADER_SIZE, REMEMBERED_RECORD_SIZE, count, 0, RECORD_FILE_VERSION};
    // An empty vector may hand over a null pointer; then only the header is written, with count 0.
    const qint64 recordBytes = records ? qint64(sizeof(RememberedAccountRecord)) * count : 0;
    bool written = file.write(reinterpret_cast<const char*>(&header), sizeof header) == qint64(sizeof header);
    if (records)
        written = written && file.write(reinterpret_cast<const char*>(records), recordBytes) == recordBytes;
    // Cancelling keeps the partly written data from replacing the old file.
    if (!written) {
        file.cancelWriting();
        login::log(4, "写入账户记录文件失败[%s]", win32::gbkToUtf8(path).c_str());
        return -2;
    }
    QString error;
    if (!win32::commitWhole(file, &error)) {
        login::log(4, "写入账户记录文件失败[%s]: %s", win32::gbkToUtf8(path).c_str(), error.toUtf8().constData());
        return -2;
    }
    return 0;
}

// The chosen index counts in the record array, not in the entries, which are sorted and may be
// fewer.
CRememberedAccounts::Choice CRememberedAccounts::choose(int fixedType,
                                                        const std::function<bool(int accountType)>& offered) const
{
    Choice choice;
    if (fixedType != 0) {
        // No break, so a later record of the type overrides an earlier one.
        for (int i = 0; i < m_count; ++i)
            if (m_records[i].removed != '1' && m_records[i].accountType == fixedType)
                choice.chosen = i;
        return choice;
    }
    std::map<QByteArray, Entry> entries;
    int lastTaken = -1;
    int lastUsed = -1;
    for (int i = 0; i < m_count; ++i) {
        const RememberedAccountRecord& record = m_records[i];
        if (record.removed == '1' || !offered(record.accountType))
            continue;
        const QString key = keyOf(record.accountType, accountText(record));
        // emplace keeps the first entry of a key, so duplicate records show once, while lastTaken
        // and lastUsed still move on to the later one.
        entries.emplace(win32::toGbk(key), Entry{key, accountText(record)});
        lastTaken = i;
        if (record.lastUsed == '0')
            lastUsed = i;
    }
    for (auto& entry : entries)
        choice.entries.push_back(entry.second);
    // A lastUsed of '0' means used last, '1' means not. With '1', '0', '1' in records 0 to 2 the
    // choice is 1; with '1' in all three it is 2; with no record accepted it stays -1.
    choice.chosen = lastUsed >= 0 ? lastUsed : lastTaken;
    return choice;
}

// Changes memory only; saveRemoval() or the next saveAfterLogin() that writes brings it to the
// file.
bool CRememberedAccounts::markRemoved(const QString& key)
{
    if (!key.startsWith("C_"))
        return false;
    // The search starts behind "C_", and only the first underscore found splits the key:
    // "C_6_12_3" gives type 6 and account "12_3".
    const int separator = key.indexOf('_', 2);
    if (separator < 0)
        return false;
    const int type = key.mid(2, separator - 2).toInt();
    const QString account = key.mid(separator + 1);
    for (int i = 0; i < m_count; ++i) {
        if (m_records[i].removed != '1' && matches(m_records[i], account, type)) {
            m_records[i].removed = '1';
            return true;
        }
    }
    return false;
}

bool CRememberedAccounts::matches(const RememberedAccountRecord& record, const QString& account, int accountType) const
{
    return record.accountType == accountType && accountText(record) == account;
}

// Copies, so the result outlives the array that writeAndKeep() frees.
std::vector<RememberedAccountRecord> CRememberedAccounts::keptRecords() const
{
    std::vector<RememberedAccountRecord> kept;
    for (int i = 0; i < m_count; ++i)
        if (m_records[i].removed != '1')
            kept.push_back(m_records[i]);
    return kept;
}

// The array takes over the given records even when the write fails, so the running dialog keeps
// the user's change while the result reports the failure. Nothing is written until m_file is ready
// to have its file replaced, which protects accounts in a damaged file that has no copy yet.
int CRememberedAccounts::writeAndKeep(const std::vector<RememberedAccountRecord>& records)
{
    QString error;
    int result = -2;
    if (!m_file.readyToReplace(&error))
        login::log(4, "账户记录文件无法另存, 未写入: %s", error.toUtf8().constData());
    else
        result = WriteRecordFile(m_lock, records.data(), static_cast<int>(records.size()), m_path.constData());
    if (result == 0)
        m_file.replaced();
    ReadRecordFile(m_lock, m_records, m_count, nullptr, true);
    // When the allocation fails, the list stays empty with m_count 0, and the result still tells
    // only of the write.
    if (!records.empty() && (m_records = allocateRecords(static_cast<int>(records.size())))) {
        std::memcpy(m_records, records.data(), records.size() * sizeof(RememberedAccountRecord));
        m_count = static_cast<int>(records.size());
    }
    return result;
}

int CRememberedAccounts::saveRemoval()
{
    return writeAndKeep(keptRecords());
}

int CRememberedAccounts::saveAfterLogin(const QString& account, int accountType, bool remember, const QString& branch,
                                        int verifyKind, const Ask& ask)
{
    // Starting from the kept records means that removals marked earlier are written along with the
    // login.
    std::vector<RememberedAccountRecord> records = keptRecords();
    if (remember) {
        bool matched = false;
        for (RememberedAccountRecord& record : records) {
            const bool match = matches(record, account, accountType);
            // Every record is rewritten so that no earlier account keeps the '0'. If the user then
            // refuses to add a new account, the list is still written with '1' throughout, and
            // choose() falls back to the last record.
            record.lastUsed = match ? '0' : '1';
            matched = matched || match;
        }
        if (!matched && ask(QString::fromUtf8(saveQuestion()))) {
            RememberedAccountRecord added;
            std::memset(&added, 0, sizeof added);
            added.removed = '0';
            added.lastUsed = '0';
            win32::copyGbk(added.account, sizeof added.account, account);
            win32::copyGbk(added.branch, sizeof added.branch, branch);
            added.verifyKind = verifyKind;
            added.accountType = accountType;
            records.push_back(added);
        }
        return writeAndKeep(records);
    }
    std::vector<RememberedAccountRecord> remaining;
    for (const RememberedAccountRecord& record : records) {
        if (!matches(record, account, accountType)) {
            remaining.push_back(record);
            continue;
        }
        // Refusing leaves both the file and the array as they were, including removals not yet
        // written. With duplicates the question comes once per matching record.
        if (!ask(QString::fromUtf8(clearQuestion())))
            return 0;
    }
    return writeAndKeep(remaining);
}
