#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QString>
#include <cstdio>

// What the screenshot probes share: letting the screen settle and saving a picture.
namespace probe {

// Runs the event loop for ms milliseconds, so that what was shown has painted.
inline void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Saves the picture and prints its path; false (with a line on stderr) when it cannot.
inline bool save(const QPixmap& picture, const QString& path)
{
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace probe
