#pragma once

#include "equitydesk/tests/EquityDeskFixture.h"
#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/TZ_QBaseData.h"
#include "equitydesk/entry/TZ_QOrderEntryBase.h"
#include "platform/log/Log.h"
#include "platform/prefstore/PrefStore.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <memory>

namespace entrytest {

// Answers every modal box that comes up (message boxes, questions, confirmations) and keeps
// its title and text: accepted when `accept` is set, refused otherwise.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(bool acceptBoxes = false) : accept(acceptBoxes)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
        m_timer.start(2);
    }

    bool accept;
    // answers with the Return key where the focus is, as a user at the keyboard does
    bool pressReturn = false;
    QStringList titles;
    QStringList texts;
    QList<int> widths;

    bool any(const QString& part) const
    {
        for (const QString& text : texts) {
            if (text.contains(part))
                return true;
        }
        return false;
    }

private:
    void turn()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        QStringList parts;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                parts << label->text();
        }
        auto* box = qobject_cast<TZQBiz_MessageBoxDlg*>(dialog);
        titles << (box ? box->titleText() : dialog->windowTitle());
        widths << dialog->width();
        texts << parts.join('|');
        if (pressReturn) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : dialog, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();   // Return did nothing: the test sees no order
        } else if (accept)
            dialog->accept();
        else
            dialog->reject();
    }

    QTimer m_timer;
};

// The fields of a captured 465-byte order request, read at their offsets.
struct CapturedRequest
{
    std::string code;
    int exchange = 0;
    int kind = 0;
    int priceType = 0;
    std::int64_t quantity = 0;
    std::int64_t price = 0;

    static CapturedRequest of(const CTZStockReqFun0200& record)
    {
        static_assert(sizeof(CTZStockReqFun0200) == 465, "the order request is 465 bytes");
        const char* bytes = reinterpret_cast<const char*>(&record);
        CapturedRequest r;
        r.code = std::string(bytes + 272, strnlen(bytes + 272, 24));
        std::memcpy(&r.exchange, bytes + 220, 4);
        std::memcpy(&r.kind, bytes + 424, 4);
        std::memcpy(&r.priceType, bytes + 428, 4);
        std::memcpy(&r.quantity, bytes + 433, 8);
        std::memcpy(&r.price, bytes + 441, 8);
        return r;
    }
};

// An entry dialog on the simulated market and broker, with the demo account logged in.
class EntryDialogFixture : public EquityDeskFixture
{
protected:
    void SetUp() override
    {
        EquityDeskFixture::SetUp();
        // no settings file of the machine: the defaults and the test's own hot keys
        TZ_TradeSet_SetFile(QFile::encodeName(m_settings.file("TradeSet.ini")).constData());
        equitydesk::setModuleSettingsFolder(m_settings.path());
    }

    void TearDown() override
    {
        equitydesk::setModuleSettingsFolder(QString());
        TZ_TradeSet_SetFile(nullptr);
        EquityDeskFixture::TearDown();
    }

