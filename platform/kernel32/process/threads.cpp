// The thread object behind a thread handle, the start of a CreateThread thread, and the thread and process
// identifiers.
#include "platform/kernel32/process/threads.h"

#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/core/event_fd.h"
#include "platform/core/handle_table.h"
#include "platform/core/win32_error.h"
#include "platform/kernel32/process/thread_detach.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

class ThreadObject final : public KernelObject {
public:
    ThreadObject() : m_exited(0, false) {}

    const EventFd& Fd() const { return m_exited; }
    int WaitDescriptor() const override { return m_exited.Descriptor(); }
    DWORD ExitCode() const { return m_exitCode.load(); }

    // Called first thing on the new thread.
    void Started(DWORD threadId) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_threadId = threadId;
        m_idKnown.notify_all();
    }

    // The creator learns the id; the new thread publishes it before anything else, so the bound
    // is only a guard against a host that never schedules it.
    DWORD WaitForId() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idKnown.wait_for(lock, std::chrono::seconds(30), [this] { return m_threadId != 0; });
        return m_threadId;
    }

    void Exited(DWORD exitCode) {
        m_exitCode.store(exitCode);
        m_exited.Add(1);
    }

private:
    EventFd m_exited;
    std::atomic<DWORD> m_exitCode{STILL_ACTIVE};
    std::mutex m_mutex;
    std::condition_variable m_idKnown;
    DWORD m_threadId = 0;
};

struct StartBlock {
    std::shared_ptr<ThreadObject> thread;
    LPTHREAD_START_ROUTINE routine;
    LPVOID parameter;
};

void* ThreadMain(void* argument) {
    std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(argument));
    start->thread->Started(GetCurrentThreadId());
    const DWORD exitCode = start->routine(start->parameter);
    // What the thread holds in other modules (its COM apartment), and its queue and windows, go
    // before the handle is signalled, so a waiter that sees the thread ended sees its descriptors
    // released too.
    RunThreadDetachCallbacks();
    start->thread->Exited(exitCode);
    return nullptr;
}

bool StartHostThread(StartBlock* start) {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int error = ::pthread_create(&thread, &attributes, ThreadMain, start);
    ::pthread_attr_destroy(&attributes);
    if (error != 0) {
        SetLastError(Win32ErrorFromErrno(error));
        return false;
    }
    return true;
}

} // namespace
} // namespace platform

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId) {
    if (lpStartAddress == nullptr || dwCreationFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<platform::ThreadObject>();
    if (!thread->Fd().IsValid()) {
        SetLastError(thread->Fd().CreationError());
        return nullptr;
    }
    HANDLE handle = platform::HandleTable::Instance().Insert(thread);
    if (handle == nullptr) {
        return nullptr;
    }
    auto* start = new platform::StartBlock{thread, lpStartAddress, lpParameter};
    if (!platform::StartHostThread(start)) {
        const DWORD error = GetLastError();
        delete start;
        platform::HandleTable::Instance().Close(handle);
        SetLastError(error);
        return nullptr;
    }
    const DWORD threadId = thread->WaitForId();
    if (lpThreadId != nullptr) {
        *lpThreadId = threadId;
    }
    return handle;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    auto thread = platform::HandleTable::Instance().LookupAs<platform::ThreadObject>(hThread);
    if (thread == nullptr) {
        return FALSE;
    }
    if (lpExitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpExitCode = thread->ExitCode();
    return TRUE;
}

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(::gettid());
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(::getpid());
}
