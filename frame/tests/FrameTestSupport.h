#pragma once

#include <QCoreApplication>
#include <QLibrary>
#include <QString>
#include <QTimer>

namespace frametest {

// Runs QCoreApplication::exec once: it clears the quit request that an exit inside a nested
// loop leaves behind, so that later modal loops of the tests run normally.
inline void settleQuitRequest()
{
    QTimer::singleShot(0, []() { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// The registry tests' Qt module in the test folder's plugins/.
inline QString testPluginPath()
{
    return QCoreApplication::applicationDirPath() + "/plugins/libpanelhub_test_qt.so";
}

template <typename Proc>
Proc testPluginHook(const char* name)
{
    QLibrary library(testPluginPath());
    return reinterpret_cast<Proc>(library.resolve(name));
}

} // namespace frametest
