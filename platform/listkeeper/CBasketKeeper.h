#pragma once

#include "platform/listkeeper/BasketData.h"
#include "platform/win32/StoredFile.h"
#include <QString>
#include <mutex>
#include <vector>

// The stored baskets of the basket manager: read from the basket file of the data folder (or
// the shipped defaults), handed out by the TZMGR_ calls, replaced by the manager window's save.
// Calls may come from any thread; the lock is never held while a file is written or a window
// is told.
class CBasketKeeper
{
public:
    enum class Source { None, File, Defaults };

    static constexpr const char* FILE_NAME = "TZBasketList.txt";
    static constexpr const char* DEFAULTS_FILE_NAME = "TZBasketDefault.txt";

    static CBasketKeeper& Instance();

    // Reads the basket file again; without one, or with a broken one (logged, copied aside and
    // left on disk as it is), the defaults. 0, or -1 when not even the defaults could be read
    // (no baskets then).
    int Init();
    Source LoadedFrom() const;
    // The basket file was there but could not be read, and no save has replaced it since.
    bool FileBroken() const;
    // The copy of the broken file; empty when none could be made (the next save tries first).
    QString BrokenFileCopy() const;

    // The stored baskets, then those kept for this run.
    std::vector<Basket> Baskets() const;
    bool Find(int id, Basket& out) const;

    // Keeps an imported basket for the rest of the run beside the stored ones; it is never
    // written to the basket file. A basket of the same name imported before is replaced; a
    // name a stored basket holds gets a number. Returns the basket as kept.
    Basket KeepForThisRun(Basket basket);

    // Writes the baskets (a new file renamed over the old one; those kept for this run stay out
    // of it and stay kept), takes them as the stored ones and posts WM_COMB_BASKETS_CHANGED once to every open module window. False with a reason
    // for the user; nothing changes then.
    bool Save(const std::vector<Basket>& baskets, QString& error);

    QString FilePath() const;
    QString DefaultsPath() const;
    // Tests: a data folder in place of the window registry's, and a defaults file in place of
    // the shipped one; empty texts go back to the program folder's.
    static void SetFolders(const QString& dataFolder, const QString& defaultsFile);

private:
    CBasketKeeper() = default;
    static int NotifyOpenWindows();

    mutable std::mutex m_lock;
    std::vector<Basket> m_baskets;
    std::vector<Basket> m_runBaskets;  // imported in this run, kept across Init and Save
    Source m_source = Source::None;
    win32::StoredFile m_file;    // the basket file, kept aside when broken
    QString m_dataFolder;        // test override
    QString m_defaultsFile;      // test override
};
