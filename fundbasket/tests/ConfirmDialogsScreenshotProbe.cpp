// Asks a trade worker in its own thread for the basket-buy confirmation and for the self-trade
// warning, as the order paths do, and saves a picture of each dialog as it shows on the main
// widget under a real screen. Usage (under Xvfb):
//   confirm_dialogs_probe <output folder>

#include "ProbeSupport.h"
#include "TradeWorkerSupport.h"

#include "fundbasket/dialogs/entrustdialog.h"
#include "fundbasket/dialogs/selfbusinessdialog.h"
#include "fundbasket/main/modulestylesheet.h"
#include "fundbasket/workers/uidatamanager.h"
#include "platform/win32/ThreadOrder.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <cstdio>

using namespace tradeworkertest;

namespace {

// Saves the dialog once it has painted, then closes it with the button of that caption.
template <typename Dialog>
std::function<void(Dialog*)> shootAndPress(const QString& path, const char* caption, bool& saved)
{
    return [path, caption, &saved](Dialog* dialog) {
        probe::settle(300);
        saved = probe::save(dialog->grab(), path);
        for (QPushButton* button : dialog->template findChildren<QPushButton*>()) {
            if (button->text() == QString::fromUtf8(caption))
                button->click();
        }
    };
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: confirm_dialogs_probe <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));

    QWidget mainWidget;
    mainWidget.setStyleSheet(moduleStyleSheet());
    mainWidget.setWindowTitle(QStringLiteral("ETF趋势套利beta版"));
    mainWidget.resize(900, 600);
    mainWidget.show();
    if (!QTest::qWaitForWindowExposed(&mainWidget))
        return 1;
    UiDataManager store;
    WorkerInThread<TradeOperate> window(&mainWidget, &store);
    TradeOperate* worker = window.worker;

    bool confirmationSaved = false;
    std::atomic<bool> confirmed{true};
    {
        ScriptedWindows<EntrustDialog> dialogs(
            shootAndPress<EntrustDialog>(out.filePath("i39-basket-buy-confirmation.png"), "取消", confirmationSaved));
        std::atomic<bool> done{false};
        win32::invokeAcross(worker, [&] {
            confirmed = worker->confirmEntrust(4, 37, 2, 1234567.891, nullptr, nullptr, 0, 0);
            done = true;
        }, Qt::QueuedConnection);
        if (!testkit::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(20)))
            return 1;
    }

    bool warningSaved = false;
    {
        ScriptedWindows<SelfBusinessDialog> dialogs(
            shootAndPress<SelfBusinessDialog>(out.filePath("i39-self-trade-warning.png"), "确定", warningSaved));
        std::atomic<bool> done{false};
        const QStringList lines{QStringLiteral("600000 浦发银行"), QStringLiteral("000001 平安银行"),
                                QStringLiteral("510300 300ETF")};
        win32::invokeAcross(worker, [&] {
            worker->showSelfTradeWarning(lines);
            done = true;
        }, Qt::QueuedConnection);
        if (!testkit::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(20)))
            return 1;
    }
    window.stop();
    if (confirmed)
        std::fprintf(stderr, "the cancelled confirmation came back as confirmed\n");
    return confirmationSaved && warningSaved && !confirmed ? 0 : 1;
}
