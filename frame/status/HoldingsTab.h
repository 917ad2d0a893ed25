#pragma once

#include "platform/tradehub/TradeHubRecords.h"
#include "platform/tradelink/TradeLinkRecords.h"
#include "platform/win32/Win32Types.h"
#include <QWidget>

// What distinguishes the four holdings tabs: their account type, fund function and the four
// title/figure pairs they write into the account bar.
struct HoldingsLayout
{
    struct Pair
    {
        const char* title;   // UTF-8; empty clears the title
        int offset;          // byte offset of the double in the fund record; -1 clears the figure
    };

    int ownType;
    int functionId;
    int recordSize;
    Pair pairs[4];
};

// One hidden holdings tab: finds the first logged-in account of its type, lists it in the
// account bar and every 1.5 s writes that account's renminbi funds into the bar while an
// account of its type is selected there. The four account types differ only in their layout.
class HoldingsTab : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kQueryMs = 1500;
    static constexpr char kRenminbi = '0';

    explicit HoldingsTab(const HoldingsLayout& layout);
    ~HoldingsTab() override;

    void StartQuery();
    void SetSelectedType(int type) { m_selectedType = type; }
    bool FindAccount();
    bool QueryFund();

    int ownType() const { return m_layout.ownType; }
    int selectedType() const { return m_selectedType; }
    int serverId() const { return m_serverId; }
    int timerId() const { return m_timerId; }
    // Sets the bar's four figures back to "-", as the form shows them before any answer.
    static void ClearFigures();

public slots:
    bool OnMsgTZTradeCenter(MSG* msg);

protected:
    void timerEvent(QTimerEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    // true when a renminbi record was written
    bool WriteFigures(const char* records, int count);

    const HoldingsLayout& m_layout;
    int m_timerId = -1;
    bool m_started = false;   // the start-up search is done: later finds are other logins
    CTZDCTradeServerAccountInfo* m_accounts = nullptr;
    int m_accountCount = 0;
    int m_serverId = -1;
    CTZTradeAccount m_account{};
    char* m_answer = nullptr;
    int m_answerCount = 0;
    int m_selectedType = 0;
};
