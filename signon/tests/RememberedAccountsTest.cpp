/*
 * Checks the file of remembered accounts both through its store class and through the login
 * dialog. A test writes a header and records as raw bytes, often damaged ones, lets the code load,
 * choose, save or remove, and then reads the file with a fresh store object to see what really
 * reached the disk. Write failures are provoked by a limit on file size or by a folder in the
 * file's place. What the user was told is read from the texts that the fixture's message box
 * answerer collected.
 */
#include "LoginTestSupport.h"

#include "platform/testkit/FileSizeLimit.h"
#include "platform/win32/CodePage.h"
#include "signon/CRememberedAccounts.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include "signon/ComboItem.h"
#include "signon/ComboView.h"
#include "signon/RemovableComboBox.h"
#include <cstring>
#include <vector>

using namespace logintest;

namespace {

// In lastUsed '0' is the mark of the account used last and '1' means not marked, so records are
// unmarked unless a test says otherwise. The account and branch must fit their fields.
RememberedAccountRecord record(const char* account, int type, char lastUsed = '1', int verifyKind = 48,
                               const char* branch = "")
{
    RememberedAccountRecord r;
    // The whole record goes to disk, so bytes that are not set below must have a known value.
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.account, account);
    std::strcpy(r.branch, branch);
    r.removed = '0';
    r.verifyKind = verifyKind;
    r.lastUsed = lastUsed;
    r.accountType = type;
    return r;
}

// Writes a record file of any shape: header fields as given, then the bytes.
void writeFile(const QString& path, RecordFileHeader header, const QByteArray& body)
{
    // Nothing checks the header against the body, which lets a test claim more, fewer or larger
    // records than follow.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char*>(&header), sizeof header);
    file.write(body);
}

// Takes the first recordSize bytes of each record, so the size must not exceed that of the
// structure. Two records at 100 give 200 bytes.
QByteArray recordsBytes(const std::vector<RememberedAccountRecord>& records, int recordSize = 172)
{
    QByteArray bytes;
    for (const auto& r : records)
        bytes.append(reinterpret_cast<const char*>(&r), recordSize);
    return bytes;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RememberedAccountsTest : public LoginTest
{
protected:
    // The result is a temporary: a pointer from constData() on it lasts only to the end of the
    // statement, so it is passed straight into calls.
    QByteArray path() const { return win32::toGbk(accountFile()); }

    void writeRecords(const std::vector<RememberedAccountRecord>& records)
    {
        // A sound header: its own size, the size of a record and the number of records lead it,
        // and the last field is the version.
        writeFile(accountFile(), {20, 172, static_cast<int>(records.size()), 0, 20140124}, recordsBytes(records));
    }

    // Uses a new store object, so the records come from the disk and not from what an earlier
    // object still holds.
    std::vector<RememberedAccountRecord> readBack()
    {
        CRememberedAccounts file;
        file.setPath(path());
        EXPECT_EQ(file.load(), 0);
        std::vector<RememberedAccountRecord> records;
        for (int i = 0; i < file.count(); ++i)
            records.push_back(file.record(i));
        return records;
    }

    static bool offerAll(int) { return true; }
};

} // namespace

TEST_F(RememberedAccountsTest, ShortRecordsLeaveTheRestOfEachSlotZero)
{
    RememberedAccountRecord a = record("880001", 10111, '0', 2, "0001");
    RememberedAccountRecord b = record("880002", 10112);
    // The second record starts at byte 120 of the file, so the loader has to step by the size in
    // the header and not by its own 172.
    writeFile(accountFile(), {20, 100, 2, 0, 20140124}, recordsBytes({a, b}, 100));
    const auto records = readBack();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].account, "880001");
    EXPECT_STREQ(records[0].branch, "0001");
    // Unary plus makes a temporary value, so the check binds no reference to the field itself.
    EXPECT_EQ(+records[0].verifyKind, 2);
    // bytes 100 on (the last-used flag at 107, the type at 108) were not in the file
    EXPECT_EQ(records[0].lastUsed, 0);
    EXPECT_EQ(+records[0].accountType, 0);
    EXPECT_STREQ(records[1].account, "880002");
}