    void writeSettings(const char* text)
    {
        QFile file(m_settings.file("TradeSet.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        TZ_TradeSet_SetFile(QFile::encodeName(m_settings.file("TradeSet.ini")).constData());
    }

    // Logs the demo account in with the automatic refresh the login library asks for, and
    // waits until the market server has its code table.
    void loginAll()
    {
        DemoAccountLogin demo = LoginDemoNormalAccount([this](const std::function<bool()>& c) { return advanceUntil(c); });
        int refresh[10] = {110306, 110304, 110302, 110301, 110303};
        TZ_DCTradeSetAutoMaintian(reinterpret_cast<char*>(&demo.account), TZDCTRADE_NORMAL, refresh, 5);
        CTZ_DCMarketServer* stock = LoggedIn(TZDCMARKET_STOCK);
        ASSERT_NE(stock, nullptr);
        RunFast(stock, 4000);
    }

    // Shown and active, so that focus moves as for the user.
    static void showActive(QWidget& dialog)
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QTest::qWaitForWindowActive(&dialog);
    }

    // While the trade connection's worker refreshes on its own thread: the simulated time
    // moves on as the real time passes, so that the worker gets its turns.
    bool refreshUntil(const std::function<bool()>& condition)
    {
        return testkit::processEventsUntil(
            [&] {
                tick();
                return condition();
            },
            std::chrono::milliseconds(15000));
    }

    // Types a code and waits for its snapshot (not for a new-issue code, which has none).
    static void enter(TZ_QOrderEntryBase& dialog, const char* code)
    {
        dialog.form().editStockCode->setText(QString::fromLatin1(code));
    }

    bool waitForSnapshot(TZ_QOrderEntryBase& dialog)
    {
        return advanceUntil([&] {
            char* records = nullptr;
            int count = 0;
            dialog.dataObject()->snapshotData(records, count);
            return records && count > 0
                && std::strncmp(records, win32::toGbk(dialog.dataObject()->code).constData(), 24) == 0;
        });
    }

    bool waitForHoldingsAndFunds(TZ_QOrderEntryBase& dialog)
    {
        return advanceUntil([&] {
            return dialog.dataObject()->m_nHoldDataCount > 0 && dialog.dataObject()->m_nFundDataCount > 0;
        });
    }

    // An entry dialog on a security, with its snapshot, holdings and funds there.
    template <typename Dialog>
    std::unique_ptr<Dialog> dialogOn(const char* code)
    {
        auto dialog = std::make_unique<Dialog>();
        EXPECT_TRUE(waitForHoldingsAndFunds(*dialog));
        EXPECT_TRUE(advanceUntil([&] { return dialog->dataObject()->GetOperatorHolder(2) == 1; }));
        enter(*dialog, code);
        EXPECT_EQ(dialog->dataObject()->code, QString::fromLatin1(code));
        EXPECT_TRUE(waitForSnapshot(*dialog));
        return dialog;
    }

    // The STAR share 688001 with the reference data the checks rely on, sent unconfirmed.
    template <typename Dialog>
    std::unique_ptr<Dialog> starDialog()
    {
        auto dialog = dialogOn<Dialog>("688001");
        TZ_QBaseData* data = dialog->dataObject();
        EXPECT_TRUE(data->isStarMarket());
        data->basicInfo.priceTick = 0.01;
        data->basicInfo.highProtectPrice = 48000;
        data->basicInfo.lowProtectPrice = 39000;
        data->basicInfo.minLimitBuyQty = 200;
        data->basicInfo.maxLimitBuyQty = 100000;
        data->basicInfo.minMarketBuyQty = 200;
        data->basicInfo.maxMarketBuyQty = 50000;
        data->basicInfo.buyQtyFloor = 200;
        snapshotRecord(*dialog)->preClose = 43600;
        dialog->form().checkOrderConfirm->setChecked(true);
        return dialog;
    }

    // The requests last handed to the helper (its copy), read at their offsets.
    static std::vector<CapturedRequest> sentRequests(TZ_QOrderEntryBase& dialog)
    {
        std::vector<CapturedRequest> out;
        TZ_QBaseData* data = dialog.dataObject();
        for (int i = 0; data->m_pEntrustReq && i < data->m_nEntrustReqCount; ++i)
            out.push_back(CapturedRequest::of(data->m_pEntrustReq[i]));
        return out;
    }

    static void forgetRequests(TZ_QOrderEntryBase& dialog) { dialog.dataObject()->setEntrustRequests(nullptr, 0, 0); }

    static CTZDCM_struStockMarketData* snapshotRecord(TZ_QOrderEntryBase& dialog)
    {
        return reinterpret_cast<CTZDCM_struStockMarketData*>(dialog.dataObject()->m_pSnapShot);
    }

    static int requestLogCount(int writerId)
    {
        char* records = nullptr;
        int count = 0;
        TZ_GetLogInfo(records, count, 0);
        int requests = 0;
        for (int i = 0; records && i < count; ++i) {
            TZ_struLog log;
            std::memcpy(&log, records + size_t(i) * sizeof log, sizeof log);
            requests += log.type == 2 && log.writerId == writerId ? 1 : 0;
        }
        TZ_LogReleasePtr(records, true);
        return requests;
    }

    testkit::TempFolder m_settings;
};

} // namespace entrytest
