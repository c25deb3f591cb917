// A test body run on a thread made by CreateThread.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/core/handle_table.h"
#include "platform/kernel32/process/threads.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/winapi/errors.h"

namespace platform_tests {

// The thread is joined and its handle closed when the object goes. The body lives in the object,
// so the join is bounded in real time (whatever the platform clock's speed) and a thread that
// does not end aborts the test run instead of running on with a freed body.
class TestThread {
public:
    explicit TestThread(std::function<DWORD()> body)
        : m_body(std::make_unique<std::function<DWORD()>>(body)) {
        m_handle = CreateThread(nullptr, 0, &TestThread::Run, m_body.get(), 0, &m_id);
    }
    ~TestThread() {
        if (m_handle == nullptr) {
            return;
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (WaitForSingleObject(m_handle, 100) != WAIT_OBJECT_0) {
            if (std::chrono::steady_clock::now() > giveUp) {
                std::abort();
            }
        }
        CloseHandle(m_handle);
    }
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;

    HANDLE Handle() const { return m_handle; }
    DWORD Id() const { return m_id; }

    // The exit code, or WAIT_TIMEOUT when the thread did not end within the platform time given.
    DWORD Join(DWORD timeoutMs = 10000) {
        if (WaitForSingleObject(m_handle, timeoutMs) != WAIT_OBJECT_0) {
            return WAIT_TIMEOUT;
        }
        DWORD code = 0;
        GetExitCodeThread(m_handle, &code);
        return code;
    }

private:
    static DWORD WINAPI Run(LPVOID body) { return (*static_cast<std::function<DWORD()>*>(body))(); }

    std::unique_ptr<std::function<DWORD()>> m_body;
    HANDLE m_handle = nullptr;
    DWORD m_id = 0;
};

} // namespace platform_tests
