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
#include <cstring>
#include <set>

CBasketKeeper& CBasketKeeper::Instance()
{
    static CBasketKeeper keeper;
    return keeper;
}

void CBasketKeeper::SetFolders(const QString& dataFolder, const QString& defaultsFile)
{
    CBasketKeeper& keeper = Instance();
    std::lock_guard<std::mutex> guard(keeper.m_lock);
    keeper.m_dataFolder = dataFolder;
    keeper.m_defaultsFile = defaultsFile;
}

QString CBasketKeeper::FilePath() const
{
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
    std::lock_guard<std::mutex> guard(m_lock);
    m_baskets = std::move(baskets);
    m_source = source;
    m_file = file;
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
    return m_baskets;
}

bool CBasketKeeper::Find(int id, Basket& out) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const Basket& basket : m_baskets) {
        if (basket.id == id) {
            out = basket;
            return true;
        }
    }
    return false;
}

bool CBasketKeeper::Save(const std::vector<Basket>& baskets, QString& error)
{
    const QString path = FilePath();
    win32::StoredFile file;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        file = m_file;
    }
    if (file.path() != path)
        file.setPath(path);
    QString reason;
    if (!file.readyToReplace(&reason)) {
        error = QStringLiteral("无法另存损坏的篮子文件 %1，未保存").arg(QDir::toNativeSeparators(path));
        LISTKEEPER_LOG(LKLOG_ERROR, "cannot keep the broken basket file %s aside (%s); nothing saved",
                       path.toUtf8().constData(), reason.toUtf8().constData());
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!CBasketFile::Write(path, baskets, reason)) {
        LISTKEEPER_LOG(LKLOG_ERROR, "saving the baskets failed: %s", reason.toUtf8().constData());
        error = QStringLiteral("保存篮子失败：%1").arg(reason);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_baskets = baskets;
        m_source = Source::File;
        file.replaced();
        m_file = file;
    }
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
        std::memcpy(&record, bytes + static_cast<std::size_t>(i) * OPEN_WINDOW_RECORD_SIZE, sizeof(record));
        // an instance may be listed under several registrations; each window hears it once
        if (record.hwnd == 0 || !told.insert(record.hwnd).second)
            continue;
        PostMessage(record.hwnd, WM_COMB_BASKETS_CHANGED, 0, 0);
    }
    TZ_RegistWnd_ReleasePointer(records, true);
    return static_cast<int>(told.size());
}
