/*
 * Holds the pre-placed orders of a trading account in memory and mirrors them in two files, one of
 * raw order records and one of the entrust numbers of sent pieces. Stores of the same account
 * share one table, so a change made through one is seen by the others. The calls go in order:
 * InitFilePath picks the table once an account is known, LoadPrePayData offers the orders of the
 * last run, and from then on saves may write. Methods that alter records end in changed(), which
 * saves at once and reports a failure. Additions, edits, removals by row and state changes also go
 * to a text log.
 */
#include "equitydesk/preplaced/CTZ_PrePayDataManager.h"

#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "equitydesk/EquityDeskValues.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/ModuleFile.h"
#include "platform/win32/StoredFile.h"
#include "platform/win32/WindowMessages.h"
#include "platform/win32/WindowTable.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <set>

// The table behind the stores of one account; stores without an account yet keep a private one.
struct CTZ_PrePayDataManager::Table
{
    // A row number in the public methods is an index into this vector, and the order file keeps
    // the same order.
    std::vector<TZ_struPrePay> records;
    // The next number CreatePrePayNo will try. It is saved in the file header, so numbering goes
    // on after a restart.
    std::int64_t nextSequence = 1;
    // The day the sequence belongs to, as yyyymmdd. The start value 1 lies before any real day, so
    // the first CreatePrePayNo of a new table sets it to today.
    std::int32_t numberingDate = 1;
    QString directoryPath;
    QString orderFilePath;
    QString logFilePath;
    bool loaded = false;    // the file of the last run was offered already
    // the order file and the side file of the pieces' numbers: a damaged one is kept aside
    // before a save replaces it
    win32::StoredFile orderFile;
    win32::StoredFile entrustNoFile;
    bool saveFailureTold = false;   // the user heard of the failed saves since the last good one
    // the entrust numbers of every piece of a sent leg, by order number and leg; the record
    // itself keeps the last piece's number only
    std::map<std::pair<QString, int>, QStringList> legEntrustNos;
    // Lives in the table rather than in the store because stores that share a table append to the
    // same log file.
    std::mutex logLock;
};

namespace {
QString& programFolderOverride()
{
    static QString folder;
    return folder;
}

QString programFolder()
{
    // The folder given to setProgramFolder wins; without one the folder of the running executable
    // is used.
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    char path[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path - 1);
    return QFileInfo(QString::fromLocal8Bit(path, int(length))).absolutePath();
}

// Bigger than any pieces file the store writes: 3000 pieces of two legs of many orders.
constexpr qint64 kMaxPiecesFileBytes = 64 * 1024 * 1024;
// Bigger than any order file: a hundred thousand orders.
constexpr qint64 kMaxOrderFileBytes = 64 * 1024 * 1024;

// Tables in use, by order file path. The pointers are weak so that this map keeps no table alive:
// the table goes with the last store holding it, and a later store of the account starts from the
// file again.
std::map<QString, std::weak_ptr<void>>& liveTables()
{
    static std::map<QString, std::weak_ptr<void>> tables;
    return tables;
}

QString fieldText(const char* field, int width)
{
    // A field filled to its full width may have no terminating zero, so the length is bounded by
    // the width instead of being left to a plain string read.
    return win32::fromGbk(field, int(strnlen(field, size_t(width))));
}

// Takes the width from the array type. Fields reached through PrePayLeg are plain pointers without
// it, which is why those callers pass 24 or 32 themselves.
template <int N>
QString fieldText(const char (&field)[N])
{
    return fieldText(field, N);
}

template <int N>
void setField(char (&field)[N], const QString& text)
{
    win32::copyGbk(field, N, text);
}

int today()
{
    // 5 January 2024 gives 20240105, so that a later day is also the larger number, as
    // CreatePrePayNo needs for its comparison.
    return QDate::currentDate().toString("yyyyMMdd").toInt();
}

void stampCreation(TZ_struPrePay& record)
{
    // Date and time come from one reading of the clock, so they cannot disagree around midnight.
    // 09:30:05 is stored as 93005, without the leading zero.
    const QDateTime now = QDateTime::currentDateTime();
    record.createDate = now.date().year() * 10000 + now.date().month() * 100 + now.date().day();
    record.createTime = now.time().hour() * 10000 + now.time().minute() * 100 + now.time().second();
}

// The record's number as compared by the lookups.
QString numberOf(const TZ_struPrePay& record)
{
    return fieldText(record.number);
}
} // namespace

