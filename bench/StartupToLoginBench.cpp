// Time from starting the terminal (build/bin/deskhost, the real program) to its first window on
// screen, the login dialog, on the X display the benchmark runs on (under Xvfb: DISPLAY=:N).
// Arg 0: the program as it starts for a user; arg 1: with QT_XCB_GL_INTEGRATION=none given by
// hand, the anchor that loads no GL at all. The first map of a top-level window counts.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Waits for the first top-level window mapped on the display; false after the time limit.
bool waitForFirstMap(xcb_connection_t* connection, std::chrono::steady_clock::time_point limit)
{
    while (std::chrono::steady_clock::now() < limit) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) {
            usleep(200);
            continue;
        }
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        free(event);
        if (mapped)
            return true;
    }
    return false;
}

pid_t startTerminal(bool glByHand, const std::string& runtimeFolder)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (glByHand)
        setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    else
        unsetenv("QT_XCB_GL_INTEGRATION");
    // a runtime folder of its own: the instance lock of an earlier round is not in the way
    setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
    if (chdir(TERMINAL_BIN_DIR) != 0)
        _exit(127);
    execl(TERMINAL_BIN_DIR "/deskhost", "deskhost", static_cast<char*>(nullptr));
    _exit(127);
}

void StartToLoginDialog(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("needs an X display (run under Xvfb)");
        return;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        state.SkipWithError("cannot connect to the X display");
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    char folderTemplate[] = "/tmp/startup-bench-XXXXXX";
    const std::string runtimeFolder = mkdtemp(folderTemplate) ? folderTemplate : "/tmp";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = startTerminal(state.range(0) == 1, runtimeFolder);
        const bool shown = waitForFirstMap(connection, start + std::chrono::seconds(20));
        const auto end = std::chrono::steady_clock::now();
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        if (!shown) {
            state.SkipWithError("no window within 20 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // the killed program's windows go before the next round starts
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            free(event);
    }
    xcb_disconnect(connection);
}

} // namespace

BENCHMARK(StartToLoginDialog)->Arg(0)->Arg(1)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
