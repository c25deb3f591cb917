// The list of thread detach callbacks, and running them on an ending thread.
#include "platform/kernel32/process/thread_detach.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace platform {
namespace {

class DetachCallbacks {
public:
    // Never destroyed: a thread may still end while the process's static objects go.
    static DetachCallbacks& Instance() {
        static auto* callbacks = new DetachCallbacks;
        return *callbacks;
    }

    void Add(ThreadDetachCallback callback) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::find(m_callbacks.begin(), m_callbacks.end(), callback) == m_callbacks.end()) {
            m_callbacks.push_back(callback);
        }
    }

    void Remove(ThreadDetachCallback callback) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callbacks.erase(std::remove(m_callbacks.begin(), m_callbacks.end(), callback), m_callbacks.end());
    }

    // Called outside the lock, so that a callback may register or unregister.
    std::vector<ThreadDetachCallback> Snapshot() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_callbacks;
    }

private:
    std::mutex m_mutex;
    std::vector<ThreadDetachCallback> m_callbacks;
};

std::atomic<ThreadDetachCallback> g_queueDetach{nullptr};

} // namespace

void RegisterThreadDetachCallback(ThreadDetachCallback callback) {
    if (callback != nullptr) {
        DetachCallbacks::Instance().Add(callback);
    }
}

void UnregisterThreadDetachCallback(ThreadDetachCallback callback) {
    DetachCallbacks::Instance().Remove(callback);
}

void SetThreadQueueDetachCallback(ThreadDetachCallback callback) {
    g_queueDetach.store(callback);
}

void RunThreadDetachCallbacks() {
    for (ThreadDetachCallback callback : DetachCallbacks::Instance().Snapshot()) {
        callback();
    }
    if (const ThreadDetachCallback queueDetach = g_queueDetach.load(); queueDetach != nullptr) {
        queueDetach();
    }
}

} // namespace platform
