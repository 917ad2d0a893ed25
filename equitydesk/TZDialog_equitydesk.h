#pragma once

#include "platform/log/Log.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include <QString>
#include <QTimer>
#include <QWidget>
#include <vector>

class CTZWnd_QueryPrePay;
class CTZ_PrePayDataManager;
class QLabel;
struct TZ_struHotKey;
namespace Ui {
class TZDialog_equitydesk;
}

// The stock module's window: the chart over the trade area, which holds the entry tabs (quick
// order, pre-placed, sweep) beside the query tabs and the line of the latest log entry. It
// forces a login of a normal account when none is logged in, loads the hot keys, toggles
// the trade area with F12 and passes holdings and hot keys on to the current entry tab.
class TZDialog_equitydesk : public QWidget, public CTZTradeNormal
{
    Q_OBJECT

public:
    explicit TZDialog_equitydesk(QWidget* parent = nullptr);
    ~TZDialog_equitydesk() override;

    bool loginOk = false;

    void loadHotKeys();
    void toggleTradeArea();
    void showRealTradeInfo(std::vector<TZ_struLog> vecFliterLogData);
    bool isTradeAreaHidden() const { return tradeAreaHidden; }
    Ui::TZDialog_equitydesk* form() const { return ui; }
    QLabel* indicator() const { return monitorIndicator; }
    CTZ_PrePayDataManager* prePayManager() const { return prePayStore; }
    CTZWnd_QueryPrePay* prePayOrdersView() const { return prePayView; }
    // The 500 ms start tick and the 1000 ms indicator tick of the pre-placed monitoring.
    void onMonitorStartTick();
    void onMonitorIndicatorTick();

    // The hot keys of ids 1101, 1102, 1109 and 1110 among the records replace the module's
    // (a later record of an id wins); other ids are ignored.
    static void applyHotKeys(const TZ_struHotKey* records, int count);
    // "/System/ReEntrust" of "<folder>/config/OEMSET.ini"; 0 when the file or the key is missing.
    static int readReEntrustMode(const QString& programFolder);
    // The text of the real-time log line for one log record.
    static QString realTradeInfoText(const TZ_struLog& record);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    bool isLoggedIn() const;
    // setupUi has run (the login before it may have been refused or be running still).
    bool formBuilt() const;
    void keepPanesWhole();
    void initPrePayMonitor();
    void fillFromHolding(const char* record);
    // The newest log line in the one-line display, cut to the width it has (whole in its tip).
    void showRealTradeLine();

    Ui::TZDialog_equitydesk* ui = nullptr;
    QString realTradeLine;   // the newest log line, whole
    bool tradeAreaHidden = false;
    QTimer monitorStartTimer;
    QTimer monitorIndicatorTimer;
    QLabel* monitorIndicator = nullptr;
    int indicatorPhase = 1;
    CTZ_PrePayDataManager* prePayStore = nullptr;   // owned
    CTZWnd_QueryPrePay* prePayView = nullptr;
    bool forwardingKey = false;
};
