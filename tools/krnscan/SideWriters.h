// The files of a job written on threads of their own, so that the next chunks are read while
// sides are encoded and written: complete sides wait in a short queue, and two of them are
// encoded at once (a PNG side takes longer to encode than the next side takes to read). Each
// side is told as written in the order it came. The first failed write, in that order, stops the
// writing: a later side whose file was written beside it is removed, as if never begun; the
// reader learns of the failure at its next side and at the end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/krnscan/SideAssembler.h"

namespace krnscan {

class SideWriters {
public:
    // Writes one side's file, beside other sides' writes: the path, or empty with a one-line reason.
    using Write = std::function<std::string(const ScannedSide& side, std::string* error)>;
    // Told of each side written, one at a time, in the order the sides were queued.
    using Written = std::function<void(ScannedSide&& side, const std::string& path)>;

    // Sides written at once.
    static constexpr std::size_t kThreads = 2;
    // Sides complete but not yet begun: each holds a whole side in memory.
    static constexpr std::size_t kQueueLimit = 2;
    // How long the reader waits for room while the writers make no progress.
    static constexpr std::chrono::seconds kProgressLimit{120};

    SideWriters(Write write, Written written);
    // Writes what is queued and ends the threads.
    ~SideWriters();
    SideWriters(const SideWriters&) = delete;
    SideWriters& operator=(const SideWriters&) = delete;

    // Queues the side, waiting while the queue is full; false, with the writers' reason, once a
    // write has failed (or the writers made no progress within the limit).
    bool Push(ScannedSide&& side, std::string* error);
    // Writes what is queued and ends the threads; false with the first failure's reason.
    bool Finish(std::string* error);

private:
    // A side whose file is written (path empty: not, with the reason), kept until its turn.
    struct Outcome {
        ScannedSide side;
        std::string path;
        std::string error;
    };

    void Run();
    // Tells the written sides whose turn has come, in order, up to the first failure.
    void TellInTurn();

    Write m_write;
    Written m_written;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // The sides not yet begun, each with its place in the job's order.
    std::deque<std::pair<std::uint64_t, ScannedSide>> m_queue;
    std::map<std::uint64_t, Outcome> m_outcomes;
    std::uint64_t m_queued = 0;
    std::uint64_t m_told = 0;
    bool m_bClosed = false;
    std::string m_failure;
    std::vector<std::thread> m_threads;
};

} // namespace krnscan
