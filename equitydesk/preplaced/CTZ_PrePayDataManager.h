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
// change, through a temporary file), the daily ".log" file of every change and the order
// numbering. The main windows of one account share one table, so that a second window never
// arms the same stored orders a second time. GUI thread, except the log lock.
class CTZ_PrePayDataManager : public CTZTradeNormal
{
public:
    CTZ_PrePayDataManager();
    ~CTZ_PrePayDataManager() override;
    CTZ_PrePayDataManager(const CTZ_PrePayDataManager&) = delete;
    CTZ_PrePayDataManager& operator=(const CTZ_PrePayDataManager&) = delete;

    void SetMainWnd(HWND window) { mainWindow = window; }
    bool IsInitPath() const { return pathsReady; }
    // Builds the paths once the current trade account is known: true when this call built them.
    bool InitFilePath();
    // Offers the orders of the last run (the first store of an account only): -1 without paths.
    int LoadPrePayData();
    bool HasUnTriggered() const;

    void CreatePrePayNo(QString& number);
    bool IsPrePayExist(const QString& number) const;
    bool GetPrePayData(const QString& number, TZ_struPrePay& out) const;
    void AddPrePayData(TZ_struPrePay& record);
    int GetPrePayCount() const;
    TZ_struPrePay* GetPrePayItem(int row);
    void CopyPrePayData(const int* rows, int count);
    void DeletePrePayData(const int* rows, int count);
    void ClearPrePayData();
    int SetPrePayState(int row, int leg, int state);
    // Keeps the entrust number of one more piece of a sent leg (also as the record's last one).
    int AddLegEntrustNo(int row, int leg, const QString& entrustNo);
    // The entrust numbers of every piece of a sent leg; empty before its answer.
    QStringList GetLegEntrustNos(int row, int leg) const;
    int WritePrePayLog(const TZ_struPrePay* record, const QString& action);
    int SavePrePayData();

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
    void changed();
    void keepBrokenCopy();
    // The load question's stand-in when the file of the last run cannot be read.
    void tellUnreadable();
    void loadEntrustNos();
    void saveEntrustNos();
    void setLegUntriggered(TZ_struPrePay& record, int leg);

    std::shared_ptr<Table> table;
    bool pathsReady = false;
    HWND mainWindow = 0;
};
