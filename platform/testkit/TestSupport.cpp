/*
 * Gives tests a bounded wait on the Qt event loop, temporary folders, and the source and program
 * folders.
 */
#include "platform/testkit/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QThread>

namespace testkit {

bool processEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents does not deliver deferred deletes, so objects given to deleteLater would
        // otherwise stay alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

void processEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TempFolder::TempFolder()
{
    QTemporaryDir dir;
    // The folder must outlast this local object; the destructor of TempFolder removes it instead.
    dir.setAutoRemove(false);
    m_path = dir.path();
}

TempFolder::~TempFolder()
{
    QDir(m_path).removeRecursively();
}

QString sourceDir()
{
    return QStringLiteral(TERMINAL_SOURCE_ROOT);
}

QString programFolder()
{
    // canonicalPath gives an empty string when the folder does not exist, which callers can test
    // for.
    return QDir(QCoreApplication::applicationDirPath() + "/../bin").canonicalPath();
}

} // namespace testkit
