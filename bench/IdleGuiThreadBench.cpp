// The terminal's GUI thread while nobody touches it: logged in, the stock, ETF and combination
// modules open and the simulated market moving, on the X display the benchmark runs on (under
// Xvfb: DISPLAY=:N). A child process runs the terminal's own start-up from the program folder,
// its login dialog answered as a user would, and opens the three modules from the menu window
// (a code typed into the stock module);
// the parent reads the child's GUI thread from /proc. One iteration is a window of 5 s; the
// counters are that thread's share of one core and its wake-ups per second.
#include "deskwidgets/MessageBoxFrame.h"
#include "frame/menu/MenuWindow.h"
#include "frame/startup/AppPluginManager.h"
#include "frame/startup/LibraryStartupServices.h"
#include "frame/startup/StartupSequence.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/win32/ProgramFolder.h"
#include "signon/KZ_QLoginDialog.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr auto kWindow = std::chrono::seconds(5);
// after the last module opened: its first queries, pictures and layouts are not idle work
constexpr int kSettleMs = 8000;

const char* const kModules[] = {"QT-沪深交易", "ETF趋势套利(beta版)", "QT-沪深Tessvar"};

AppPluginInfo* menuEntry(const QString& title)
{
    for (int group = 10000; group <= 60000; group += 10000)
        for (AppPluginInfo* info : AppPluginManager::Instance()->plugins(group))
            if (info->title == title)
                return info;
    return nullptr;
}

MenuWindow* shownMenuWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<MenuWindow*>(window); menu && menu->isVisible())
            return menu;
    return nullptr;
}

// The user of the child: logs the demo account in once its trade link is up, then opens the
// modules one by one from the menu window, and says "ready" on the pipe once they have settled.
void actAsUser(int readyPipe)
{
    auto* user = new QTimer(qApp);
    auto step = std::make_shared<int>(0);
    QObject::connect(user, &QTimer::timeout, [user, step, readyPipe] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->button(QMessageBox::Yes))
                box->button(QMessageBox::Yes)->click();
        if (*step == 0) {
            auto* dialog = qobject_cast<KZ_QLoginDialog*>(QApplication::activeModalWidget());
            int state = 0;
            if (!dialog || TZ_DCTradeGetServerState(dialog->siteChoice().tradeServerId, state) != 0 ||
                state != TZDCTRADE_STATE_CONNECTED)
                return;
            dialog->findChild<QComboBox*>("accountComboBox")->setEditText("880001");
            dialog->findChild<QLineEdit*>("lineEdit_password")->setText("111111");
            dialog->findChild<QPushButton*>("pushButton_login")->click();
            *step = 1;
            return;
        }
        MenuWindow* menu = shownMenuWindow();
        if (!menu)
            return;
        user->stop();
        for (int i = 0; i < 3; ++i) {
            QTimer::singleShot(1500 * (i + 1), menu, [menu, i] {
                if (AppPluginInfo* info = menuEntry(QString::fromUtf8(kModules[i])))
                    emit menu->ItemClicked(info);
                else
                    std::fprintf(stderr, "no menu entry %s\n", kModules[i]);
            });
        }
        // the stock module works on a code: its quote board and intraday chart follow it
        QTimer::singleShot(1500 + 1000, qApp, [] {
            for (QWidget* widget : QApplication::allWidgets())
                if (widget->objectName() == QLatin1String("editStockCode") && widget->isVisible())
                    if (auto* code = qobject_cast<QLineEdit*>(widget)) {
                        code->setText(QStringLiteral("600000"));
                        return;
                    }
            std::fprintf(stderr, "no code box in the stock module\n");
        });
        QTimer::singleShot(1500 * 3 + kSettleMs, qApp, [readyPipe] {
            const char ready = 'r';
            if (write(readyPipe, &ready, 1) != 1)
                std::_Exit(4);
        });
    });
    user->start(50);
}

[[noreturn]] void runTerminal(int readyPipe, const std::string& runtimeFolder)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // a runtime folder of its own: the instance lock of an earlier run is not in the way
    setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (chdir(TERMINAL_BIN_DIR) != 0)
        std::_Exit(127);
    win32::setProgramFolder(QStringLiteral(TERMINAL_BIN_DIR));
    int argc = 1;
    char name[] = "deskhost";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    MessageBoxFrame::installForApplication();
    actAsUser(readyPipe);
    {
        LibraryStartupServices services;
        StartupSequence(services).run();
    }
    std::_Exit(0);
}

struct ThreadTimes
{
    double cpuNs = 0;            // time on a core
    double voluntarySwitches = 0;   // the thread went to sleep: each is a wake-up afterwards
};

bool readThread(pid_t pid, ThreadTimes& times)
{
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    std::ifstream schedstat(task + "/schedstat");
    if (!(schedstat >> times.cpuNs))
        return false;
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            times.voluntarySwitches = std::stod(line.substr(line.find(':') + 1));
    return true;
}

bool waitReady(int readyPipe, std::chrono::seconds limit)
{
    pollfd fd{readyPipe, POLLIN, 0};
    if (poll(&fd, 1, int(std::chrono::milliseconds(limit).count())) != 1)
        return false;
    char ready = 0;
    return read(readyPipe, &ready, 1) == 1 && ready == 'r';
}

void IdleGuiThread(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("needs an X display (run under Xvfb)");
        return;
    }
    char folderTemplate[] = "/tmp/idle-bench-XXXXXX";
    const std::string runtimeFolder = mkdtemp(folderTemplate) ? folderTemplate : "/tmp";
    int fds[2];
    if (pipe(fds) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        runTerminal(fds[1], runtimeFolder);
    }
    close(fds[1]);
    if (!waitReady(fds[0], std::chrono::seconds(120))) {
        state.SkipWithError("the terminal did not log in and open its modules within 120 s");
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(fds[0]);
        return;
    }
    double cpuNs = 0;
    double wallNs = 0;
    double wakeUps = 0;
    for (auto _ : state) {
        ThreadTimes before;
        ThreadTimes after;
        const auto start = std::chrono::steady_clock::now();
        const bool read = readThread(child, before);
        std::this_thread::sleep_for(kWindow);   // the window measured: the terminal runs alone
        const auto end = std::chrono::steady_clock::now();
        if (!read || !readThread(child, after)) {
            state.SkipWithError("the terminal ended");
            break;
        }
        const double wall = std::chrono::duration<double, std::nano>(end - start).count();
        cpuNs += after.cpuNs - before.cpuNs;
        wakeUps += after.voluntarySwitches - before.voluntarySwitches;
        wallNs += wall;
        state.SetIterationTime(wall / 1e9);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(fds[0]);
    if (wallNs > 0) {
        state.counters["gui_core_pct"] = 100.0 * cpuNs / wallNs;
        state.counters["wakeups_per_s"] = wakeUps / (wallNs / 1e9);
    }
}

} // namespace

BENCHMARK(IdleGuiThread)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
