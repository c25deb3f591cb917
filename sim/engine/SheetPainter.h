// Draws the images of generated sheets ahead, on a thread of its own, so that a feed inside an
// image read does not draw under the device's lock: once a sheet is fed, the next one's sides
// are drawn for the windows then set, and the feed takes them when it comes, if they were drawn
// for the same windows and sheet; anything else is drawn when it is taken, as before.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "sim/device/HostRecords.h"
#include "sim/image/MadeImage.h"

namespace sim {

// What a generated side is drawn from (GeneratedImage.h).
struct SideDrawing {
    ReceivedWindow window;
    unsigned sheet = 0;
    bool back = false;
    bool blank = false;
    DWORD pageLength = 0;

    bool SameAs(const SideDrawing& other) const;
};

class SheetPainter {
public:
    SheetPainter() = default;
    // Waits for the side being drawn, if any.
    ~SheetPainter();
    SheetPainter(const SheetPainter&) = delete;
    SheetPainter& operator=(const SheetPainter&) = delete;

    // Drawings to make ahead; they replace those still waiting or not taken, except those asked
    // again (drawn or being drawn already, they are kept).
    void Ahead(std::vector<SideDrawing> drawings);
    // Waits, at most timeout, until every drawing asked ahead is drawn; false when one is not.
    bool WaitDrawn(std::chrono::milliseconds timeout);
    // The sides a take had to draw itself, none having been drawn ahead for it.
    std::size_t DrawnOnTake() const;
    // The image of the side: the one drawn ahead for it, else drawn now.
    MadeImage Take(const SideDrawing& drawing);

private:
    struct Job {
        SideDrawing drawing;
        bool done = false;
        MadeImage image;
    };

    void Run();

    mutable std::mutex m_mutex;
    std::size_t m_drawnOnTake = 0;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    std::size_t m_drawing = SIZE_MAX; // index of the job the thread draws
    bool m_bStop = false;
    std::thread m_thread;
};

} // namespace sim
