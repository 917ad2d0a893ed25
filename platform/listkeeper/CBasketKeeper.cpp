/*
 * Holds the process's baskets in two lists behind one mutex: the stored ones, from the basket file
 * or the defaults, and those imported for this run only. Init fills the stored list from the
 * folders set before it, KeepForThisRun adds to the other, and Save replaces both and then tells
 * the open windows. The basket file is read and written outside the lock, so readers are not held
 * up by the disk, and they receive copies rather than references.
 */
#include "platform/listkeeper/CBasketKeeper.h"

#include "include/WindowMessageIds.h"
#include "platform/listkeeper/CBasketFile.h"
#include "platform/listkeeper/ListKeeperLog.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Gives one above the highest id in either list and leaves gaps unused: ids 1, 2 and 5 give 6, two
// empty lists give 1. Both lists count because Find looks a basket up by id alone.
std::int32_t nextFreeId(const std::vector<Basket>& stored, const std::vector<Basket>& kept)
{
    std::int32_t next = 1;
    for (const std::vector<Basket>* baskets : {&stored, &kept}) {
        for (const Basket& basket : *baskets)
            next = std::max(next, basket.id + 1);
    }
    return next;
}

bool holdsName(const std::vector<Basket>& baskets, const QString& name)
{
    return std::any_of(baskets.begin(), baskets.end(), [&](const Basket& basket) { return basket.name == name; });
}

// A kept basket whose id a re-read file now gives a stored one takes a free id.
void renumberKept(const std::vector<Basket>& stored, std::vector<Basket>& kept)
{
    // With stored ids 1 to 3 and kept ids 3 and 4, the kept 3 becomes 5 and the 4 stays. The free
    // id is worked out anew each time, so two renumbered baskets cannot get the same one.
    for (Basket& basket : kept) {
        const bool taken = std::any_of(stored.begin(), stored.end(), [&](const Basket& s) { return s.id == basket.id; });
        if (taken)
            basket.id = nextFreeId(stored, kept);
    }
}

} // namespace

CBasketKeeper& CBasketKeeper::Instance()
{
    // Built on the first call; the language guarantees a single construction even when several
    // threads arrive together.
    static CBasketKeeper keeper;
    return keeper;
}

void CBasketKeeper::SetFolders(const QString& dataFolder, const QString& defaultsFile)
{
    CBasketKeeper& keeper = Instance();
    std::lock_guard<std::mutex> guard(keeper.m_lock);
    keeper.m_dataFolder = dataFolder;
    keeper.m_defaultsFile = defaultsFile;
    // the baskets kept for a run belong to the folders they were imported beside
    keeper.m_runBaskets.clear();
}

QString CBasketKeeper::FilePath() const
{
    // The lock covers only the copy of the folder, so the call for the data path below runs
    // without it. Since m_lock is not recursive, FilePath must not be called while holding it.
    QString folder;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        folder = m_dataFolder;
    }
    if (folder.isEmpty()) {
        char* path = nullptr;
        TZ_OnGetDataFilePath(path);
        folder = win32::fromGbk(path);
        TZ_RegistWnd_ReleasePointer(path, true);
    }
    return folder + QLatin1Char('/') + QLatin1String(FILE_NAME);
}

QString CBasketKeeper::DefaultsPath() const
{
    {
        // This block has to close before the FilePath call below, which takes the same mutex and
        // would deadlock.
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_defaultsFile.isEmpty())
            return m_defaultsFile;
    }
    // shipped in the program folder's data folder, beside the file it stands in for
    return QFileInfo(FilePath()).absolutePath() + QLatin1Char('/') + QLatin1String(DEFAULTS_FILE_NAME);
}

int CBasketKeeper::Init()
{
    const QString path = FilePath();
    std::vector<Basket> baskets;
    Source source = Source::None;
    win32::StoredFile file(path);
    QString error;
    // A missing file is not a broken one: it goes straight to the defaults, with no copy kept and
    // no error logged for it.
    if (QFileInfo::exists(path)) {
        if (CBasketFile::Read(path, baskets, error)) {
            source = Source::File;
        } else {
            // copied aside at once: the file stays what it was until a save replaces it
            file.keepAside();
            LISTKEEPER_LOG(LKLOG_ERROR, "basket file %s is broken (%s); kept as %s, the default baskets are used",
                           path.toUtf8().constData(), error.toUtf8().constData(), file.keptAs().toUtf8().constData());
        }
    }
    if (source == Source::None) {
        const QString defaults = DefaultsPath();
        if (CBasketFile::Read(defaults, baskets, error)) {
            source = Source::Defaults;
        } else {
            LISTKEEPER_LOG(LKLOG_ERROR, "default baskets %s cannot be read (%s); no baskets",
                           defaults.toUtf8().constData(), error.toUtf8().constData());
            baskets.clear();
        }
    }
    LISTKEEPER_LOG(LKLOG_INFO, "%d baskets from %s", int(baskets.size()),
                   source == Source::File ? "the basket file" : (source == Source::Defaults ? "the defaults" : "nowhere"));
    // List, source and file state change under one lock, so a reader never sees new baskets with
    // the old source.
    std::lock_guard<std::mutex> guard(m_lock);
    m_baskets = std::move(baskets);
    // The stored ids are those in the file and stay; the run's baskets give way. This needs the
    // new m_baskets already in place.
    renumberKept(m_baskets, m_runBaskets);
    m_source = source;
    m_file = file;
    // Defaults standing in for a broken file still give 0, and so does a valid file without
    // baskets; -1 means that neither source could be read.
    return source == Source::None ? -1 : 0;
}