CTZ_PrePayDataManager::CTZ_PrePayDataManager() : table(std::make_shared<Table>())
{
    // The account may not be known this early. InitFilePath asks again when it finds none, and
    // until it succeeds the store works on its private table.
    GetTradeAccountInfo();
}

CTZ_PrePayDataManager::~CTZ_PrePayDataManager()
{
    // A last save for whatever was changed outside changed(), for example through the pointer of
    // GetPrePayItem. It writes nothing when no file was set or loaded.
    SavePrePayData();
}

void CTZ_PrePayDataManager::setProgramFolder(const QString& folder)
{
    programFolderOverride() = folder;
}

QString CTZ_PrePayDataManager::safePathElement(const QString& text)
{
    // Keeps ASCII letters, digits, '_' and '-' and drops the rest, dots and slashes included:
    // "../12 3" becomes "123". A text with nothing left becomes "_", because an empty element
    // would shorten the path by one folder.
    QString safe;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == '-')
            safe += c;
    }
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

std::shared_ptr<CTZ_PrePayDataManager::Table> CTZ_PrePayDataManager::tableFor(const QString& orderPath)
{
    auto& tables = liveTables();
    // The lookup adds an empty entry for a new path, whose lock() gives null. The same happens for
    // a path whose last store is gone, and both cases fall through to a fresh table.
    if (auto existing = std::static_pointer_cast<Table>(tables[orderPath].lock()))
        return existing;
    auto created = std::make_shared<Table>();
    tables[orderPath] = created;
    return created;
}

bool CTZ_PrePayDataManager::InitFilePath()
{
    // True is returned once per store, on the call that sets the paths. False means either that
    // they were set before or that no account is known yet; in the second case the call can be
    // repeated later.
    if (pathsReady)
        return false;
    const auto hasAccount = [this] {
        return m_pAccountInfo && m_nCurAccountIndex >= 0 && m_nCurAccountIndex < m_nAccountInfoCount
               && m_pAccountInfo[m_nCurAccountIndex].account && m_pAccountInfo[m_nCurAccountIndex].accountCount >= 1;
    };
    if (!hasAccount())
        GetTradeAccountInfo();
    if (!hasAccount())
        return false;
    const CTZTradeAccountEntry& entry = m_pAccountInfo[m_nCurAccountIndex];
    pathsReady = true;

    // the account text comes from the server: it must not lead the paths out of "Data"
    const QString account = safePathElement(fieldText(entry.account->account));
    // Account "12345" with number 1 gives Data/12345/PrePayData/12345_1PrePay.pre under the
    // program folder, so several entries of one account share a folder but not a file.
    const QString key = QString("%1_%2").arg(account).arg(entry.account->accountNo);
    const QString directory = QString("%1/Data/%2/PrePayData").arg(programFolder(), account);
    const QString orderPath = QString("%1/%2PrePay.pre").arg(directory, key);

    // a second window of the account joins the table the first one loaded
    std::shared_ptr<Table> shared = tableFor(orderPath);
    // An empty path marks a table that was just created. A joined one keeps its paths, including
    // the log name, whose date is that of the day the table was set up.
    if (shared->orderFilePath.isEmpty()) {
        shared->directoryPath = directory;
        shared->orderFilePath = orderPath;
        shared->orderFile.setPath(orderPath);
        shared->entrustNoFile.setPath(orderPath + ".entrust");
        shared->logFilePath = QString("%1/%2_PrePay.log").arg(directory, QDate::currentDate().toString("yyyyMMdd"));
    }
    table = shared;
    return true;
}

QString CTZ_PrePayDataManager::directoryPath() const { return table->directoryPath; }
QString CTZ_PrePayDataManager::orderFilePath() const { return table->orderFilePath; }
QString CTZ_PrePayDataManager::logFilePath() const { return table->logFilePath; }

namespace {

// Done with: every leg it has is completely filled.
bool completed(const TZ_struPrePay& record)
{
    // The state of leg 2 counts only when that leg is enabled. A failed leg is not completed, so
    // an order with one still brings up the load question.
    return record.state1 == PREPAY_DONE && (!record.leg2Enabled || record.state2 == PREPAY_DONE);
}

} // namespace

