#pragma once

#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/TZDialog_equitydesk.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PluginEntry.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/CTradeRefreshPublisher.h"
#include "platform/tradehub/simulation/CSimStockFunctions.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/tradelink/TradeLinkSessions.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include "platform/tradehub/simulation/tests/DemoAccountLogin.h"
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The stock server of the simulated market with its code tables, and a trade site on which
// the demo normal account can be logged in as the login library does it.
class EquityDeskFixture : public SnapshotFixture
{
protected:
    void SetUp() override
    {
        SnapshotFixture::SetUp();
        // the module's own settings and table layouts of this test only
        equitydesk::setModuleSettingsFolder(moduleSettings.path());
        ASSERT_NO_FATAL_FAILURE(StartDemoTrading(TestSites(), SITE_DELAY_MS, 93000000));
    }

    void TearDown() override
    {
        TZ_DCTradeStop();
        equitydesk::setModuleSettingsFolder(QString());
        SnapshotFixture::TearDown();
    }

    testkit::TempFolder moduleSettings;

    void tick()
    {
        Step(5);
        testkit::processEvents();
    }

    bool advanceUntil(const std::function<bool()>& condition, int maxMs = 8000)
    {
        for (int done = 0; done < maxMs; done += 5) {
            if (condition())
                return true;
            tick();
        }
        return condition();
    }

    // Logs the demo normal account in on a new trade server.
    int login()
    {
        return LoginDemoNormalAccount([this](const std::function<bool()>& c) { return advanceUntil(c); }).serverId;
    }

    // The module's main window as the window registry gets it.
    std::unique_ptr<TZDialog_equitydesk> openMainWindow()
    {
        TZ_Init();
        QWidget* widget = nullptr;
        int winId = 0;
        EXPECT_TRUE(TZ_CreateQtWidget(nullptr, &widget, &winId));
        std::unique_ptr<TZDialog_equitydesk> window(qobject_cast<TZDialog_equitydesk*>(widget));
        if (window)
            window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }
};

// Closes every modal dialog that comes up (login dialogs, message boxes) and keeps their
// texts; the simulation is moved on between turns.
class ModalCloser
{
public:
    ModalCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
        m_timer.start(2);
    }

    QStringList titles;
    QStringList classes;
    QStringList texts;

private:
    void turn()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        titles << dialog->windowTitle();
        classes << QString::fromLatin1(dialog->metaObject()->className());
        texts << visibleText(dialog);
        dialog->reject();
    }

    static QString visibleText(QWidget* dialog)
    {
        QStringList parts;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                parts << label->text();
        }
        return parts.join('|');
    }

    QTimer m_timer;
};
