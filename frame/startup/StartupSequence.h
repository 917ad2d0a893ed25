#pragma once

class StartupServices;

// Set by the frame window when it receives WM_FRAME_RESTART; read once after the shutdown.
extern bool restartRequested;

// The frame program's life from the translation to the restart: start-up in its fixed order,
// the login, the event loop with the frame and menu windows, and the shutdown.
class StartupSequence
{
public:
    static constexpr int kMarketStartAttempts = 5;

    explicit StartupSequence(StartupServices& services);

    // Runs once the application object exists. 0 after a normal end (also after a restart was
    // started), -1 when another instance runs or the market-data library did not start.
    int run();

private:
    bool StartMarketData();
    void RunMainWindows();
    void Shutdown();

    StartupServices& m_services;
};