int CTZ_PrePayDataManager::LoadPrePayData()
{
    // InitFilePath must have succeeded first. The result -1 means there is no file to look for;
    // the other outcomes return 0, whether or not orders were loaded.
    if (table->orderFilePath.isEmpty())
        return -1;
    if (table->loaded)
        return 0;   // another window of this account offered and holds the orders already
    // Set before the file is read and whatever comes of it: SavePrePayData refuses to write until
    // then, and a second window that loads while the question box is open must not ask again.
    table->loaded = true;

    QByteArray bytes;
    QString error;
    const win32::StoredFile::Read read = table->orderFile.read(bytes, kMaxOrderFileBytes, &error);
    if (read == win32::StoredFile::Read::Unreadable) {
        qWarning("pre-placed orders: %s cannot be read (%s); nothing loaded", qUtf8Printable(table->orderFilePath),
                 qUtf8Printable(error));
        tellUnreadable();
        return 0;
    }
    const qint64 length = bytes.size();
    if (length <= 0)
        return 0;
    TZ_struPrePayFileHead head{};
    if (length < qint64(sizeof head)) {
        qWarning("pre-placed orders: %s is shorter than its header; nothing loaded",
                 qUtf8Printable(table->orderFilePath));
        table->orderFile.keepAside();
        tellUnreadable();
        return 0;
    }
    std::memcpy(&head, bytes.constData(), sizeof head);
    // The numbering is taken over before the records are looked at, so that it goes on even when
    // the table was saved empty or the user declines the orders.
    table->numberingDate = head.numberingDate;
    table->nextSequence = head.nextSequence;
    if (table->nextSequence < 1)
        table->nextSequence = 1;
    const qint64 bodyBytes = length - qint64(sizeof head);
    if (head.count <= 0 && bodyBytes == 0 && head.headerSize == int(sizeof head))
        return 0;   // an empty table written by an earlier run

    // records of another size are slices of something else: none of them may be armed
    if (head.headerSize != int(sizeof head) || head.recordSize != int(sizeof(TZ_struPrePay)) || head.count <= 0) {
        qWarning("pre-placed orders: %s claims %d records of %d bytes behind a header of %d in %lld bytes; "
                 "nothing loaded",
                 qUtf8Printable(table->orderFilePath), head.count, head.recordSize, head.headerSize, length);
        table->orderFile.keepAside();
        tellUnreadable();
        return 0;
    }

    // what the file holds decides, not what its header claims
    const qint64 readable = std::min<qint64>(head.count, bodyBytes / head.recordSize);
    if (bodyBytes != qint64(head.count) * head.recordSize) {
        qWarning("pre-placed orders: %s claims %d records in %lld bytes of records; %lld read",
                 qUtf8Printable(table->orderFilePath), head.count, bodyBytes, readable);
        table->orderFile.keepAside();
        if (readable <= 0) {
            tellUnreadable();
            return 0;
        }
    }
    std::vector<TZ_struPrePay> records;
    for (qint64 i = 0; i < readable; ++i) {
        // The records are copied out of the byte buffer, since a record inside it need not lie at
        // an address its type could be used at directly.
        TZ_struPrePay record;
        std::memset(&record, 0, sizeof record);
        std::memcpy(&record, bytes.constData() + sizeof head + i * head.recordSize, sizeof record);
        record.padding = 0;
        records.push_back(record);
    }

    // orders that are all filled arm nothing: they come back without a question
    const bool anyPending = std::any_of(records.begin(), records.end(), [](const TZ_struPrePay& r) { return !completed(r); });
    if (!anyPending) {
        if (table->orderFile.damaged())
            tellDamaged(int(readable));
        // The records go in before the entrust numbers are loaded, because loadEntrustNos takes a
        // line whose order is not in the table for a damaged one.
        table->records = std::move(records);
        loadEntrustNos();
        return 0;
    }

    QString question = QStringLiteral("是否加载上次预埋单（所有未执行完成预埋单全部生效!）?\r\n点击删除即删除上次预埋单信息!");
    if (table->orderFile.damaged())
        question = damagedText(int(readable)) + QStringLiteral("\r\n") + question;
    TZQBiz_MessageBoxDlg box(qobject_cast<QWidget*>(win32::WindowTable::instance().objectOf(mainWindow)));
    box.SetWndSize(430, table->orderFile.damaged() ? 190 : 150);
    box.SetShowLabelBkColor(QColor(240, 240, 240, 255));
    box.SetShowLabelPadding(0, 5, 0, 5);
    box.SetShowButtonText(QStringLiteral("加载"), QStringLiteral("删除"));
    box.ShowMessage(question, QStringLiteral("提示"), 0, 1);
    // Only the result 1 of the box keeps the orders. Any other empties the table, and the
    // changed() below writes a file with a header and no records and removes the side file.
    if (box.exec() == 1) {
        table->records = std::move(records);
        loadEntrustNos();
    } else {
        table->records.clear();
        table->legEntrustNos.clear();
        changed();   // the declined orders are gone from the file at once
    }
    // the orders view shows what was loaded; the entry area stays on the tab the user had
    PostMessage(mainWindow, equitydesk::WM_SHOW_PREPLACED_ORDERS, equitydesk::kShowPrePlacedOrdersOnly, 0);
    return 0;
}

