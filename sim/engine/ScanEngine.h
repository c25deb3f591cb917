// The scan state machine. SCAN feeds the sheets of the hopper one at a time; each side of the
// sheet is scanned into the windows the host set, its data arriving over platform time at the
// configured rate, so that a read can find only part of it. The host learns what is buffered
// (GET DATA BUFFER STATUS), what each window holds (page status, page image information) and
// reads the image in chunks: a read that finds less than it asked for ends with ILI, the read that
// reaches the end of a window's data with EOM, both with the residue. The next sheet is fed when
// the host has taken the current one; an empty hopper at the end answers MEDIUM NOT PRESENT.
//
// A window's image is the sheet's own, or for a generated sheet the one made for the window when
// the sheet is fed (GeneratedImage.h): made once a side, served to every read in place, freed once
// the host has taken the sheet.
//
// Sheets are numbered from 0 within a job (a SET WINDOW starts a new job; a SCAN after a pause
// goes on with the numbering). The page fields name them as the host's page engine sends them:
// image reads and page status by page number - 1, the control-sheet read by the page number, the
// patch-code read by the page number - 2; the page image information always describes the sheet
// the host dealt with last. A page the job does not hold is refused and recorded as a violation.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sim/device/DeviceMutex.h"
#include "sim/device/HostRecords.h"
#include "sim/engine/Hopper.h"
#include "sim/engine/Sense.h"
#include "sim/engine/SheetPainter.h"
#include "sim/image/MadeImage.h"

namespace sim {

class Counters;
class Faults;
class SenseState;

// The answer of one scan command: data (maybe short) and a sense for CHECK CONDITION.
struct ScanAnswer {
    Bytes data;
    // Image data served in place from the device's memory instead of data; valid while the
    // command is carried out under the device's lock.
    ByteView view;
    std::optional<Sense> sense;
    // Set when the host asked for something it cannot mean (a page the device does not hold).
    std::string violation;
};

// The scanner status word (vendor read E0h code 01h, bytes 4 to 7).
namespace status_words {
constexpr DWORD Ready = 0x10000000;
constexpr DWORD Scanning = 0x0A000000;
constexpr DWORD Paused = 0x0B000000;
constexpr DWORD JamAtFeed = 0x11000000;
constexpr DWORD JamAtDischarge = 0x12000000;
constexpr DWORD DoubleFeedStop = 0x16000000;
constexpr DWORD FoldedCornerStop = 0x18000000;
} // namespace status_words

class ScanEngine {
public:
    ScanEngine(SharedDeviceMutex mutex, HostRecords& received, SenseState& sense, Counters& counters,
               Faults& faults);

    Hopper& GetHopper() { return m_hopper; }

    // Data arrives at this many bytes per millisecond of platform time per window; 0 (the
    // default): a side's data is all there when its sheet is fed.
    void SetArrivalRate(DWORD bytesPerMs);
    // Platform time between a feed and the first data of the sheet.
    void SetFeedDelay(DWORD milliseconds);

    bool IsScanning() const;
    // Sheets of this job the device holds or has released (job = since the last SET WINDOW).
    std::size_t SheetsInJob() const;
    DWORD StatusWord() const;
    // Feed status byte 1: bit 1 double feed, bit 2 folded corner of the current sheet.
    BYTE FeedConditions() const;
    unsigned ScanCommands() const;
    unsigned ReleaseCommands() const;

    // Device side, one per command.
    std::optional<Sense> Scan();
    void ReleaseUnit();
    // A SET WINDOW (empty or not) while no scan runs starts a new job.
    void WindowsChanged();
    // The next sheet to feed drawn ahead for the windows set (or, between jobs, for those of the
    // job before), so that its feed does not draw it: called when sheets are loaded, for a job's
    // first sheet, whose windows come just before the SCAN that feeds it.
    void DrawAhead();
    // Waits, at most timeout, until the sides asked ahead are drawn; false when one is not.
    bool WaitDrawn(std::chrono::milliseconds timeout) { return m_painter.WaitDrawn(timeout); }
    // The sides of generated sheets drawn at their feed, none having been drawn ahead for them.
    std::size_t SidesDrawnAtFeed() const { return m_painter.DrawnOnTake(); }
    ScanAnswer BufferStatus();
    ScanAnswer PageStatus(BYTE page, BYTE window);
    ScanAnswer PageImageInfo(BYTE window);
    ScanAnswer ReadImage(BYTE page, BYTE window, DWORD count);
    ScanAnswer DocumentStatus() const;
    ScanAnswer PatchCode(BYTE page, BYTE side);
    ScanAnswer ControlSheet(BYTE page, BYTE side);
    std::optional<Sense> ObjectPosition(bool load);

private:
    struct WindowState {
        DWORD offset = 0;
        bool ended = false;
    };
    // What a window of a fed sheet delivers: the sheet's own image or one made at feed time.
    struct SideImage {
        const BYTE* data = nullptr;
        DWORD size = 0;
        DWORD pixelsPerLine = 0; // 0: the window's
        DWORD lines = 0;         // 0: from the size and the window's bytes per line
        MadeImage made;
    };
    struct ScannedSheet {
        Sheet sheet;
        ULONGLONG fedAt = 0;
        WindowState windows[4]; // 00h, 80h, 40h, C0h
        SideImage images[4];
        bool consumed = false;
        // A stop the sheet caused (double feed after it, or mid-page) has happened.
        bool stopped = false;
    };

