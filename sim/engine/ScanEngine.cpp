// ScanEngine: the status word and feed conditions, feeding sheets and the stops within a page, the
// images made for each side and drawn ahead, the data arrived over time, and the answers to scan,
// buffer status, page status and image information, image reads, document status, patch code,
// control sheet and object position.
#include "sim/engine/ScanEngine.h"

#include <algorithm>
#include <cstdio>

#include "platform/kernel32/clock.h"
#include "sim/engine/Counters.h"
#include "sim/engine/Faults.h"
#include "sim/engine/SenseState.h"
#include "sim/image/GeneratedImage.h"

namespace sim {
namespace {

// A window byte is a side plus an image: bit 7 picks the back, bit 6 the second image of that
// side. The main window of a side with kSecondBit added gives its second one, so the back's is 80h
// | 40h = C0h.
constexpr BYTE kFrontMain = 0x00;
constexpr BYTE kBackMain = 0x80;
constexpr BYTE kSecondBit = 0x40;
constexpr BYTE kBackBit = 0x80;
constexpr DWORD kBufferStatusLength = 12;
constexpr DWORD kPageStatusLength = 6;
constexpr DWORD kPageImageInfoLength = 16;
constexpr DWORD kDocumentStatusLength = 6;
constexpr DWORD kPatchCodeLength = 6;
constexpr DWORD kControlSheetLength = 2;
// The largest count the buffer status reports: 0xFFFFFF says the device waits for a sheet.
constexpr DWORD kMostBuffered = 0xFFFFFE;
constexpr BYTE kDoubleFeedDetection = 0x10;   // byte 56
constexpr BYTE kDoubleFeedWaits = 0x08;       // byte 42
constexpr BYTE kFoldedCornerDetection = 0x10; // byte 42
constexpr BYTE kManualFeedBit = 0x40;         // byte 62

std::string PageViolation(const char* what, BYTE value, std::size_t held) {
    char text[128];
    std::snprintf(text, sizeof(text), "%s names page byte %02Xh; the job holds %zu sheet(s)", what, value,
                  held);
    return text;
}

// The answer carries no data, just the sense; a violation text goes with it when the host named a
// page the job does not hold.
ScanAnswer Refuse(const Sense& sense, std::string violation = {}) {
    ScanAnswer answer;
    answer.sense = sense;
    answer.violation = std::move(violation);
    return answer;
}

} // namespace

ScanEngine::ScanEngine(SharedDeviceMutex mutex, HostRecords& received, SenseState& sense, Counters& counters,
                       Faults& faults)
    : m_mutex(mutex), m_received(received), m_sense(sense), m_counters(counters), m_faults(faults),
      m_hopper(mutex) {}

// Arrived works from the present rate at each call, so a change also applies to sheets already
// fed, not just to later ones.
void ScanEngine::SetArrivalRate(DWORD bytesPerMs) {
    DeviceGuard lock(*m_mutex);
    m_arrivalRate = bytesPerMs;
}

void ScanEngine::SetFeedDelay(DWORD milliseconds) {
    DeviceGuard lock(*m_mutex);
    m_feedDelay = milliseconds;
}

bool ScanEngine::IsScanning() const {
    DeviceGuard lock(*m_mutex);
    return m_bScanning;
}

// Sheets the host has taken stay in m_job, because a sheet's place there is its number in the job;
// taking one out would shift the page numbers of those after it.
std::size_t ScanEngine::SheetsInJob() const {
    DeviceGuard lock(*m_mutex);
    return m_job.size();
}

DWORD ScanEngine::StatusWord() const {
    DeviceGuard lock(*m_mutex);
    // A forced word wins over the engine's own state, and the word of a stop wins over the
    // scanning states.
    if (const std::optional<DWORD> forced = m_faults.StatusWord()) {
        return *forced;
    }
    if (m_stopped) {
        return m_statusWord;
    }
    if (m_bScanning) {
        // Reads the consumed flags as the last command left them; nothing is worked out again
        // here.
        const bool held =
            std::any_of(m_job.begin(), m_job.end(), [](const ScannedSheet& s) { return !s.consumed; });
        if (!held && m_hopper.Empty()) {
            return status_words::Ready; // everything fed and taken
        }
        return m_bPaused ? status_words::Paused : status_words::Scanning;
    }
    return status_words::Ready;
}

// Describes the sheet the host last dealt with, and gives 0 while the job has no sheet. A sheet
// with both conditions, both detections being on, gives 02h | 04h = 06h.
BYTE ScanEngine::FeedConditions() const {
    DeviceGuard lock(*m_mutex);
    if (m_current >= m_job.size()) {
        return 0;
    }
    const Sheet& sheet = m_job[m_current].sheet;
    return static_cast<BYTE>((DoubleFeedSeen(sheet) ? 0x02 : 0) | (FoldedCornerSeen(sheet) ? 0x04 : 0));
}

// The field is a pointer to member, so one lookup serves bytes 42, 56 and 62. Without a front main
// window the result is 0, which turns off the detections and manual feed even when the back is
// scanned.
BYTE ScanEngine::FrontByte(BYTE ReceivedWindow::*field) const {
    const std::optional<ReceivedWindow> front = m_received.Window(kFrontMain);
    return front ? (*front).*field : 0;
}

// The sheet's own flag is not enough: the host must also have asked for the detection in the front
// window, or the double feed passes unnoticed.
bool ScanEngine::DoubleFeedSeen(const Sheet& sheet) const {
    return sheet.doubleFeed && (FrontByte(&ReceivedWindow::byte56) & kDoubleFeedDetection) != 0;
}

bool ScanEngine::FoldedCornerSeen(const Sheet& sheet) const {
    return sheet.foldedCorner && (FrontByte(&ReceivedWindow::byte42) & kFoldedCornerDetection) != 0;
}

bool ScanEngine::ManualFeed() const {
    return (FrontByte(&ReceivedWindow::byte62) & kManualFeedBit) != 0;
}

bool ScanEngine::PaperWaiting() const {
    return !m_carried.empty() || !m_hopper.Empty();
}

// Clearing m_bScanning keeps FeedIfDue from feeding more, and the kept sense is what BufferStatus
// and ReadImage answer until a SCAN, a release or a new window set clears it.
void ScanEngine::Stop(const Sense& sense, DWORD statusWord) {
    m_stopped = sense;
    m_statusWord = statusWord;
    m_bScanning = false;
}

// Tells the caller whether the sheet is new from the hopper. A carried sheet was counted when it
// was first fed, so counting it or drawing a fault for it again would be wrong. The flag is also
// true when the hopper gives nothing, so test the result first.
std::optional<Sheet> ScanEngine::TakeNext(bool* counted) {
    *counted = false;
    if (!m_carried.empty()) {
        Sheet sheet = std::move(m_carried.front());
        m_carried.pop_front();
        return sheet;
    }
    *counted = true;
    return m_hopper.Take();
}

// Called before data is handed out, so the read that reaches the stop still succeeds and the next
// request gets the sense. With 1000 bytes and a stop at 500, an offset of 400 goes on and an
// offset of 500 stops. A window readable to its end never stops here.
bool ScanEngine::StopsMidPage(ScannedSheet& sheet, BYTE window) {
    const DWORD readable = ReadableBeforeStop(sheet, window);
    if (sheet.windows[WindowIndex(window)].offset < readable || readable == ImageOf(sheet, window).size) {
        return false;
    }
    // The host has what came before the stop: a jam, or the cover opened.
    sheet.stopped = true;
    if (sheet.sheet.midPageStop == MidPageStop::CoverOpen) {
        m_sense.SetCoverOpen(true);
        Stop(senses::CoverOpen, status_words::Ready);
    } else {
        Stop(senses::JamAtLead, status_words::JamAtFeed);
    }
    return true;
}

// A mid-page stop cuts front windows to half their bytes, rounded down (1001 gives 500); back
// windows stay readable in full.
DWORD ScanEngine::ReadableBeforeStop(const ScannedSheet& sheet, BYTE window) const {
    const DWORD size = ImageOf(sheet, window).size;
    if (sheet.sheet.midPageStop == MidPageStop::None || (window & kBackBit) != 0) {
        return size;
    }
    return size / 2;
}

unsigned ScanEngine::ScanCommands() const {
    DeviceGuard lock(*m_mutex);
    return m_scanCommands;
}

unsigned ScanEngine::ReleaseCommands() const {
    DeviceGuard lock(*m_mutex);
    return m_releaseCommands;
}

// The result indexes the windows and images arrays of a sheet. Any other byte gives -1, so a byte
// from the host must be checked before ImageOf or an array is used with it.
int ScanEngine::WindowIndex(BYTE window) {
    switch (window) {
    case 0x00:
        return 0;
    case 0x80:
        return 1;
    case 0x40:
        return 2;
    case 0xC0:
        return 3;
    default:
        return -1;
    }
}

// Fills the four windows by one of two ways: a sheet with its own images is pointed at them
// whether or not the host set the window, while a generated one gets images just for the windows
// set. The rest keep size 0 and a null pointer.
void ScanEngine::PrepareImages(ScannedSheet& sheet) const {
    for (const BYTE window : {BYTE{0x00}, BYTE{0x80}, BYTE{0x40}, BYTE{0xC0}}) {
        SideImage& image = sheet.images[WindowIndex(window)];
        const bool back = (window & kBackBit) != 0;
        if (!sheet.sheet.Generated()) {
            const SheetSide& side = back ? sheet.sheet.back : sheet.sheet.front;
            const WindowImage& own = (window & kSecondBit) ? side.second : side.main;
            // No copy is made: the pointer goes into the bytes the sheet holds, which must stay
            // unchanged as long as the window can be read.
            image.data = own.data.data();
            image.size = static_cast<DWORD>(own.data.size());
            image.pixelsPerLine = own.pixelsPerLine;
            image.lines = own.lines;
            continue;
        }
        const std::optional<ReceivedWindow> received = m_received.Window(window);
        if (!received) {
            continue; // not scanned
        }
        // The back of a one-sided sheet is still an image when its window is set, but a blank one.
        const bool blank = back && !sheet.sheet.duplex;
        // DrawNextAhead describes its drawings with the same five values. Keep the two in step, or
        // what was drawn ahead no longer fits what is asked for here.
        image.made =
            m_painter.Take(SideDrawing{*received, sheet.sheet.number, back, blank, sheet.sheet.pageLength});
        image.data = image.made.Data();
        image.size = static_cast<DWORD>(image.made.size);
        image.pixelsPerLine = image.made.pixelsPerLine;
        // A side cut to no lines still has the window's width; its length is 0, not the window's.
        image.lines = image.made.lines;
    }
}

void ScanEngine::ReleaseImages(ScannedSheet& sheet) {
    // The host has taken the sheet: what it reads of it now lies past the ends of its windows.
    for (int i = 0; i < 4; ++i) {
        SideImage& image = sheet.images[i];
        // Images that belong to the sheet itself have no made bytes and are left alone.
        if (image.made.bytes) {
            image.made.bytes.reset();
            image.data = nullptr;
            // With the offset at the full size, a late read finds 0 bytes available and never
            // touches the null pointer. The size stays, so the page image information can still be
            // answered.
            sheet.windows[i].offset = image.size;
        }
    }
}

const ScanEngine::SideImage& ScanEngine::ImageOf(const ScannedSheet& sheet, BYTE window) const {
    return sheet.images[WindowIndex(window)];
}

// The main window decides: a side for which just the second window is set does not count as
// scanned.
bool ScanEngine::SideScanned(bool back) const {
    return m_received.Window(back ? kBackMain : kFrontMain).has_value();
}

// Takes both a blank side and a blank mode in that side's main window; a blank side without the
// mode is delivered like any other.
bool ScanEngine::SideBlankDiscarded(const ScannedSheet& sheet, bool back) const {
    const SheetSide& side = back ? sheet.sheet.back : sheet.sheet.front;
    const std::optional<ReceivedWindow> window = m_received.Window(back ? kBackMain : kFrontMain);
    return side.blank && window && window->blankMode != 0;
}

// The second window is chosen when the sheet asks for it and the host has set it; otherwise the
// main one is.
BYTE ScanEngine::DeliveredWindow(const ScannedSheet& sheet, bool back) const {
    const BYTE main = back ? kBackMain : kFrontMain;
    const SheetSide& side = back ? sheet.sheet.back : sheet.sheet.front;
    if (side.deliverSecond && m_received.Window(static_cast<BYTE>(main | kSecondBit))) {
        return static_cast<BYTE>(main | kSecondBit);
    }
    return main;
}

// One ended window is enough, since a side is delivered through its main or its second window. A
// side not scanned or discarded as blank has nothing to wait for.
bool ScanEngine::SideConsumed(const ScannedSheet& sheet, bool back) const {
    const BYTE main = back ? kBackMain : kFrontMain;
    return !SideScanned(back) || SideBlankDiscarded(sheet, back) || sheet.windows[WindowIndex(main)].ended ||
           sheet.windows[WindowIndex(static_cast<BYTE>(main | kSecondBit))].ended;
}

// The flag is derived from the window states, so it must be refreshed after these change and
// before a decision rests on it.
void ScanEngine::UpdateConsumed(ScannedSheet& sheet) const {
    sheet.consumed = SideConsumed(sheet, false) && SideConsumed(sheet, true);
}

DWORD ScanEngine::Arrived(const ScannedSheet& sheet, BYTE window) const {
    const DWORD size = ImageOf(sheet, window).size;
    // Worked example: fed at tick 1000 with a delay of 50 and a rate of 100, at tick 1080 the
    // start is 1050 and 30 * 100 = 3000 bytes have arrived, or the whole size if that is smaller.
    const ULONGLONG start = sheet.fedAt + m_feedDelay;
    const ULONGLONG now = GetTickCount64();
    // Must come before the subtraction below, which is unsigned and would wrap to a huge count.
    if (now < start) {
        return 0;
    }
    if (m_arrivalRate == 0) {
        return size;
    }
    // The product is 64 bits wide and is cut to the size before it is narrowed, so a long wait
    // cannot overflow the DWORD.
    const ULONGLONG arrived = (now - start) * m_arrivalRate;
    return static_cast<DWORD>(std::min<ULONGLONG>(arrived, size));
}

bool ScanEngine::AllArrived(const ScannedSheet& sheet, BYTE window) const {
    return Arrived(sheet, window) == ImageOf(sheet, window).size;
}

// The width of the image itself goes first; the window's width is the fallback, and 0 means the
// window is not set either.
DWORD ScanEngine::PixelsOf(const ScannedSheet* sheet, BYTE window) const {
    if (sheet != nullptr && ImageOf(*sheet, window).pixelsPerLine != 0) {
        return ImageOf(*sheet, window).pixelsPerLine;
    }
    const std::optional<ReceivedWindow> received = m_received.Window(window);
    return received ? received->ImagePixelsPerLine() : 0;
}

DWORD ScanEngine::LinesOf(const ScannedSheet& sheet, BYTE window) const {
    const SideImage& image = ImageOf(sheet, window);
    // For a generated sheet 0 lines is a real length and is returned as such; for the sheet's own
    // image it means not given, and the length is worked out below.
    if (image.lines != 0 || sheet.sheet.Generated()) {
        return image.lines;
    }
    const std::optional<ReceivedWindow> received = m_received.Window(window);
    if (!received) {
        return 0;
    }
    const DWORD bytesPerLine = received->BytesPerLine(PixelsOf(&sheet, window));
    // Whole lines only: 25500 bytes at 255 a line give 100. The test keeps a zero width from
    // dividing by zero.
    return bytesPerLine == 0 ? 0 : image.size / bytesPerLine;
}

// With 300 sheets in the job, low byte 05h fits sheets 5 and 261, and 261 is found first. The
// pointer goes into m_job, which feeding can grow, so it must not be used after FeedIfDue. When
// nothing fits, the index is left as it was.
ScanEngine::ScannedSheet* ScanEngine::SheetForIndex(BYTE lowByte, std::size_t* index) {
    // Page fields carry the low byte of the page number: the latest sheet with that low byte.
    for (std::size_t i = m_job.size(); i-- > 0;) {
        if (static_cast<BYTE>(i) == lowByte) {
            *index = i;
            return &m_job[i];
        }
    }
    return nullptr;
}

// A turn of the loop feeds at most one sheet, and the next turn usually returns because that sheet
// is still to be read. It goes round again when a sheet is consumed at once, as when its scanned
// sides are discarded as blank.
void ScanEngine::FeedIfDue(std::size_t serving) {
    while (m_bScanning && !m_bPaused && !m_stopped) {
        for (std::size_t i = 0; i < m_job.size(); ++i) {
            ScannedSheet& sheet = m_job[i];
            UpdateConsumed(sheet);
            // One sheet still to be read holds the feeder.
            if (!sheet.consumed) {
                return;
            }
            // The sheet being served keeps its images through this call; a later call that gets
            // this far without naming it frees them.
            if (i != serving) {
                ReleaseImages(sheet);
            }
        }
        // Reached once the sheets are consumed, so the host gets the whole double-fed sheet before
        // the stop. The stopped mark lets the next SCAN go past this sheet instead of stopping on
        // it again.
        if (!m_job.empty() && !m_job.back().stopped && DoubleFeedSeen(m_job.back().sheet) &&
            (FrontByte(&ReceivedWindow::byte42) & kDoubleFeedWaits) == 0) {
            // A double feed of the stopping kind: the sheet has been read, the feeder stops.
            m_job.back().stopped = true;
            Stop(senses::DoubleFeed, status_words::DoubleFeedStop);
            return;
        }
        bool counted = false;
        std::optional<Sheet> next = TakeNext(&counted);
        // An empty feeder does not end the scan: m_bScanning stays set, so a sheet loaded later is
        // fed by a later command.
        if (!next) {
            return;
        }
        // Counted before the fault is looked up, so a sheet that jams counts as well.
        if (counted) {
            m_counters.CountSheet();
        }
        // Faults are looked up by the hopper's count of fed sheets. The faulted sheet is dropped
        // without entering m_job, so it uses up no page number.
        if (const std::optional<SheetFault> fault =
                counted ? m_faults.TakeSheetFault(m_hopper.Fed()) : std::nullopt) {
            // The sheet never makes it through: the scan stops until the host starts it again.
            switch (*fault) {
            case SheetFault::Jam:
                m_stopped = senses::JamAtLead;
                m_statusWord = status_words::JamAtFeed;
                break;
            case SheetFault::Skew:
                m_stopped = senses::SkewError;
                m_statusWord = status_words::JamAtDischarge;
                break;
            case SheetFault::DoubleFeed:
                m_stopped = senses::DoubleFeed;
                m_statusWord = status_words::DoubleFeedStop;
                break;
            case SheetFault::CoverOpen:
                m_stopped = senses::CoverOpen;
                m_statusWord = status_words::Ready;
                m_sense.SetCoverOpen(true);
                break;
            }
            m_bScanning = false;
            return;
        }
        ScannedSheet scanned;
        scanned.fedAt = GetTickCount64();
        scanned.sheet = std::move(*next);
        // A double feed or folded corner of the waiting kind holds the feeder until the next SCAN.
        const BYTE byte42 = FrontByte(&ReceivedWindow::byte42);
        // The sheet that causes the pause still joins the job and can be read; the pause ends the
        // loop before the one after it is fed. A folded corner pauses without regard to the
        // waiting bit, which matters for double feeds alone.
        if ((DoubleFeedSeen(scanned.sheet) && (byte42 & kDoubleFeedWaits) != 0) ||
            FoldedCornerSeen(scanned.sheet)) {
            m_bPaused = true;
        }
        // Stored first, prepared after, so that the images are set up in the job's own copy of the
        // sheet.
        m_job.push_back(std::move(scanned));
        // Made once per side here; every read serves it in place.
        PrepareImages(m_job.back());
        // While the host reads this sheet, the one after it can be drawn.
        DrawNextAhead();
    }
}

void ScanEngine::DrawAhead() {
    DeviceGuard lock(*m_mutex);
    DrawNextAhead();
}

// Looks at the next sheet without taking it, in the order TakeNext uses: a carried sheet hides the
// hopper, even when it is not generated and there is nothing to draw.
void ScanEngine::DrawNextAhead() {
    std::optional<Sheet> next;
    if (!m_carried.empty()) {
        const Sheet& carried = m_carried.front();
        if (carried.Generated()) {
            next = MakeGeneratedSheet(carried.number, carried.duplex, carried.pageLength);
        }
    } else {
        m_hopper.Change(0, [&](Sheet& sheet) {
            if (sheet.Generated()) {
                // A fresh sheet made from number, sides and length is enough to describe the
                // drawings; the one in the hopper stays as it is.
                next = MakeGeneratedSheet(sheet.number, sheet.duplex, sheet.pageLength);
            }
        });
    }
    if (!next || !next->Generated()) {
        return;
    }
    std::vector<SideDrawing> drawings;
    for (const auto& [window, received] : m_received.LikelyWindows()) {
        const bool back = (window & kBackBit) != 0;
        drawings.push_back({received, next->number, back, back && !next->duplex, next->pageLength});
    }
    m_painter.Ahead(std::move(drawings));
}

// Starts a scan, or resumes one after a pause or a stop, with the numbering going on. Both
// refusals come before any state is cleared, so a refused SCAN leaves an earlier stop in force,
// though it is counted.
std::optional<Sense> ScanEngine::Scan() {
    DeviceGuard lock(*m_mutex);
    ++m_scanCommands;
    if (!m_received.Window(kFrontMain) && !m_received.Window(kBackMain)) {
        return senses::InvalidWindowCombination;
    }
    bool held = false;
    for (ScannedSheet& sheet : m_job) {
        UpdateConsumed(sheet);
        held = held || !sheet.consumed;
    }
    // Three things let a SCAN through: paper to feed, a sheet not fully read, or manual feed,
    // where the sheet may come later.
    if (!PaperWaiting() && !held && !ManualFeed()) {
        return senses::MediumNotPresent;
    }
    m_stopped.reset();
    m_bScanning = true;
    m_bPaused = false;
    // Feeds at once if nothing is left to read, so the first sheet's arrival time runs from the
    // SCAN.
    FeedIfDue();
    return std::nullopt;
}

// Ends feeding but keeps the job, so sheets already fed can still be read.
void ScanEngine::ReleaseUnit() {
    DeviceGuard lock(*m_mutex);
    ++m_releaseCommands;
    m_bScanning = false;
    m_bPaused = false;
    m_stopped.reset();
}

void ScanEngine::WindowsChanged() {
    DeviceGuard lock(*m_mutex);
    m_bScanning = false;
    m_bPaused = false;
    m_stopped.reset();
    // A sheet fed ahead and not yet read stays in the paper path for the next job, its images
    // made again for the windows that job sets.
    for (std::size_t i = m_job.size(); i-- > 0;) {
        const ScannedSheet& sheet = m_job[i];
        const bool untouched =
            std::all_of(std::begin(sheet.windows), std::end(sheet.windows),
                        [](const WindowState& state) { return state.offset == 0 && !state.ended; });
        if (!untouched || sheet.stopped) {
            break;
        }
        m_carried.push_front(sheet.sheet);
    }
    m_job.clear();
    // The next job numbers from 0 again, so the current sheet must not point into the old one.
    m_current = 0;
}

// Reports the first sheet not yet consumed, and its front before its back. Asking also drives the
// feeder, as image reads and page status do.
ScanAnswer ScanEngine::BufferStatus() {
    DeviceGuard lock(*m_mutex);
    if (m_stopped) {
        return Refuse(*m_stopped);
    }
    FeedIfDue();
    ScanAnswer answer;
    answer.data.assign(kBufferStatusLength, 0);
    // The length field does not count its own three bytes: 12 - 3 = 9.
    Put24(&answer.data[0], kBufferStatusLength - 3);
    for (std::size_t i = 0; i < m_job.size(); ++i) {
        ScannedSheet& sheet = m_job[i];
        UpdateConsumed(sheet);
        if (sheet.consumed) {
            continue;
        }
        // The sheet is not consumed, so when its front is done the back is what remains.
        const bool back = SideConsumed(sheet, false);
        const BYTE window = DeliveredWindow(sheet, back);
        const WindowState& state = sheet.windows[WindowIndex(window)];
        const DWORD arrived = Arrived(sheet, window);
        if (StopsMidPage(sheet, window)) {
            return Refuse(*m_stopped);
        }
        answer.data[4] = window;
        const DWORD readable = std::min(arrived, ReadableBeforeStop(sheet, window));
        // What has arrived less what was read: 3000 arrived and 1000 read give 2000. The inner
        // minimum keeps the subtraction from going below zero, and the outer one keeps the count
        // clear of the value that means waiting.
        Put24(&answer.data[9], std::min<DWORD>(readable - std::min(readable, state.offset), kMostBuffered));
        m_current = i;
        return answer;
    }
    // In manual feed the device waits for the next sheet without limit: nothing buffered yet.
    if (!PaperWaiting() && !(m_bScanning && ManualFeed())) {
        return Refuse(senses::MediumNotPresent);
    }
    return answer;
}

// A page the job does not hold is also recorded as a violation; a bad window byte or a side not
// scanned is just refused.
ScanAnswer ScanEngine::PageStatus(BYTE page, BYTE window) {
    DeviceGuard lock(*m_mutex);
    if (WindowIndex(window) < 0) {
        return Refuse(senses::InvalidFieldInCdb);
    }
    std::size_t index = 0;
    ScannedSheet* sheet = SheetForIndex(page, &index);
    if (sheet == nullptr) {
        return Refuse(senses::InvalidFieldInCdb, PageViolation("page status", page, m_job.size()));
    }
    const bool back = (window & kBackBit) != 0;
    if (!SideScanned(back)) {
        return Refuse(senses::InvalidFieldInCdb);
    }
    ScanAnswer answer;
    answer.data.assign(kPageStatusLength, 0);
    if (SideBlankDiscarded(*sheet, back)) {
        answer.data[0] = 0x80;
    }
    const std::optional<ReceivedWindow> main = m_received.Window(back ? kBackMain : kFrontMain);
    const SheetSide& side = back ? sheet->sheet.back : sheet->sheet.front;
    if ((window & kSecondBit) == 0 && main && main->colorMode != 0 && !side.deliverSecond) {
        answer.data[3] = 0x80;
    }
    // From here on the page image information and the feed conditions refer to this sheet.
    m_current = index;
    FeedIfDue();
    return answer;
}

// Takes no page: the sheet is the one the last buffer status, page status or image read settled
// on. Before a job has its first sheet, the size comes from the window as the host set it.
ScanAnswer ScanEngine::PageImageInfo(BYTE window) {
    DeviceGuard lock(*m_mutex);
    if (WindowIndex(window) < 0 || !m_received.Window(window)) {
        return Refuse(senses::InvalidFieldInCdb);
    }
    ScanAnswer answer;
    answer.data.assign(kPageImageInfoLength, 0);
    if (m_current < m_job.size()) {
        const ScannedSheet& sheet = m_job[m_current];
        Put32(&answer.data[0], PixelsOf(&sheet, window));
        // The length of a side is known once it has been scanned to its end.
        Put32(&answer.data[4], AllArrived(sheet, window) ? LinesOf(sheet, window) : 0);
    } else {
        const ReceivedWindow received = *m_received.Window(window);
        Put32(&answer.data[0], received.ImagePixelsPerLine());
        Put32(&answer.data[4], received.Lines());
    }
    return answer;
}

// Serves a chunk and moves the window on. With 1000 bytes, 600 of them arrived, reads of 400 give
// 400 with no sense, then 200 with ILI and residue 200; once the rest is there, a third gives 400
// with EOM and residue 0.
ScanAnswer ScanEngine::ReadImage(BYTE page, BYTE window, DWORD count) {
    DeviceGuard lock(*m_mutex);
    if (m_stopped) {
        return Refuse(*m_stopped);
    }
    if (WindowIndex(window) < 0 || !m_received.Window(window)) {
        return Refuse(senses::InvalidFieldInCdb);
    }
    std::size_t index = 0;
    ScannedSheet* sheet = SheetForIndex(page, &index);
    if (sheet == nullptr) {
        return Refuse(senses::InvalidFieldInCdb, PageViolation("image read", page, m_job.size()));
    }
    const SideImage& image = ImageOf(*sheet, window);
    WindowState& state = sheet->windows[WindowIndex(window)];
    const DWORD readable = ReadableBeforeStop(*sheet, window);
    if (StopsMidPage(*sheet, window)) {
        return Refuse(*m_stopped);
    }
    // Held to the part before a mid-page stop, so such a window never reaches its size and cannot
    // end with EOM.
    const DWORD arrived = std::min(Arrived(*sheet, window), readable);
    const DWORD available = arrived - std::min(arrived, state.offset);
    // A forced empty read leaves the offset where it was, so the host loses no data and can ask
    // again.
    const DWORD taken = m_faults.TakeEmptyRead() ? 0 : std::min(count, available);
    ScanAnswer answer;
    if (taken != 0) {
        answer.view = ByteView{image.data + state.offset, taken};
    }
    state.offset += taken;
    // Ending a window here is what makes its side consumed and, through the calls below, lets the
    // next sheet be fed.
    if (state.offset == image.size && arrived == image.size && taken == available) {
        state.ended = true;
        Sense sense;
        sense.eom = true;
        sense.information = count - taken;
        answer.sense = sense;
    } else if (taken < count) {
        Sense sense;
        sense.ili = true;
        sense.information = count - taken;
        answer.sense = sense;
    }
    m_current = index;
    // Must come after the window state is set and before feeding, which may move the sheets in
    // m_job and leave this pointer stale.
    UpdateConsumed(*sheet);
    FeedIfDue(index); // the answer still points into this sheet's image
    return answer;
}

ScanAnswer ScanEngine::DocumentStatus() const {
    DeviceGuard lock(*m_mutex);
    ScanAnswer answer;
    answer.data.assign(kDocumentStatusLength, 0);
    // Bit 5 says paper is waiting, carried sheets included; the hopper's size code shares the
    // byte.
    answer.data[0] = static_cast<BYTE>((PaperWaiting() ? 0x20 : 0) | m_hopper.SizeCode());
    return answer;
}

ScanAnswer ScanEngine::PatchCode(BYTE page, BYTE side) {
    DeviceGuard lock(*m_mutex);
    if (side != 0x00 && side != kBackBit) {
        return Refuse(senses::InvalidFieldInCdb);
    }
    // The host names the sheet by its page number less two.
    std::size_t index = 0;
    // Page number 5 is sent as 3 and gives index 4. The cast wraps as the page byte does: page 1
    // is sent as FFh and comes to index 0.
    const ScannedSheet* sheet = SheetForIndex(static_cast<BYTE>(page + 1), &index);
    if (sheet == nullptr) {
        return Refuse(senses::InvalidFieldInCdb, PageViolation("patch-code read", page, m_job.size()));
    }
    ScanAnswer answer;
    answer.data.assign(kPatchCodeLength, 0);
    // The firmware writes this record in the host's (little-endian) order, unlike the others.
    const DWORD code = side ? sheet->sheet.back.patchCode : sheet->sheet.front.patchCode;
    // The code fills bytes 2 to 5, low byte first; the first two bytes stay 0.
    for (int i = 0; i < 4; ++i) {
        answer.data[2 + i] = static_cast<BYTE>(code >> (8 * i));
    }
    return answer;
}

ScanAnswer ScanEngine::ControlSheet(BYTE page, BYTE side) {
    DeviceGuard lock(*m_mutex);
    if (side != 0x00 && side != kBackBit) {
        return Refuse(senses::InvalidFieldInCdb);
    }
    // The host names the sheet by its 1-based page number.
    std::size_t index = 0;
    // Wraps the other way: page 256 is sent as 00h, which gives FFh and finds index 255.
    const ScannedSheet* sheet = SheetForIndex(static_cast<BYTE>(page - 1), &index);
    if (sheet == nullptr) {
        return Refuse(senses::InvalidFieldInCdb, PageViolation("control-sheet read", page, m_job.size()));
    }
    ScanAnswer answer;
    answer.data.assign(kControlSheetLength, 0);
    // Little-endian, as the patch-code record: the low byte is the request type.
    const WORD word = side ? sheet->sheet.back.controlSheet : sheet->sheet.front.controlSheet;
    answer.data[0] = static_cast<BYTE>(word);
    answer.data[1] = static_cast<BYTE>(word >> 8);
    return answer;
}

// Moves no paper and changes no state: a load just checks that the hopper has a sheet, and the
// feed itself is left to SCAN.
std::optional<Sense> ScanEngine::ObjectPosition(bool load) {
    DeviceGuard lock(*m_mutex);
    if (load && m_hopper.Empty()) {
        return senses::MediumNotPresent;
    }
    return std::nullopt;
}

} // namespace sim