// Saves after a change and tells the user of a failure once per run of failures: three failed
// saves in a row give one notice, and a good save in between makes the next failure tell again.
// With tell false no box is shown and the caller must act on kSaveFailed.
int CTZ_PrePayDataManager::changed(bool tell)
{
    const int saved = SavePrePayData();
    if (saved == 0)
        table->saveFailureTold = false;
    if (saved != kSaveFailed)
        return 0;   // no file of the account yet: nothing to write to
    if (tell && !table->saveFailureTold) {
        table->saveFailureTold = true;
        showNotice(saveFailedText(), false);
    }
    return kSaveFailed;
}

QString CTZ_PrePayDataManager::saveFailedText() const
{
    return win32::StoredFile::saveFailedText(QStringLiteral("预埋单"), lastSaveError)
           + QStringLiteral("\r\n本次的预埋单变动仅在本次运行中有效，重启后不再保留!");
}

// Returns 0 when both files are written, -1 when there is nothing it may write to yet, and
// kSaveFailed otherwise, with the reason in lastSaveError for saveFailedText.
int CTZ_PrePayDataManager::SavePrePayData()
{
    // a store whose account is not known yet writes nothing; nor may it overwrite the file
    // of an earlier run before that was offered
    if (table->orderFilePath.isEmpty() || table->directoryPath.isEmpty() || !table->loaded)
        return -1;
    if (!QDir().mkpath(table->directoryPath)) {
        lastSaveError = QStringLiteral("无法建立目录%1").arg(QDir::toNativeSeparators(table->directoryPath));
        qWarning("pre-placed orders: cannot make %s", qUtf8Printable(table->directoryPath));
        return kSaveFailed;
    }
    TZ_struPrePayFileHead head;
    head.headerSize = sizeof head;
    head.count = int(table->records.size());
    head.recordSize = sizeof(TZ_struPrePay);
    head.numberingDate = table->numberingDate;
    // The header keeps the low 32 bits. A sequence of 2147483648 would be stored as -2147483648,
    // which loading raises to 1; CreatePrePayNo then skips the numbers still in the table.
    head.nextSequence = std::int32_t(std::uint32_t(std::uint64_t(table->nextSequence)));
    // The file is the header followed by the records exactly as they lie in memory. A change to
    // the size of TZ_struPrePay therefore makes loading refuse older files through its recordSize
    // check.
    QByteArray bytes(reinterpret_cast<const char*>(&head), sizeof head);
    if (!table->records.empty())
        bytes.append(reinterpret_cast<const char*>(table->records.data()),
                     int(table->records.size() * sizeof(TZ_struPrePay)));
    QString error;
    if (!table->orderFile.save(bytes, &error)) {
        lastSaveError = error;
        qWarning("pre-placed orders: writing %s failed; the file before stays: %s",
                 qUtf8Printable(table->orderFilePath), qUtf8Printable(error));
        return kSaveFailed;
    }
    // The side file follows the order file, and a failure of either counts as a failed save. If
    // the order file fails, the side file is not touched.
    return saveEntrustNos() ? 0 : kSaveFailed;
}

QString CTZ_PrePayDataManager::entrustNoFilePath() const
{
    return table->orderFilePath.isEmpty() ? QString() : table->orderFilePath + ".entrust";
}

QString CTZ_PrePayDataManager::damagedText(int readOrders) const
{
    // Names the copy made by keepAside, so it is meant to be called after that.
    return QStringLiteral("上次预埋单文件已损坏,只读取到其中%1条预埋单!\r\n原文件已另存为%2")
        .arg(readOrders)
        .arg(QDir::toNativeSeparators(table->orderFile.keptAs()));
}

