#pragma once

// The two ends of a hand-off between threads that ThreadSanitizer cannot see by itself:
// Debian's Qt is not built with it, so an event queued through Qt (a posted message, a queued
// call) orders nothing in its eyes. The sender calls handOff(key) once the data is written,
// just before it queues, the receiver pickUp(key) before it reads; what the sender wrote
// before is then known to come first. The key is any address both ends know (the event, the record). Outside
// the ThreadSanitizer build both are empty.
#if defined(__SANITIZE_THREAD__)
#define WIN32_THREAD_ORDER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define WIN32_THREAD_ORDER 1
#endif
#endif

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

} // namespace win32
