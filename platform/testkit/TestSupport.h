#pragma once

#include <QString>
#include <chrono>
#include <functional>

namespace testkit {

// Runs the GUI thread's event loop until the condition holds or the time runs out; for
// waiting on work that another thread posts, never for moving the terminal's own clock.
bool processEventsUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// Runs the event loop once for queued events (posted messages, deferred deletes).
void processEvents();

// A fresh temporary folder, removed at the end of the test.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    QString path() const { return m_path; }
    QString file(const QString& name) const { return m_path + "/" + name; }

private:
    QString m_path;
};

// The source tree's root, for fixtures under a folder's tests/.
QString sourceDir();

// The program folder of the build the test belongs to (its libraries, plug-ins, settings and
// the simulated market's data), found from the test executable's own location: bin/ beside
// the tests/ folder that holds it. Every test runs in a working folder of its own that links
// the program folder's entries (log/ excepted, which is its own).
QString programFolder();

} // namespace testkit