void CTZ_PrePayDataManager::showNotice(const QString& text, bool wait)
{
    // Allocated on the heap because open() returns while the box is still showing. The box deletes
    // itself when closed, so it must not be used after exec() or open().
    auto* box = new TZQBiz_MessageBoxDlg(qobject_cast<QWidget*>(win32::WindowTable::instance().objectOf(mainWindow)));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->SetWndSize(430, 170);
    box->SetShowLabelBkColor(QColor(240, 240, 240, 255));
    box->SetShowLabelPadding(0, 5, 0, 5);
    box->SetShowButtonText(QString(), QString());
    box->ShowMessage(text, QStringLiteral("提示"), 0, 1);
    // a save of the trigger engine's turn must not run that turn again inside a box's loop
    if (wait)
        box->exec();
    else
        box->open();
}

void CTZ_PrePayDataManager::tellDamaged(int readOrders)
{
    showNotice(damagedText(readOrders), true);
}

void CTZ_PrePayDataManager::tellUnreadable()
{
    QString text = QStringLiteral("上次预埋单文件已损坏,无法读取,未加载任何预埋单!");
    if (!table->orderFile.keptAs().isEmpty())
        text += QStringLiteral("\r\n原文件已另存为%1").arg(QDir::toNativeSeparators(table->orderFile.keptAs()));
    showNotice(text, true);
}

namespace {

// A field of the side file: its GBK bytes with tab, newline and '%' escaped, so that no
// number of a broker can split a line or a field; plain numbers read as they were written.
QByteArray sideField(const QString& text)
{
    return win32::toGbk(text).toPercentEncoding(QByteArray(), "\t\r\n");
}

QString sideFieldText(const QByteArray& field)
{
    // The reverse of sideField in reverse order: the escapes are undone on the bytes first, and
    // only then are the bytes read as GBK.
    return win32::fromGbk(QByteArray::fromPercentEncoding(field));
}

} // namespace

// One line per sent leg: order number, leg (0 or 1) and the pieces' entrust numbers, tab
// separated.
void CTZ_PrePayDataManager::loadEntrustNos()
{
    table->legEntrustNos.clear();
    QByteArray bytes;
    QString error;
    win32::StoredFile& file = table->entrustNoFile;
    if (file.read(bytes, kMaxPiecesFileBytes, &error) == win32::StoredFile::Read::Unreadable)
        qWarning("pre-placed orders: %s cannot be read (%s); legs complete on their own numbers only",
                 qUtf8Printable(file.path()), qUtf8Printable(error));
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        bool ok = false;
        const int leg = fields.size() >= 3 ? fields.at(1).toInt(&ok) : -1;
        const QString number = fields.isEmpty() ? QString() : sideFieldText(fields.at(0));
        // A line with fewer than three fields leaves ok false and is refused here. "240105_3",
        // "1", "A7", "A8" with tabs between gives leg 1 of order 240105_3 the pieces A7 and A8,
        // provided that order was loaded.
        if (!ok || (leg != 0 && leg != 1) || !IsPrePayExist(number)) {
            qWarning("pre-placed orders: %s: a line cannot be read", qUtf8Printable(file.path()));
            file.keepAside();
            continue;
        }
        QStringList& numbers = table->legEntrustNos[{number, leg}];
        for (int i = 2; i < fields.size(); ++i) {
            // Cut to 23 characters like the numbers added by AddLegEntrustNos, so that both
            // compare equal and fit the record's 24-byte field with its terminating zero.
            const QString entrustNo = sideFieldText(fields.at(i)).left(23);
            if (!entrustNo.isEmpty() && !numbers.contains(entrustNo))
                numbers << entrustNo;
        }
    }
    if (file.damaged())
        showNotice(file.keptAsideText(QStringLiteral("预埋单分笔委托编号"))
                       + QStringLiteral("\r\n能读取的委托编号已加载。"),
                   true);
}

bool CTZ_PrePayDataManager::saveEntrustNos()
{
    QByteArray bytes;
    for (const auto& entry : table->legEntrustNos) {
        // DeletePrePayData leaves the numbers of its orders in the map; they are left out here.
        // This also keeps loadEntrustNos from meeting lines without an order at the next start.
        if (entry.second.isEmpty() || !IsPrePayExist(entry.first.first))
            continue;   // the order was deleted
        bytes += sideField(entry.first.first) + '\t' + QByteArray::number(entry.first.second);
        for (const QString& number : entry.second)
            bytes += '\t' + sideField(number);
        bytes += '\n';
    }
    QString error;
    // With no numbers left the file is removed, since leaving it would bring the old numbers back
    // at the next load.
    const bool written = bytes.isEmpty() ? table->entrustNoFile.remove(&error)
                                         : table->entrustNoFile.save(bytes, &error);
    if (!written) {
        lastSaveError = error;
        qWarning("pre-placed orders: writing %s failed: %s", qUtf8Printable(table->entrustNoFile.path()),
                 qUtf8Printable(error));
    }
    return written;
}

