// SideWriters: Push waits, bounded, for room in the queue; each thread writes the next side queued until
// closed or a write fails, and the written sides are told in their order; Finish joins the threads and tells
// the first failure.
#include "tools/krnscan/SideWriters.h"

#include <cstdio>
#include <utility>

namespace krnscan {

SideWriters::SideWriters(Write write, Written written)
    : m_write(std::move(write)), m_written(std::move(written)) {
    for (std::size_t i = 0; i < kThreads; ++i) {
        m_threads.emplace_back([this] { Run(); });
    }
}

SideWriters::~SideWriters() {
    std::string error;
    Finish(&error);
}

bool SideWriters::Push(ScannedSide&& side, std::string* error) {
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
    m_queue.emplace_back(m_queued++, std::move(side));
    m_changed.notify_all();
    return true;
}

bool SideWriters::Finish(std::string* error) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bClosed = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_failure.empty()) {
        *error = m_failure;
        return false;
    }
    return true;
}

void SideWriters::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Woken by every push, every side told and by the close; the time-out only bounds a
        // single wait.
        m_changed.wait_for(lock, kProgressLimit,
                           [this] { return !m_queue.empty() || m_bClosed || !m_failure.empty(); });
        if (!m_failure.empty()) {
            return;
        }
        if (m_queue.empty()) {
            if (m_bClosed) {
                return;
            }
            continue;
        }
        auto [place, side] = std::move(m_queue.front());
        m_queue.pop_front();
        m_changed.notify_all();
        lock.unlock();
        Outcome outcome{std::move(side), {}, {}};
        outcome.path = m_write(outcome.side, &outcome.error);
        lock.lock();
        if (!m_failure.empty()) {
            // An earlier side failed while this one was written: the job keeps what it would
            // have kept with the sides written one after another.
            if (!outcome.path.empty()) {
                std::remove(outcome.path.c_str());
            }
            return;
        }
        m_outcomes.emplace(place, std::move(outcome));
        TellInTurn();
        m_changed.notify_all();
    }
}

void SideWriters::TellInTurn() {
    for (auto next = m_outcomes.find(m_told); next != m_outcomes.end(); next = m_outcomes.find(m_told)) {
        Outcome outcome = std::move(next->second);
        m_outcomes.erase(next);
        ++m_told;
        if (outcome.path.empty()) {
            m_failure = outcome.error;
            break;
        }
        m_written(std::move(outcome.side), outcome.path);
    }
    if (!m_failure.empty()) {
        for (const auto& [place, later] : m_outcomes) {
            if (!later.path.empty()) {
                std::remove(later.path.c_str());
            }
        }
        m_outcomes.clear();
        m_queue.clear();
    }
}

} // namespace krnscan
