// Scope guard for a critical section; a null pointer guards nothing.
#pragma once

#include "platform/win32.h"

class CScopedLock {
public:
    explicit CScopedLock(CRITICAL_SECTION* pSection) : m_pSection(pSection) {
        if (m_pSection != nullptr) {
            EnterCriticalSection(m_pSection);
        }
    }
    ~CScopedLock() {
        if (m_pSection != nullptr) {
            LeaveCriticalSection(m_pSection);
        }
    }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

private:
    CRITICAL_SECTION* m_pSection;
};
