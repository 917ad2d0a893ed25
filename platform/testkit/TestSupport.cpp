#include "platform/testkit/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>

namespace testkit {

bool processEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
    dir.setAutoRemove(false);
    m_path = dir.path();
}

TempFolder::~TempFolder()
{
    QDir(m_path).removeRecursively();
}

QString sourceDir()
{
    const char* dir = std::getenv("TERMINAL_SOURCE_DIR");
    return dir ? QString::fromLocal8Bit(dir) : QDir::currentPath();
}

} // namespace testkit
