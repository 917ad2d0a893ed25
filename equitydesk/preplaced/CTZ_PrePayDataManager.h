#pragma once

#include "equitydesk/preplaced/TZ_struPrePay.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include "platform/win32/Win32Types.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

// The pre-placed two-leg orders of the logged-in trade account: the table of records, the
// per-account ".pre" file that carries them from one run to the next (rewritten on every
// change, through a temporary file; a file that cannot be read whole is kept aside first),
// the daily ".log" file of every change and the order numbering. The main windows of one account share one table, so that a second window never
// arms the same stored orders a second time. GUI thread, except the log lock.
class CTZ_PrePayDataManager : public CTZTradeNormal
{
public:
    // What the saving operations give when the files could not be written: the change holds
    // for this run only.
    static constexpr int kSaveFailed = -2;

    CTZ_PrePayDataManager();
    ~CTZ_PrePayDataManager() override;
    CTZ_PrePayDataManager(const CTZ_PrePayDataManager&) = delete;
    CTZ_PrePayDataManager& operator=(const CTZ_PrePayDataManager&) = delete;

    void SetMainWnd(HWND window) { mainWindow = window; }
    bool IsInitPath() const { return pathsReady; }
    // Builds the paths once the current trade account is known: true when this call built them.
    bool InitFilePath();
    // Offers the orders of the last run (the first store of an account only), asking only when
    // some of them are not completed yet: -1 without paths.
    int LoadPrePayData();
    bool HasUnTriggered() const;

    void CreatePrePayNo(QString& number);
    bool IsPrePayExist(const QString& number) const;
    bool GetPrePayData(const QString& number, TZ_struPrePay& out) const;
    // 0, or kSaveFailed when the order could not be written (the caller tells the user).
    int AddPrePayData(TZ_struPrePay& record);
    int GetPrePayCount() const;
    TZ_struPrePay* GetPrePayItem(int row);
    void CopyPrePayData(const int* rows, int count);
    // Removes each of the given rows once, in whatever order they come.
    void DeletePrePayData(const int* rows, int count);
    void ClearPrePayData();
    // 0, or kSaveFailed (the user told once) when the change could not be written.
    int SetPrePayState(int row, int leg, int state);
    // Keeps the entrust numbers of the pieces of one answer of a sent leg (the last of them
    // also as the record's own) and writes the files once; results as SetPrePayState.
    int AddLegEntrustNos(int row, int leg, const QStringList& entrustNos);
    int AddLegEntrustNo(int row, int leg, const QString& entrustNo);
    // The entrust numbers of every piece of a sent leg, the record's own among them; empty
    // before its answer.
    QStringList GetLegEntrustNos(int row, int leg) const;
    int WritePrePayLog(const TZ_struPrePay* record, const QString& action);
    // 0; -1 without paths or before the file of the last run was offered; kSaveFailed when
    // the files could not be written (the ones before stay as they were).
    int SavePrePayData();
    // What the user is told of a failed save, with its reason.
    QString saveFailedText() const;

    QString directoryPath() const;
    QString orderFilePath() const;
    QString logFilePath() const;
    // The side file of the pieces' entrust numbers, beside the order file.
    QString entrustNoFilePath() const;

    // The folder under which "Data" lies: the running program's folder unless a test set
    // another one (an empty text goes back to the program's folder).
    static void setProgramFolder(const QString& folder);
    // The account text as a single safe path element: digits, letters, '_' and '-' only.
    static QString safePathElement(const QString& text);
    static QString stateText(int state);
    static QString logWord(int state);
    // The text of one log entry without its separator; time "hh:mm:ss".
    static QString logEntry(const TZ_struPrePay& record, const QString& action, const QString& time);

private:
    struct Table;
    static std::shared_ptr<Table> tableFor(const QString& orderPath);
    // Saves after a change: 0 or kSaveFailed; told to the user (once until a save succeeds)
    // unless the caller tells.
    int changed(bool tell = true);
    // The load question's stand-in when the file of the last run cannot be read.
    void tellUnreadable();
    // Said when a damaged file's readable orders come back without a question.
    void tellDamaged(int readOrders);
    QString damagedText(int readOrders) const;
    // A box on the main window; wait runs it to its answer, else it stays open on its own.
    void showNotice(const QString& text, bool wait);
    void loadEntrustNos();
    bool saveEntrustNos();
    void setLegUntriggered(TZ_struPrePay& record, int leg);

    std::shared_ptr<Table> table;
    bool pathsReady = false;
    HWND mainWindow = 0;
    QString lastSaveError;   // why the last save failed
};
