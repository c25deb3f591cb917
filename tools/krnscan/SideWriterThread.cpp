// SideWriterThread: Push waits, bounded, for room in the queue, the thread writes the sides in order until
// closed or a write fails, and Finish joins it and tells the first failure.
#include "tools/krnscan/SideWriterThread.h"

#include <utility>

namespace krnscan {

SideWriterThread::SideWriterThread(Write write) : m_write(std::move(write)) {
    m_thread = std::thread([this] { Run(); });
}

SideWriterThread::~SideWriterThread() {
    std::string error;
    Finish(&error);
}

bool SideWriterThread::Push(ScannedSide&& side, std::string* error) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool bRoom = m_changed.wait_for(
        lock, kProgressLimit, [this] { return m_queue.size() < kQueueLimit || !m_failure.empty(); });
    if (!m_failure.empty()) {
        *error = m_failure;
        return false;
    }
    if (!bRoom) {
        *error = "writing a side's file has not ended for " + std::to_string(kProgressLimit.count()) + " s";
        return false;
    }
    m_queue.push_back(std::move(side));
    m_changed.notify_all();
    return true;
}

bool SideWriterThread::Finish(std::string* error) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bClosed = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_failure.empty()) {
        *error = m_failure;
        return false;
    }
    return true;
}

void SideWriterThread::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Woken by every push and by the close; the time-out only bounds a single wait.
        m_changed.wait_for(lock, kProgressLimit, [this] { return !m_queue.empty() || m_bClosed; });
        if (m_queue.empty()) {
            if (m_bClosed) {
                return;
            }
            continue;
        }
        ScannedSide side = std::move(m_queue.front());
        m_queue.pop_front();
        m_changed.notify_all();
        std::string error;
        lock.unlock();
        const bool bWritten = m_write(std::move(side), &error);
        lock.lock();
        if (!bWritten) {
            m_failure = error;
            m_queue.clear();
            m_changed.notify_all();
            return;
        }
    }
}

} // namespace krnscan