int CTZ_PrePayDataManager::AddLegEntrustNo(int row, int leg, const QString& entrustNo)
{
    return AddLegEntrustNos(row, leg, QStringList{entrustNo});
}

int CTZ_PrePayDataManager::AddLegEntrustNos(int row, int leg, const QStringList& entrustNos)
{
    TZ_struPrePay* record = GetPrePayItem(row);
    if (!record || (leg != 0 && leg != 1))
        return -1;
    // Looked up by order number and leg, not by row, because rows shift when an order is deleted.
    QStringList& numbers = table->legEntrustNos[{numberOf(*record), leg}];
    QString last;
    for (const QString& entrustNo : entrustNos) {
        const QString number = entrustNo.left(23);
        if (number.isEmpty())
            continue;
        if (!numbers.contains(number))
            numbers << number;
        // Set for a number already known too. "A1", "", "A2", "A1" adds A1 and A2 to the list,
        // skips the empty text and leaves A1 in the record.
        last = number;
    }
    if (last.isEmpty())
        return -1;
    // PrePayLeg gives access to the fields of one leg inside the record itself, so what is written
    // through it is in the table without being copied back.
    PrePayLeg fields(*record, leg);
    std::memset(fields.entrustNo, 0, 24);
    win32::copyGbk(fields.entrustNo, 24, last);
    return changed();
}

QStringList CTZ_PrePayDataManager::GetLegEntrustNos(int row, int leg) const
{
    if (row < 0 || row >= GetPrePayCount() || (leg != 0 && leg != 1))
        return {};
    // The const of this method covers the table pointer and not the table, which is how the record
    // can be had as non-const for PrePayLeg. Nothing is written to it here.
    TZ_struPrePay& record = table->records[size_t(row)];
    const auto found = table->legEntrustNos.find({numberOf(record), leg});
    QStringList numbers = found != table->legEntrustNos.end() ? found->second : QStringList();
    // the record's own number too: the last piece, or the one number of a leg sent before the
    // pieces were kept, or one the side file lost
    PrePayLeg fields(record, leg);
    const QString last = fieldText(fields.entrustNo, 24);
    if (!last.isEmpty() && !numbers.contains(last))
        numbers << last;
    return numbers;
}

bool CTZ_PrePayDataManager::HasUnTriggered() const
{
    for (const TZ_struPrePay& record : table->records) {
        // Leg 2 is looked at only when enabled, since its state says nothing about an order with
        // one leg.
        if (record.state1 == PREPAY_UNTRIGGERED || (record.leg2Enabled && record.state2 == PREPAY_UNTRIGGERED))
            return true;
    }
    return false;
}

void CTZ_PrePayDataManager::CreatePrePayNo(QString& number)
{
    const int day = today();
    // A new day starts again at 1: numbering date 20240105 and today 20240108 give 240108_1, then
    // 240108_2. If the clock was set back, the sequence simply goes on.
    if (day > table->numberingDate) {
        table->numberingDate = day;
        table->nextSequence = 1;
    }
    const QString prefix = QDate::currentDate().toString("yyMMdd");
    while (table->nextSequence < std::numeric_limits<std::int64_t>::max()) {
        const QString candidate = QString("%1_%2").arg(prefix).arg(table->nextSequence);
        // Advanced before the test, so a number once handed out is not offered again even if its
        // order is never added. Should the sequence run out, the caller's text stays as it was.
        ++table->nextSequence;
        if (!IsPrePayExist(candidate)) {
            number = candidate;
            break;
        }
    }
}

bool CTZ_PrePayDataManager::IsPrePayExist(const QString& number) const
{
    for (const TZ_struPrePay& record : table->records) {
        if (numberOf(record) == number)
            return true;
    }
    return false;
}

bool CTZ_PrePayDataManager::GetPrePayData(const QString& number, TZ_struPrePay& out) const
{
    for (const TZ_struPrePay& record : table->records) {
        if (numberOf(record) == number) {
            // A copy, so later changes to the stored order do not reach the caller. On false, out
            // is left untouched.
            out = record;
            return true;
        }
    }
    return false;
}