// Header and body are set independently, so a case can make the header contradict what follows it.
struct HeaderCase
{
    const char* name;
    RecordFileHeader header;
    int records;        // whole records written after the header
    // Records that must be listed. The load itself returns 0 in every case, so damage shows only
    // in the count.
    int expected;
};

TEST_F(RememberedAccountsTest, DamagedHeadersReadOnlyWhatTheFileHolds)
{
    // The body holds 172 bytes per record, so two records make 344. At a claimed size of 200 only
    // one whole slot fits in that, hence 1, while a claimed count of 0x7FFFFFFF is cut to the two
    // records present.
    const HeaderCase cases[] = {
        {"header size not 20", {24, 172, 2, 0, 20140124}, 2, 0},
        // the first 172 bytes of each 200-byte slot the file holds
        {"record size above 172", {20, 200, 2, 0, 20140124}, 2, 1},
        {"record size 0", {20, 0, 2, 0, 20140124}, 2, 0},
        {"negative record size", {20, -172, 2, 0, 20140124}, 2, 0},
        {"no records", {20, 172, 0, 0, 20140124}, 2, 0},
        {"negative count", {20, 172, -5, 0, 20140124}, 2, 0},
        {"huge count", {20, 172, 0x7FFFFFFF, 0, 20140124}, 2, 2},
        {"count beyond the file", {20, 172, 5, 0, 20140124}, 3, 3},
        {"half a record at the end", {20, 172, 2, 0, 20140124}, 1, 1},
        {"as written", {20, 172, 2, 0, 20140124}, 2, 2},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RememberedAccountRecord> records;
        for (int i = 0; i < c.records; ++i)
            records.push_back(record(("88000" + std::to_string(i + 1)).c_str(), 10111));
        QByteArray body = recordsBytes(records);
        // The case is recognised by its name, so renaming it in the table alone would drop the
        // tail. The body is then 172 + 86 bytes, and the incomplete second record is not listed.
        if (std::string(c.name) == "half a record at the end")
            body.append(QByteArray(86, 'x'));
        writeFile(accountFile(), c.header, body);
        CRememberedAccounts file;
        file.setPath(path());
        EXPECT_EQ(file.load(), 0);
        EXPECT_EQ(file.count(), c.expected);
    }
    // a file shorter than its header
    QFile shortFile(accountFile());
    // Three bytes cannot hold the 20-byte header; this counts as a file without records and not as
    // an error.
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    shortFile.write("abc");
    shortFile.close();
    CRememberedAccounts file;
    file.setPath(path());
    EXPECT_EQ(file.load(), 0);
    EXPECT_EQ(file.count(), 0);
}

