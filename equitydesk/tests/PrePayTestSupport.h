#pragma once

#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "equitydesk/preplaced/TZ_struPrePay.h"
#include "platform/tradehub/CTZTradeBase.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Win32Types.h"
#include <QApplication>
#include <QByteArray>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <functional>
#include <vector>

// A logged-in trade account as the trading core's account table holds it, for objects that
// need one without a trade server.
struct TestAccount
{
    CTZTradeAccount account;
    CTZTradeAccountEntry entry;

    explicit TestAccount(const char* text = "880001", int number = 880001)
    {
        std::memset(&account, 0, sizeof account);
        setText(text);
        account.accountNo = number;
        entry.account = &account;
        entry.accountCount = 1;
    }
    void setText(const char* text)
    {
        std::memset(account.account, 0, sizeof account.account);
        std::strncpy(account.account, text, sizeof account.account - 1);
    }
    void installOn(CTZTradeBase& object)
    {
        object.m_pAccountInfo = &entry;
        object.m_nAccountInfoCount = 1;
        object.m_nCurAccountIndex = 0;
    }
};

// A window that keeps the messages of the module that reach it, with a copy of the record
// that wParam or lParam points to when the message carries one.
class MessageSink : public QWidget
{
public:
    struct Received
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        QByteArray record;   // the 560 bytes behind a record pointer, read while handled
    };
    std::vector<Received> received;

    int count(UINT message) const
    {
        int n = 0;
        for (const Received& r : received)
            n += r.message == message ? 1 : 0;
        return n;
    }

protected:
    bool nativeEvent(const QByteArray& type, void* message, long*) override
    {
        const MSG* msg = static_cast<const MSG*>(message);
        if (type != "windows_generic_MSG" || !msg || msg->message < 5000 || msg->message > 5100)
            return false;
        Received r{msg->message, msg->wParam, msg->lParam, {}};
        const char* bytes = nullptr;
        if (msg->message == 5010 && msg->wParam == 0 && msg->lParam != 0)
            bytes = reinterpret_cast<const char*>(msg->lParam);
        if (msg->message == 5011 && msg->wParam != 0)
            bytes = reinterpret_cast<const char*>(msg->wParam);
        if (bytes)
            r.record = QByteArray(bytes, int(sizeof(TZ_struPrePay)));
        if (msg->message == 5011 && msg->wParam != 0)
            delete reinterpret_cast<TZ_struPrePay*>(msg->wParam);   // the edit carries a copy for the receiver
        received.push_back(r);
        return true;
    }
};

// Answers the message boxes that open from now on, one answer per box, and keeps their texts.
class BoxAnswers
{
public:
    // onOpen runs while each box is open, before it is answered (a timer firing in the box).
    std::function<void()> onOpen;

    explicit BoxAnswers(std::vector<bool> answers) : m_answers(std::move(answers))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
        m_timer.start(1);
    }
    QStringList texts;
    QList<int> widths;
    int opened() const { return int(texts.size()); }

private:
    void turn()
    {
        auto* box = qobject_cast<TZQBiz_MessageBoxDlg*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        texts << box->messageText();
        widths << box->width();
        if (onOpen)
            onOpen();
        const bool yes = m_next < m_answers.size() ? m_answers[m_next] : false;
        ++m_next;
        if (yes)
            box->accept();
        else
            box->reject();
    }
    std::vector<bool> m_answers;
    size_t m_next = 0;
    QTimer m_timer;
};

// A limit order "<code>" buying 100 shares at 10.00 when the last price reaches the trigger;
// leg 2 selling 100 at 11.00 on ">=11" when withLeg2.
inline TZ_struPrePay prePayRecord(const char* number, const char* code, int market, double trigger,
                                  int condition = 0, bool withLeg2 = false)
{
    TZ_struPrePay r;
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.number, number, sizeof r.number - 1);
    std::strncpy(r.code, code, sizeof r.code - 1);
    win32::copyGbk(r.name, sizeof r.name, QStringLiteral("平安银行"));
    r.market = market;
    static const char* const conditions[] = {">=", ">", "=", "<", "<="};
    const QString triggerText = QString("%1%2").arg(conditions[condition % 5]).arg(trigger, 0, 'f', 2);
    win32::copyGbk(r.triggerText1, 32, triggerText);
    r.condition1 = condition;
    r.triggerPrice1 = trigger;
    win32::copyGbk(r.priceText1, 32, QStringLiteral("10.00"));
    r.direction1 = 0;
    win32::copyGbk(r.directionText1, 32, QStringLiteral("买入"));
    r.priceType1 = 1;
    r.orderPrice1 = 10.0;
    win32::copyGbk(r.quantityText1, 32, QStringLiteral("100"));
    win32::copyGbk(r.stateText1, 32, QStringLiteral("未触发"));
    r.priceDecimals = 2;
    if (withLeg2) {
        r.leg2Enabled = 1;
        win32::copyGbk(r.triggerText2, 32, QStringLiteral(">=11.00"));
        r.condition2 = 0;
        r.triggerPrice2 = 11.0;
        win32::copyGbk(r.priceText2, 32, QStringLiteral("11.00"));
        r.direction2 = 1;
        win32::copyGbk(r.directionText2, 32, QStringLiteral("卖出"));
        r.priceType2 = 1;
        r.orderPrice2 = 11.0;
        win32::copyGbk(r.quantityText2, 32, QStringLiteral("100"));
        win32::copyGbk(r.stateText2, 32, QStringLiteral("未触发"));
    } else {
        for (char* text : {r.triggerText2, r.priceText2, r.directionText2, r.quantityText2, r.stateText2})
            win32::copyGbk(text, 32, QStringLiteral("-"));
    }
    return r;
}