void CTZ_PrePayDataManager::setLegUntriggered(TZ_struPrePay& record, int leg)
{
    PrePayLeg fields(record, leg);
    fields.state = PREPAY_UNTRIGGERED;
    win32::copyGbk(fields.stateText, 32, stateText(PREPAY_UNTRIGGERED));
}

// Adds the record when its number is new and otherwise edits the stored one. What an edit may
// replace depends on how far the stored legs have gone; when neither leg is untriggered the order
// is left alone and 0 is returned without a save.
int CTZ_PrePayDataManager::AddPrePayData(TZ_struPrePay& record)
{
    record.padding = 0;
    if (!IsPrePayExist(numberOf(record))) {
        // A new order starts with its legs untriggered whatever the caller put there. The state
        // and the creation stamp are also written into the caller's own record.
        setLegUntriggered(record, 0);
        if (record.leg2Enabled)
            setLegUntriggered(record, 1);
        stampCreation(record);
        table->records.push_back(record);
        WritePrePayLog(&record, QStringLiteral("增加"));
        return changed(false);   // the entry dialog tells of a failed save
    }
    const QString number = numberOf(record);
    bool anyChange = false;
    for (TZ_struPrePay& stored : table->records) {
        if (numberOf(stored) != number)
            continue;
        if (stored.state1 == PREPAY_UNTRIGGERED) {
            // Nothing has been sent yet, so the caller's record replaces the stored one whole,
            // states and creation stamp included.
            stored = record;
            WritePrePayLog(&record, QStringLiteral("修改"));
            anyChange = true;
        } else if (stored.state2 == PREPAY_UNTRIGGERED) {
            // leg 1 is under way: only leg 2 can still change
            TZ_struPrePay merged = stored;
            // Starts from the stored record and takes over the fields of leg 2 alone, so the
            // state, entrust number and request key of the running leg 1 survive the edit.
            if (record.leg2Enabled) {
                std::memcpy(merged.triggerText2, record.triggerText2, sizeof merged.triggerText2);
                merged.condition2 = record.condition2;
                merged.triggerPrice2 = record.triggerPrice2;
                std::memcpy(merged.priceText2, record.priceText2, sizeof merged.priceText2);
                merged.direction2 = record.direction2;
                std::memcpy(merged.directionText2, record.directionText2, sizeof merged.directionText2);
                if (stored.priceType2 != 1)
                    merged.priceLevel2 = record.priceLevel2;
                merged.priceType2 = record.priceType2;
                merged.orderPrice2 = record.orderPrice2;
                std::memcpy(merged.quantityText2, record.quantityText2, sizeof merged.quantityText2);
                setField(merged.stateText2, stateText(PREPAY_UNTRIGGERED));
            } else {
                clearLeg2(merged);
            }
            merged.leg2Enabled = record.leg2Enabled;
            stored = merged;
            WritePrePayLog(&merged, QStringLiteral("修改"));
            anyChange = true;
        }
    }
    return anyChange ? changed(false) : 0;
}

int CTZ_PrePayDataManager::GetPrePayCount() const
{
    return int(table->records.size());
}

TZ_struPrePay* CTZ_PrePayDataManager::GetPrePayItem(int row)
{
    if (row < 0 || row >= GetPrePayCount())
        return nullptr;
    // Points into the vector: adding, copying, deleting or loading orders may move the records, so
    // the pointer must be fetched again after such a call. Changes made through it are not saved
    // until the next save.
    return &table->records[size_t(row)];
}

void CTZ_PrePayDataManager::CopyPrePayData(const int* rows, int count)
{
    // Taken before the loop, so that the copies appended below are not themselves valid rows. A
    // row given twice is copied twice.
    const int size = GetPrePayCount();
    bool anyChange = false;
    for (int i = 0; rows && i < count; ++i) {
        if (rows[i] < 0 || rows[i] >= size)
            continue;
        // Copied by value, because push_back may move the records and leave a reference dangling.
        TZ_struPrePay copy = table->records[size_t(rows[i])];
        for (int leg = 0; leg < (copy.leg2Enabled ? 2 : 1); ++leg) {
            setLegUntriggered(copy, leg);
            PrePayLeg fields(copy, leg);
            // The copy has sent nothing. If it kept the entrust number, GetLegEntrustNos would
            // list the original's order as a piece of the copy.
            std::memset(fields.entrustNo, 0, 24);
            fields.requestKey = 0;
        }
        stampCreation(copy);
        QString number;
        CreatePrePayNo(number);
        setField(copy.number, number);
        table->records.push_back(copy);
        WritePrePayLog(&copy, QStringLiteral("增加"));
        anyChange = true;
    }
    if (anyChange)
        changed();
}

