#include "platform/win32/CriticalSection.h"

// The recursive mutex is made and destroyed with the CRITICAL_SECTION itself, so the
// initialise and delete calls have nothing left to do.
void InitializeCriticalSection(CRITICAL_SECTION*)
{
}

void DeleteCriticalSection(CRITICAL_SECTION*)
{
}

void EnterCriticalSection(CRITICAL_SECTION* section)
{
    section->mutex.lock();
}

void LeaveCriticalSection(CRITICAL_SECTION* section)
{
    section->mutex.unlock();
}
