// InitializeCriticalSection and its relatives over a recursive pthread mutex.
#include "platform/kernel32/sync/critical_section.h"

#include <cstdlib>

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    pthread_mutexattr_t attributes;
    ::pthread_mutexattr_init(&attributes);
    ::pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (::pthread_mutex_init(&lpCriticalSection->mutex, &attributes) != 0) {
        // Windows raises an exception here too; a lock that does not lock is worse.
        std::abort();
    }
    ::pthread_mutexattr_destroy(&attributes);
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    ::pthread_mutex_lock(&lpCriticalSection->mutex);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    return ::pthread_mutex_trylock(&lpCriticalSection->mutex) == 0 ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    ::pthread_mutex_unlock(&lpCriticalSection->mutex);
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    ::pthread_mutex_destroy(&lpCriticalSection->mutex);
}
