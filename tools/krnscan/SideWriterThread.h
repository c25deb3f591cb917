// The files of a job written on a thread of their own, so that the next chunks are read while a
// side is encoded and written: complete sides wait in a short queue, in order. The first failed
// write stops the writing; the reader learns of it at its next side and at the end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "tools/krnscan/SideAssembler.h"

namespace krnscan {

class SideWriterThread {
public:
    // Writes one side; false, with a one-line reason, when it cannot.
    using Write = std::function<bool(ScannedSide&& side, std::string* error)>;

    // Sides complete but not yet written: each holds a whole side in memory.
    static constexpr std::size_t kQueueLimit = 2;
    // How long the reader waits for room while the writer makes no progress.
    static constexpr std::chrono::seconds kProgressLimit{120};

    explicit SideWriterThread(Write write);
    // Writes what is queued and ends the thread.
    ~SideWriterThread();
    SideWriterThread(const SideWriterThread&) = delete;
    SideWriterThread& operator=(const SideWriterThread&) = delete;

    // Queues the side, waiting while the queue is full; false, with the writer's reason, once a
    // write has failed (or the writer made no progress within the limit).
    bool Push(ScannedSide&& side, std::string* error);
    // Writes what is queued and ends the thread; false with the first failure's reason.
    bool Finish(std::string* error);

private:
    void Run();

    Write m_write;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ScannedSide> m_queue;
    bool m_bClosed = false;
    std::string m_failure;
    std::thread m_thread;
};

} // namespace krnscan