    static int WindowIndex(BYTE window);
    // Points each window of a sheet just fed at its image, making those of a generated sheet (or
    // taking them from the painter, which drew them ahead).
    void PrepareImages(ScannedSheet& sheet) const;
    // The next sheet to feed, when it is a generated one, drawn ahead for the windows set.
    void DrawNextAhead();
    // Frees the images made for a sheet the host has taken; their sizes stay.
    static void ReleaseImages(ScannedSheet& sheet);
    const SideImage& ImageOf(const ScannedSheet& sheet, BYTE window) const;
    bool SideScanned(bool back) const;
    bool SideBlankDiscarded(const ScannedSheet& sheet, bool back) const;
    bool SideConsumed(const ScannedSheet& sheet, bool back) const;
    BYTE DeliveredWindow(const ScannedSheet& sheet, bool back) const;
    DWORD Arrived(const ScannedSheet& sheet, BYTE window) const;
    bool AllArrived(const ScannedSheet& sheet, BYTE window) const;
    DWORD PixelsOf(const ScannedSheet* sheet, BYTE window) const;
    DWORD LinesOf(const ScannedSheet& sheet, BYTE window) const;
    ScannedSheet* SheetForIndex(BYTE lowByte, std::size_t* index);
    void UpdateConsumed(ScannedSheet& sheet) const;
    // Feeds the next sheet when the current one is taken and feeding goes on; applies the sheet
    // faults of the fed sheet. Frees the images of the sheets taken, but for the one (an index of
    // the job) an answer is being served from.
    void FeedIfDue(std::size_t serving = SIZE_MAX);
    // The next sheet to feed: one kept from the last job first, then the hopper's.
    std::optional<Sheet> TakeNext(bool* counted);
    // The scan stops with this sense and status word until the host starts it again.
    void Stop(const Sense& sense, DWORD statusWord);
    // Byte of the front main window the host set (0 when none).
    BYTE FrontByte(BYTE ReceivedWindow::*field) const;
    bool DoubleFeedSeen(const Sheet& sheet) const;
    bool FoldedCornerSeen(const Sheet& sheet) const;
    // The host asked for manual feed: an empty feeder is waited for, not reported.
    bool ManualFeed() const;
    bool PaperWaiting() const;
    // How much of a window the host may read before a mid-page stop.
    DWORD ReadableBeforeStop(const ScannedSheet& sheet, BYTE window) const;
    // The host has read a window up to its sheet's mid-page stop: the scan stops now.
    bool StopsMidPage(ScannedSheet& sheet, BYTE window);

    SharedDeviceMutex m_mutex;
    HostRecords& m_received;
    SenseState& m_sense;
    Counters& m_counters;
    Faults& m_faults;
    Hopper m_hopper;
    DWORD m_arrivalRate = 0;
    DWORD m_feedDelay = 0;
    bool m_bScanning = false;
    bool m_bPaused = false;
    std::optional<Sense> m_stopped; // a jam, skew or double feed that ended the scan
    DWORD m_statusWord = status_words::Ready;
    std::vector<ScannedSheet> m_job;
    // Sheets fed ahead that the last job ended before touching: still in the paper path, they
    // come first in the next job.
    std::deque<Sheet> m_carried;
    std::size_t m_current = 0; // the sheet the page image information refers to
    unsigned m_scanCommands = 0;
    unsigned m_releaseCommands = 0;
    // Last: its thread ends before the rest goes.
    mutable SheetPainter m_painter;
};

} // namespace sim
