// CCommandLockUser: the process's command lock, made by its first user and deleted by its last.
#include "lld/device/commands/CommandLock.h"

#include <atomic>
#include <mutex>

namespace {

// The count and the lock change together under this mutex, so a construction and a destruction
// on two threads never both act on the count they saw.
std::mutex g_UsersMutex;
LONG g_lUsers = 0;
std::atomic<CRITICAL_SECTION*> g_pCommandLock{nullptr};

} // namespace

CCommandLockUser::CCommandLockUser() {
    std::lock_guard<std::mutex> guard(g_UsersMutex);
    if (g_lUsers == 0) {
        auto* pLock = new CRITICAL_SECTION;
        InitializeCriticalSection(pLock);
        g_pCommandLock.store(pLock, std::memory_order_release);
    }
    ++g_lUsers;
}

CCommandLockUser::~CCommandLockUser() {
    std::lock_guard<std::mutex> guard(g_UsersMutex);
    if (g_lUsers == 1) {
        CRITICAL_SECTION* pLock = g_pCommandLock.exchange(nullptr, std::memory_order_acq_rel);
        DeleteCriticalSection(pLock);
        delete pLock;
    }
    --g_lUsers;
}

CRITICAL_SECTION* CCommandLockUser::Lock() const {
    return g_pCommandLock.load(std::memory_order_acquire);
}
