#pragma once

#include <atomic>

// The calls of a class into a library, in one place so that a test can stand in for the
// library: Calls derives from InstalledCalls<Calls>, its virtual calls forward to the library,
// and a test installs an object of its own (derived from Calls) for as long as it keeps it.
template <typename Calls>
class InstalledCalls
{
public:
    // The installed calls; the library's own unless a test installed others.
    static Calls& current()
    {
        Calls* installed = slot().load();
        return installed ? *installed : libraryCalls();
    }
    // nullptr goes back to the library's own; the caller keeps the object alive meanwhile.
    static void install(Calls* calls) { slot().store(calls); }

protected:
    InstalledCalls() = default;
    ~InstalledCalls() = default;

private:
    static std::atomic<Calls*>& slot()
    {
        static std::atomic<Calls*> installed{nullptr};
        return installed;
    }
    static Calls& libraryCalls()
    {
        static Calls calls;
        return calls;
    }
};
