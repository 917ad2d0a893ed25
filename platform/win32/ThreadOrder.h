#pragma once

// The two ends of a hand-off between threads that ThreadSanitizer cannot see by itself:
// Debian's Qt is not built with it, so an event queued through Qt (a posted message, a queued
// call) orders nothing in its eyes. The sender calls handOff(key) once the data is written,
// just before it queues, the receiver pickUp(key) before it reads; what the sender wrote
// before is then known to come first. The key is any address both ends know (the event, the
// record). Outside the ThreadSanitizer build both are empty.
#if defined(__SANITIZE_THREAD__)
#define WIN32_THREAD_ORDER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define WIN32_THREAD_ORDER 1
#endif
#endif

#include "platform/win32/QueuedCall.h"
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <utility>

#ifdef WIN32_THREAD_ORDER
#include <sanitizer/tsan_interface.h>
#endif

namespace win32 {

inline void handOff(const void* key)
{
#ifdef WIN32_THREAD_ORDER
    __tsan_release(const_cast<void*>(key));
#else
    (void)key;
#endif
}

inline void pickUp(const void* key)
{
#ifdef WIN32_THREAD_ORDER
    __tsan_acquire(const_cast<void*>(key));
#else
    (void)key;
#endif
}

// QMetaObject::invokeMethod of a functor on the thread of context, with the hand-off told at
// both ends (see QueuedCall).
template <typename Call>
bool invokeAcross(QObject* context, Call call, Qt::ConnectionType type = Qt::AutoConnection)
{
    return QueuedCall::invoke(context, std::function<void()>(std::move(call)), type);
}

// Tells the order around a QThread's end, which Qt's wait keeps out of sight: what the owner
// did before quitAndWait comes before the thread's last deletions (the deleteLater of its
// objects connected to finished before this call), and those come before quitAndWait returns.
inline void orderThreadEnd(QThread* thread)
{
    QObject::connect(thread, &QThread::finished, [thread] { pickUp(thread); });
    // deleted after the objects whose deleteLater was connected earlier
    auto* lastToGo = new QObject;
    QObject::connect(thread, &QThread::finished, lastToGo, &QObject::deleteLater);
    QObject::connect(lastToGo, &QObject::destroyed, [thread] { handOff(thread); });
    // a thread that never ran takes it along
    QObject::connect(thread, &QObject::destroyed, lastToGo, [lastToGo] { delete lastToGo; }, Qt::DirectConnection);
    lastToGo->moveToThread(thread);
}

inline void quitAndWait(QThread* thread)
{
    handOff(thread);
    thread->quit();
    thread->wait();
    pickUp(thread);
}

} // namespace win32