TEST_F(RememberedAccountsTest, FileFunctionResults)
{
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    RememberedAccountRecord* records = nullptr;
    // A value no read here would produce, to show whether a failed read touches it.
    int count = 7;
    // A null or an empty path gives -4, while a path that cannot be opened gives -2.
    EXPECT_EQ(CRememberedAccounts::ReadRecordFile(lock, records, count, nullptr, false), -4);
    EXPECT_EQ(CRememberedAccounts::ReadRecordFile(lock, records, count, "", false), -4);
    EXPECT_EQ(CRememberedAccounts::ReadRecordFile(lock, records, count, path().constData(), false), -2);
    EXPECT_EQ(count, 7);   // a file that cannot be opened leaves them as they were
    EXPECT_EQ(CRememberedAccounts::WriteRecordFile(lock, nullptr, 0, nullptr), -4);
    EXPECT_EQ(CRememberedAccounts::WriteRecordFile(lock, nullptr, 0, ""), -4);
    // A negative count reports success without creating a file. A count of 0 is a real write, as
    // the -2 for the missing folder below shows.
    EXPECT_EQ(CRememberedAccounts::WriteRecordFile(lock, nullptr, -1, path().constData()), 0);
    EXPECT_FALSE(QFile::exists(accountFile()));
    // The folder does not exist, and writing does not create it.
    const QByteArray missingFolder = win32::toGbk(folder.path() + "/none/Account.data");
    EXPECT_EQ(CRememberedAccounts::WriteRecordFile(lock, nullptr, 0, missingFolder.constData()), -2);

    const RememberedAccountRecord one = record("880001", 10111);
    EXPECT_EQ(CRememberedAccounts::WriteRecordFile(lock, &one, 1, path().constData()), 0);
    // One record makes a file of 192 bytes, with no padding between header and record.
    EXPECT_EQ(QFile(accountFile()).size(), 20 + 172);
    EXPECT_EQ(CRememberedAccounts::ReadRecordFile(lock, records, count, path().constData(), false), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(records[0].account, "880001");
    // With the last argument true the call gives the list back instead of reading, so it needs no
    // path. It comes before the lock is deleted because it still takes the lock as an argument.
    EXPECT_EQ(CRememberedAccounts::ReadRecordFile(lock, records, count, nullptr, true), 0);
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(count, 0);
    DeleteCriticalSection(&lock);
}

// The chosen number is a position among the records of the file, not among the sorted entries
// offered to the user.
struct LastUsedCase
{
    const char* name;
    std::vector<RememberedAccountRecord> records;
    int chosen;
};

TEST_F(RememberedAccountsTest, LastUsedRules)
{
    // Among the offered types the last marked record wins, and without a marked one the last
    // record does. In the final case the only mark is on type 10112, which is not offered, so
    // record 0 is left.
    const LastUsedCase cases[] = {
        {"first marked", {record("880001", 10111, '0'), record("880011", 10111, '1')}, 0},
        {"none marked: the last", {record("880001", 10111, '1'), record("880011", 10111, '1')}, 1},
        {"the last of two marked", {record("880001", 10111, '0'), record("880011", 10111, '0')}, 1},
        {"a marked record of a type not offered does not count",
         {record("880001", 10111, '1'), record("880002", 10112, '0')}, 0},
    };
    for (const LastUsedCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeRecords(c.records);
        CRememberedAccounts file;
        file.setPath(path());
        ASSERT_EQ(file.load(), 0);
        // The 0 means that no account type is fixed; the function then decides which types count.
        const auto choice = file.choose(0, [](int type) { return type == 10111; });
        EXPECT_EQ(choice.chosen, c.chosen);
    }
}

TEST_F(RememberedAccountsTest, EntriesAreOfferedTypesInKeyOrderWithoutRepeats)
{
    // Unsorted on purpose, with 880011 twice and one account of type 10114, which is filtered out
    // below. Five records therefore leave three entries.
    writeRecords({record("880011", 10111), record("880002", 10112), record("880001", 10111),
                  record("880011", 10111), record("880004", 10114)});
    CRememberedAccounts file;
    file.setPath(path());
    ASSERT_EQ(file.load(), 0);
    const auto choice = file.choose(0, [](int type) { return type != 10114; });
    QStringList keys;
    for (const auto& entry : choice.entries)
        keys << entry.key;
    // The type stands before the account in the key, so 880011 of type 10111 comes ahead of 880002
    // of type 10112.
    EXPECT_EQ(keys, QStringList({"C_10111_880001", "C_10111_880011", "C_10112_880002"}));
    // a fixed type offers nothing and chooses its last record
    const auto fixed = file.choose(10112, offerAll);
    EXPECT_TRUE(fixed.entries.empty());
    // 880002 is the second record of the file, hence position 1, although there are no entries.
    EXPECT_EQ(fixed.chosen, 1);
}

TEST_F(RememberedAccountsTest, SavingAfterALogin)
{
    struct SaveCase
    {
        const char* name;
        bool remember;
        // The answer given if a question is asked.
        bool yes;
        const char* account;
        std::vector<const char*> accountsAfter;
        std::vector<char> lastUsedAfter;
        int questions;
    };
    // Each case starts from 880001 unmarked and 880011 marked. A login with remembering clears the
    // old mark even when the user declines: 880021 is then not added, but both records end at '1'.
    // Forgetting asks only about an account that is in the file, so 880021 raises no question
    // there.
    const SaveCase cases[] = {
        {"remembered account becomes the last used", true, true, "880011", {"880001", "880011"}, {'1', '0'}, 0},
        {"new account appended on yes", true, true, "880021", {"880001", "880011", "880021"}, {'1', '1', '0'}, 1},
        {"new account not appended on no", true, false, "880021", {"880001", "880011"}, {'1', '1'}, 1},
        {"forgetting on yes drops it", false, true, "880001", {"880011"}, {'0'}, 1},
        {"forgetting on no writes nothing", false, false, "880001", {"880001", "880011"}, {'1', '0'}, 1},
        {"an account not remembered stays so", false, true, "880021", {"880001", "880011"}, {'1', '0'}, 0},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, as the case before has changed the file.
        writeRecords({record("880001", 10111, '1'), record("880011", 10111, '0')});
        CRememberedAccounts file;
        file.setPath(path());
        ASSERT_EQ(file.load(), 0);
        int questions = 0;
        QString asked;
        // The function at the end stands in for the question box: it counts the calls, keeps the
        // text and gives the answer of the case.
        file.saveAfterLogin(c.account, 10111, c.remember, QString::fromUtf8("营业部号"), 48,
                            [&](const QString& question) {
                                ++questions;
                                asked = question;
                                return c.yes;
                            });
        EXPECT_EQ(questions, c.questions);
        // Without a question there is no text to compare. Otherwise the remember flag decides
        // which of the two texts is due.
        if (questions) {
            EXPECT_EQ(asked, QString::fromUtf8(c.remember ? CRememberedAccounts::saveQuestion()
                                                          : CRememberedAccounts::clearQuestion()));
        }
        const auto after = readBack();
        // Fatal, because the loop below indexes the expected lists by the size of what was read.
        ASSERT_EQ(after.size(), c.accountsAfter.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_STREQ(after[i].account, c.accountsAfter[i]);
            EXPECT_EQ(after[i].lastUsed, c.lastUsedAfter[i]);
        }
    }
}

// The file holds the account and branch texts as they are: the prompt says no more than
// that, and nobody but its owner may read the file.
TEST_F(RememberedAccountsTest, SavedFileIsTheOwnersAloneAndThePromptClaimsNoCipher)
{
    writeRecords({record("880001", 10111, '0')});
    // The file starts out readable by group and others, so a save that kept the old permissions
    // would fail the test.
    QFile::setPermissions(accountFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    CRememberedAccounts file;
    file.setPath(path());
    ASSERT_EQ(file.load(), 0);
    QString asked;
    file.saveAfterLogin("880021", 10111, true, QString::fromUtf8("营业部号"), 48, [&](const QString& question) {
        asked = question;
        return true;
    });
    // Compared with the literal text and not with saveQuestion(), so a change of wording there
    // shows up here.
    EXPECT_EQ(asked, QString::fromUtf8("保存账户后，账户信息将保存在客户端安装目录下，请注意保护信息安全！"));
    // Qt keeps the owner's bits in 0x7000, the current user's in 0x0700, the group's in 0x0070 and
    // the others' in 0x0007. The mask leaves out 0x0700, which would otherwise repeat the owner's
    // rights when the owner runs the test.
    const QFile::Permissions ownerGroupOther(0x7077);   // without the bits of the user running the test
    EXPECT_EQ(QFile::permissions(accountFile()) & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_EQ(readBack().size(), 2u);
}

TEST_F(RememberedAccountsTest, DialogPreselectsAndRemovesRememberedAccounts)
{
    // The mark is on a credit account, so the dialog has to change the account type as well as
    // fill in the account.
    writeRecords({record("880001", 10111, '1'), record("880002", 10112, '0', 1, "0002"), record("880004", 10114),
                  record("880003", 10113)});
    writeRights("1101");   // no option right: its account is not offered but stays in the file
    auto dialog = openDialog(LOGIN_ANY);
    auto* accounts = child<RemovableComboBox>(*dialog, "accountComboBox");
    auto* types = child<QComboBox>(*dialog, "accountTypeComboBox");
    // Four records are in the file, but one belongs to a type without a right.
    EXPECT_EQ(accounts->count(), 3);
    EXPECT_EQ(accounts->currentText(), "880002");
    EXPECT_EQ(types->currentText(), QString::fromUtf8("信用账户"));
    EXPECT_EQ(dialog->accountTypeInUse(), 10112);

    // removing the normal account's row rewrites the file without it at once
    ComboView* view = accounts->listView();
    // The row is found by its key because rows do not follow the order of the file. The count is
    // read again on each pass, since the click takes a row out.
    for (int i = 0; i < view->count(); ++i) {
        auto* row = qobject_cast<ComboItem*>(view->itemWidget(view->item(i)));
        if (row && row->key() == "C_10111_880001")
            row->removeButton()->click();
    }
    EXPECT_EQ(accounts->count(), 2);
    std::vector<std::string> left;
    for (const auto& r : readBack())
        left.push_back(r.account);
    // The other records keep their file order, including the one the dialog did not offer.
    EXPECT_EQ(left, (std::vector<std::string>{"880002", "880004", "880003"}));
}

TEST_F(RememberedAccountsTest, RemovedEntryStaysGoneAfterALoginWithoutRemembering)
{
    writeRecords({record("880001", 10111, '0'), record("880011", 10111, '1')});
    {
        // The inner block destroys this dialog before the second one loads the file.
        auto dialog = openDialog(LOGIN_ANY);
        auto* accounts = child<RemovableComboBox>(*dialog, "accountComboBox");
        ComboView* view = accounts->listView();
        // Row 0 is 880001, as rows are sorted by key.
        qobject_cast<ComboItem*>(view->itemWidget(view->item(0)))->removeButton()->click();
    }
    // The removal is already on disk before any login takes place.
    ASSERT_EQ(readBack().size(), 1u);
    auto dialog = openDialog(LOGIN_ANY);
    ASSERT_TRUE(waitTradeLinked(*dialog));
    // The account that logs in is the one just removed. With remembering off it must not come
    // back, and since it is no longer in the file there is nothing to ask about.
    child<QCheckBox>(*dialog, "CheckBox_remember_account")->setChecked(false);
    enter(*dialog, "880001", "111111");
    clickLogin(*dialog);
    ASSERT_TRUE(advanceUntil([&] { return dialog->loginResult() == 1; }));
    const auto after = readBack();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_STREQ(after[0].account, "880011");
    // Neither the removal nor the login has shown a box.
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// The records are written beside the file and renamed over it: a write that stops part-way
// leaves the accounts remembered before byte for byte.
TEST_F(RememberedAccountsTest, AWriteThatFailsPartWayLeavesTheFileAsItWas)
{
    writeRecords({record("880001", 10111, '0'), record("880002", 10112), record("880003", 10113)});
    const QByteArray before = bytesOf(accountFile());
    // Makes sure the comparison below has content, as bytesOf also returns an empty array for an
    // unreadable file.
    ASSERT_EQ(before.size(), 20 + 3 * 172);
    CRememberedAccounts file;
    file.setPath(path());
    ASSERT_EQ(file.load(), 0);
    int result = 0;
    {
        // room for the old file, not for the new one with a fourth record
        testkit::FileSizeLimit fullDisk(20 + 3 * 172 + 60);
        // The old file has 536 bytes and the limit is 596, but four records need 20 + 4 * 172 =
        // 708, so the write breaks off inside the last record.
        result = file.saveAfterLogin("880021", 10111, true, QString(), 48, [](const QString&) { return true; });
    }
    EXPECT_EQ(result, -2);
    EXPECT_EQ(bytesOf(accountFile()), before);
    // Hidden files are listed too, so a temporary file with a leading dot would also be noticed.
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList("Account.data"))
        << "no half-written file is left beside it";
    EXPECT_EQ(readBack().size(), 3u);
}

TEST_F(RememberedAccountsTest, RemovalThatCannotBeWrittenKeepsTheFileAndSaysSo)
{
    writeRecords({record("880001", 10111, '0'), record("880011", 10111, '1'), record("880002", 10112)});
    const QByteArray before = bytesOf(accountFile());
    // Opened outside the limited block, so only the rewrite caused by the click meets the limit.
    auto dialog = openDialog(LOGIN_ANY);
    auto* accounts = child<RemovableComboBox>(*dialog, "accountComboBox");
    ComboView* view = accounts->listView();
    ASSERT_GT(view->count(), 0);
    {
        testkit::FileSizeLimit fullDisk(100);   // the header and part of the first record
        qobject_cast<ComboItem*>(view->itemWidget(view->item(0)))->removeButton()->click();
    }
    EXPECT_EQ(bytesOf(accountFile()), before);
    // One box exactly: the removal asks no question first, it only reports the failure.
    EXPECT_EQ(boxes.texts(), QStringList(QString::fromUtf8(CRememberedAccounts::removalFailedText())));
}

TEST_F(RememberedAccountsTest, LoginSaysOnceThatTheAccountCouldNotBeRemembered)
{
    // a folder where the file belongs: nothing can be written there, not even by root
    ASSERT_TRUE(QDir().mkpath(accountFile()));
    auto dialog = openDialog(LOGIN_ANY);
    ASSERT_TRUE(waitTradeLinked(*dialog));
    enter(*dialog, "880001", "111111");
    clickLogin(*dialog);
    ASSERT_TRUE(advanceUntil([&] { return dialog->loginResult() == 1; }));
    // Leaves time for a second notice to appear; the list below would then be too long.
    advance(100);
    // The order matters: the question comes first and is answered with yes, and only then does the
    // write fail.
    EXPECT_EQ(boxes.texts(), (QStringList{QString::fromUtf8(CRememberedAccounts::saveQuestion()),
                                          QString::fromUtf8(CRememberedAccounts::saveFailedText())}));
    // The failed save must not have replaced the folder with a file.
    EXPECT_TRUE(QFileInfo(accountFile()).isDir());
}

namespace {

// The copies of the record file kept aside.
QStringList keptCopies(const QString& folder)
{
    return QDir(folder).entryList({"Account.data.broken-*"}, QDir::Files);
}

} // namespace

// A file this build cannot read whole: what it holds is listed, its bytes are kept aside
// before the login writes the file again, and the user is told once where.
TEST_F(RememberedAccountsTest, AFileNotReadWholeIsKeptAsideToldAndWhatItHoldsListed)
{
    const std::vector<RememberedAccountRecord> held = {record("880011", 10111, '0'), record("880002", 10112)};
    // Builds slots of 200 bytes: a record of 172 followed by 28 filler bytes. The filler is not
    // zero, so reading with the wrong step would give visibly wrong accounts.
    QByteArray wide;
    for (const auto& r : held)
        wide += QByteArray(reinterpret_cast<const char*>(&r), 172) + QByteArray(28, '\x7f');
    struct Case
    {
        const char* name;
        RecordFileHeader header;
        QByteArray body;
        // Rows the dialog must offer. A foreign header size gives none, while a foreign version
        // still lets both records be read.
        int listed;
        bool login;   // through the dialog's login, else the store's save after one
    } cases[] = {
        {"another version", {20, 172, 2, 0, 20990101}, recordsBytes(held), 2, false},
        {"cut in a record", {20, 172, 3, 0, 20140124}, recordsBytes(held) + QByteArray(86, 'x'), 2, false},
        {"another header", {24, 172, 2, 0, 20140124}, recordsBytes(held), 0, false},
        // last: the logged-in account is offered no more afterwards
        {"records of 200 bytes", {20, 200, 2, 0, 20140124}, wide, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies from the case before are removed, so the counts below concern this case alone.
        for (const QString& copy : keptCopies(dataFolder()))
            QFile::remove(dataFolder() + "/" + copy);
        writeFile(accountFile(), c.header, c.body);
        const QByteArray before = bytesOf(accountFile());
        boxes.clear();
        {
            // Opening the dialog is enough to make the copy and tell the user; the checks here run
            // before any login.
            auto dialog = openDialog(LOGIN_ANY);
            auto* accounts = child<RemovableComboBox>(*dialog, "accountComboBox");
            EXPECT_EQ(accounts->count(), c.listed);
            const QStringList copies = keptCopies(dataFolder());
            // Fatal, since the name of the first copy is used right after.
            ASSERT_EQ(copies.size(), 1);
            // The copy holds the complete old file, including the parts that could not be read.
            EXPECT_EQ(bytesOf(dataFolder() + "/" + copies.front()), before);
            ASSERT_EQ(boxes.texts().size(), 1);
            EXPECT_TRUE(boxes.texts().front().contains(copies.front())) << boxes.texts().front().toStdString();

            if (c.login) {
                ASSERT_TRUE(waitTradeLinked(*dialog));
                enter(*dialog, "880001", "111111");
                clickLogin(*dialog);
                ASSERT_TRUE(advanceUntil([&] { return dialog->loginResult() == 1; }));
                advance(100);
            }
        }
        if (!c.login) {
            // The file is still the damaged one, so this object finds the damage a second time.
            CRememberedAccounts file;
            file.setPath(path());
            EXPECT_EQ(file.load(), 0);
            EXPECT_EQ(file.saveAfterLogin("880001", 10111, true, QString(), 48, [](const QString&) { return true; }), 0);
        }
        // what could be read stays remembered beside the account just logged in
        const auto after = readBack();
        // The saved account is added at the end, so two listed records become three, and a file
        // from which nothing was read ends with one.
        ASSERT_EQ(after.size(), size_t(c.listed + 1));
        EXPECT_STREQ(after.back().account, "880001");
        if (c.listed > 0) {
            EXPECT_STREQ(after.front().account, "880011");
        }
        // The damaged file has been loaded more than once by now, yet one copy exists: loading it
        // again adds no further copy.
        EXPECT_EQ(keptCopies(dataFolder()).size(), 1);
    }
}

TEST_F(RememberedAccountsTest, AFileWithNoRoomForItsCopyIsNeverWrittenOver)
{
    QByteArray wide;
    // Three slots of 200 bytes and the header make 620 bytes. Rewritten with two records of 172,
    // the file would need only 364.
    for (const auto& r : {record("880011", 10111, '0'), record("880002", 10112), record("880003", 10113)})
        wide += QByteArray(reinterpret_cast<const char*>(&r), 172) + QByteArray(28, '\x7f');
    writeFile(accountFile(), {20, 200, 3, 0, 20140124}, wide);
    const QByteArray before = bytesOf(accountFile());
    CRememberedAccounts file;
    file.setPath(path());
    int result = 0;
    {
        // the smaller file of two records would fit; the copy of the old one does not
        testkit::FileSizeLimit fullDisk(before.size() - 1);
        // Loading succeeds and lists all three records even though the copy cannot be made.
        EXPECT_EQ(file.load(), 0);
        EXPECT_EQ(file.count(), 3);
        // Forgetting an account would shrink the file below the limit, so the -2 comes from the
        // missing copy and not from lack of room for the new file.
        result = file.saveAfterLogin("880011", 10111, false, QString(), 48, [](const QString&) { return true; });
    }
    // The damage is reported even though there is no copy to point to.
    EXPECT_FALSE(file.takeDamageNotice().isEmpty());
    EXPECT_EQ(result, -2);
    EXPECT_EQ(bytesOf(accountFile()), before);
    // The attempt at a copy must not leave a partial one behind.
    EXPECT_TRUE(keptCopies(dataFolder()).isEmpty());
}
