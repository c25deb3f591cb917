// SheetPainter: the drawings asked ahead and the thread that draws them, the wait for them, and a
// take that finds its side drawn or draws it itself.
#include "sim/engine/SheetPainter.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "sim/image/GeneratedImage.h"

namespace sim {
namespace {

// A side of the largest window takes well under this to draw; a take that waits longer draws
// the side itself.
constexpr auto kDrawingBound = std::chrono::seconds(30);

MadeImage Draw(const SideDrawing& drawing) {
    return MakeGeneratedImage(drawing.window, drawing.sheet, drawing.back, drawing.blank, drawing.pageLength);
}

} // namespace

bool SideDrawing::SameAs(const SideDrawing& other) const {
    const ReceivedWindow& a = window;
    const ReceivedWindow& b = other.window;
    // Every field the drawing goes by, and the bytes as received for whatever the fields leave out.
    return sheet == other.sheet && back == other.back && blank == other.blank &&
           pageLength == other.pageLength && a.id == b.id && a.descriptor == b.descriptor &&
           a.xRes == b.xRes && a.yRes == b.yRes && a.upperLeftX == b.upperLeftX &&
           a.upperLeftY == b.upperLeftY && a.width == b.width && a.length == b.length &&
           a.composition == b.composition && a.bitsPerPixel == b.bitsPerPixel &&
           a.compression == b.compression && a.compressionArg == b.compressionArg && a.byte46 == b.byte46;
}

SheetPainter::~SheetPainter() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void SheetPainter::Ahead(std::vector<SideDrawing> drawings) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return; // every side is drawn when it is taken
        }
    }
    // The job being drawn stays until its drawing ends, and so does every job asked again; the
    // others go.
    std::deque<Job> kept;
    std::size_t drawing = SIZE_MAX;
    for (std::size_t i = 0; i < m_jobs.size(); ++i) {
        const bool bAskedAgain = std::any_of(drawings.begin(), drawings.end(), [&](const SideDrawing& asked) {
            return asked.SameAs(m_jobs[i].drawing);
        });
        if (i == m_drawing || bAskedAgain) {
            if (i == m_drawing) {
                drawing = kept.size();
            }
            kept.push_back(std::move(m_jobs[i]));
        }
    }
    m_drawing = drawing;
    m_jobs = std::move(kept);
    for (SideDrawing& asked : drawings) {
        const bool bKept = std::any_of(m_jobs.begin(), m_jobs.end(),
                                       [&](const Job& job) { return job.drawing.SameAs(asked); });
        if (!bKept) {
            Job job;
            job.drawing = std::move(asked);
            m_jobs.push_back(std::move(job));
        }
    }
    m_changed.notify_all();
}

bool SheetPainter::WaitDrawn(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        return std::all_of(m_jobs.begin(), m_jobs.end(), [](const Job& job) { return job.done; });
    });
}

MadeImage SheetPainter::Take(const SideDrawing& drawing) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_jobs.size(); ++i) {
        if (!m_jobs[i].drawing.SameAs(drawing)) {
            continue;
        }
        // Waiting for the thread (drawing it now or next) beats drawing it twice at once.
        const bool bDone = m_changed.wait_for(lock, kDrawingBound, [&] {
            return i >= m_jobs.size() || !m_jobs[i].drawing.SameAs(drawing) || m_jobs[i].done;
        });
        if (bDone && i < m_jobs.size() && m_jobs[i].drawing.SameAs(drawing) && m_jobs[i].done) {
            MadeImage image = std::move(m_jobs[i].image);
            m_jobs.erase(m_jobs.begin() + static_cast<std::ptrdiff_t>(i));
            if (m_drawing != SIZE_MAX && m_drawing > i) {
                --m_drawing;
            }
            return image;
        }
        break;
    }
    ++m_drawnOnTake;
    lock.unlock();
    return Draw(drawing);
}

std::size_t SheetPainter::DrawnOnTake() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_drawnOnTake;
}

void SheetPainter::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        std::size_t next = SIZE_MAX;
        m_changed.wait(lock, [&] {
            for (std::size_t i = 0; i < m_jobs.size() && next == SIZE_MAX; ++i) {
                if (!m_jobs[i].done) {
                    next = i;
                }
            }
            return m_bStop || next != SIZE_MAX;
        });
        if (m_bStop) {
            return;
        }
        m_drawing = next;
        const SideDrawing drawing = m_jobs[next].drawing;
        lock.unlock();
        MadeImage image = Draw(drawing);
        lock.lock();
        // Ahead or Take may have moved the job meanwhile: m_drawing follows it.
        if (m_drawing < m_jobs.size()) {
            m_jobs[m_drawing].image = std::move(image);
            m_jobs[m_drawing].done = true;
        }
        m_drawing = SIZE_MAX;
        m_changed.notify_all();
    }
}

} // namespace sim