void CTZ_PrePayDataManager::DeletePrePayData(const int* rows, int count)
{
    // the chosen rows in any order, each once: removed from the last, so that no removal
    // moves a row still to come
    std::set<int, std::greater<int>> chosen;
    for (int i = 0; rows && i < count; ++i) {
        if (rows[i] >= 0 && rows[i] < GetPrePayCount())
            chosen.insert(rows[i]);
    }
    for (const int row : chosen) {
        // Logged before the erase, while the record still exists. For rows 1 and 3, row 3 goes
        // first and row 1 still means the same order afterwards.
        WritePrePayLog(&table->records[size_t(row)], QStringLiteral("删除"));
        table->records.erase(table->records.begin() + row);
    }
    if (!chosen.empty())
        changed();
}

void CTZ_PrePayDataManager::ClearPrePayData()
{
    // The numbering date and sequence stay, so orders added later the same day do not take the
    // numbers of the cleared ones, which the table could no longer recognise.
    table->records.clear();
    table->legEntrustNos.clear();
    changed();
}

int CTZ_PrePayDataManager::SetPrePayState(int row, int leg, int state)
{
    TZ_struPrePay* record = GetPrePayItem(row);
    if (!record)
        return 0;
    // Any leg other than 0 means leg 2. A row out of range returns 0 above, the same as a saved
    // change.
    PrePayLeg fields(*record, leg == 0 ? 0 : 1);
    fields.state = state;
    win32::copyGbk(fields.stateText, 32, stateText(state));
    WritePrePayLog(record, QString());
    return changed();
}

QString CTZ_PrePayDataManager::stateText(int state)
{
    switch (state) {
    case PREPAY_UNTRIGGERED: return QStringLiteral("未触发");
    case PREPAY_TRIGGERED: return QStringLiteral("已触发");
    case PREPAY_ENTRUSTED: return QStringLiteral("已委托");
    case PREPAY_FAILED: return QStringLiteral("委托失败");
    case PREPAY_DONE: return QStringLiteral("已完成");
    default: return QString();
    }
}

QString CTZ_PrePayDataManager::logWord(int state)
{
    // The log has its own word for a filled leg; the other states read as in the table.
    return state == PREPAY_DONE ? QStringLiteral("已成交") : stateText(state);
}

QString CTZ_PrePayDataManager::logEntry(const TZ_struPrePay& r, const QString& action, const QString& time)
{
    QString entry = time + "  " + action + "  "
                    + QString("预埋单号:%1  证券代码:%2  证券名称:%3  触发价格1:%4  委托方式1:%5  委托价格1:%6  委托数量1:%7  状态1:%8")
                          .arg(fieldText(r.number), fieldText(r.code), fieldText(r.name), fieldText(r.triggerText1),
                               fieldText(r.directionText1), fieldText(r.priceText1), fieldText(r.quantityText1),
                               logWord(r.state1));
    if (r.leg2Enabled)
        entry += QString("  触发价格2:%1  委托方式2:%2  委托价格2:%3  委托数量2:%4  状态2:%5")
                     .arg(fieldText(r.triggerText2), fieldText(r.directionText2), fieldText(r.priceText2),
                          fieldText(r.quantityText2), logWord(r.state2));
    return entry;
}

int CTZ_PrePayDataManager::WritePrePayLog(const TZ_struPrePay* record, const QString& action)
{
    // A store still without an account has no log path and logs nothing. A log that cannot be
    // opened returns 0, so logging does not hold up the order change it belongs to.
    if (!record || table->logFilePath.isEmpty() || table->directoryPath.isEmpty())
        return -1;
    if (!QDir().mkpath(table->directoryPath))
        return -1;
    std::lock_guard<std::mutex> lock(table->logLock);
    QFile file(table->logFilePath);
    if (!file.open(QIODevice::Append) && !file.open(QIODevice::Append))
        return 0;
    QByteArray bytes;
    // The blank line goes before an entry and not after it, so the first entry starts at the top
    // of the file.
    if (file.size() > 0)
        bytes = "\r\n\r\n";
    bytes += win32::toGbk(logEntry(*record, action, QTime::currentTime().toString("HH:mm:ss")));
    file.write(bytes);
    return 0;
}