CBasketKeeper::Source CBasketKeeper::LoadedFrom() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_source;
}

bool CBasketKeeper::FileBroken() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_file.damaged();
}

QString CBasketKeeper::BrokenFileCopy() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_file.keptAs();
}

std::vector<Basket> CBasketKeeper::Baskets() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<Basket> all = m_baskets;
    all.insert(all.end(), m_runBaskets.begin(), m_runBaskets.end());
    return all;
}

bool CBasketKeeper::Find(int id, Basket& out) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Ids are unique across both lists, so the search order does not affect the result; out stays
    // untouched when nothing matches.
    for (const std::vector<Basket>* baskets : {&m_baskets, &m_runBaskets}) {
        for (const Basket& basket : *baskets) {
            if (basket.id == id) {
                out = basket;
                return true;
            }
        }
    }
    return false;
}

// Works on its own copy and returns it, because the name and id may differ from what was passed
// in; callers should go on with the returned basket.
Basket CBasketKeeper::KeepForThisRun(Basket basket)
{
    basket.forThisRun = true;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const QString name = basket.name;
        // With "A" stored the import becomes "A(2)", and with "A(2)" stored as well, "A(3)". Each
        // try starts from the original name, so suffixes do not pile up.
        for (int n = 2; holdsName(m_baskets, basket.name); ++n)
            basket.name = QStringLiteral("%1(%2)").arg(name).arg(n);
        // Importing the same name again replaces the earlier import and keeps its id, so whoever
        // holds that id finds the new contents.
        auto earlier = std::find_if(m_runBaskets.begin(), m_runBaskets.end(),
                                    [&](const Basket& kept) { return kept.name == basket.name; });
        if (earlier != m_runBaskets.end()) {
            basket.id = earlier->id;
            *earlier = basket;
        } else {
            basket.id = nextFreeId(m_baskets, m_runBaskets);
            m_runBaskets.push_back(basket);
        }
    }
    LISTKEEPER_LOG(LKLOG_INFO, "basket %s (%d items) kept for this run", basket.name.toUtf8().constData(),
                   int(basket.items.size()));
    return basket;
}

// Takes the complete new list, not a change to it: a stored or imported basket left out of the
// argument is gone after a successful save.
bool CBasketKeeper::Save(const std::vector<Basket>& baskets, QString& error)
{
    const QString path = FilePath();
    win32::StoredFile file;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        file = m_file;
    }
    // The folder may have changed since Init, in which case the remembered file state points at
    // another path.
    if (file.path() != path)
        file.setPath(path);
    QString reason;
    // Stops before anything is written, since replacing a broken file without a copy would lose
    // its contents for good.
    if (!file.readyToReplace(&reason)) {
        error = QStringLiteral("无法另存损坏的篮子文件 %1，未保存").arg(QDir::toNativeSeparators(path));
        LISTKEEPER_LOG(LKLOG_ERROR, "cannot keep the broken basket file %s aside (%s); nothing saved",
                       path.toUtf8().constData(), reason.toUtf8().constData());
        return false;
    }
    // the baskets of this run's imports are listed with the others but never written
    std::vector<Basket> stored;
    std::vector<Basket> kept;
    for (const Basket& basket : baskets)
        (basket.forThisRun ? kept : stored).push_back(basket);
    // The result is not checked, as a folder that is still missing makes the Write below fail with
    // a reason.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!CBasketFile::Write(path, stored, reason)) {
        LISTKEEPER_LOG(LKLOG_ERROR, "saving the baskets failed: %s", reason.toUtf8().constData());
        error = QStringLiteral("保存篮子失败：%1").arg(reason);
        return false;
    }
    {
        // Memory changes only after the write has succeeded, so a failed save leaves the lists as
        // they were.
        std::lock_guard<std::mutex> guard(m_lock);
        m_baskets = std::move(stored);
        m_runBaskets = std::move(kept);
        m_source = Source::File;
        file.replaced();
        m_file = file;
    }
    // Comes after the lock is released and the new lists are in place, so a window that reacts by
    // asking for the baskets gets the saved ones and does not block.
    const int told = NotifyOpenWindows();
    LISTKEEPER_LOG(LKLOG_INFO, "%d baskets saved to %s; %d windows told", int(baskets.size()),
                   path.toUtf8().constData(), told);
    return true;
}

int CBasketKeeper::NotifyOpenWindows()
{
    void* records = nullptr;
    int count = 0;
    TZ_GetWnd(-1, 0, 0, records, count);
    std::set<HWND> told;
    const char* bytes = static_cast<const char*>(records);
    for (int i = 0; bytes && i < count; ++i) {
        OpenWindowRecord record;
        // Records are stepped by OPEN_WINDOW_RECORD_SIZE and copied out, as the buffer is untyped
        // and may not be aligned for the struct.
        std::memcpy(&record, bytes + static_cast<std::size_t>(i) * OPEN_WINDOW_RECORD_SIZE, sizeof(record));
        // an instance may be listed under several registrations; each window hears it once
        if (record.hwnd == 0 || !told.insert(record.hwnd).second)
            continue;
        // Posted rather than sent, so a busy window cannot hold up the save.
        PostMessage(record.hwnd, WM_COMB_BASKETS_CHANGED, 0, 0);
    }
    TZ_RegistWnd_ReleasePointer(records, true);
    // Counts distinct windows, not records: three records naming two windows give 2. Whether a
    // post succeeded does not enter into it.
    return static_cast<int>(told.size());
}
