// HostRecords: a window decoded from its descriptor and the sizes read from it, and the records
// the host sent, kept and handed out.
#include "sim/device/HostRecords.h"

namespace sim {

// Turns the window descriptors the host sends into frame sizes, and keeps them with its other
// records for inspection. DecodeWindow fills a ReceivedWindow from the raw bytes, and AddWindow
// files it both in the history and in the current set under its id. Getters hand out copies made
// under the shared device lock, so a result stays as it was while the host goes on sending. Sizes
// are 1/1200 inch times dpi, rounded down: a width of 10200 at 300 dpi is 2550 pixels.
DWORD ReceivedWindow::PixelsPerLine() const {
    return static_cast<DWORD>(static_cast<ULONGLONG>(width) * xRes / 1200);
}

// The product is taken in 64 bits because the length can be any 32-bit value from the wire; 13200
// at 300 dpi gives 3300 lines.
DWORD ReceivedWindow::Lines() const {
    return static_cast<DWORD>(static_cast<ULONGLONG>(length) * yRes / 1200);
}

// A 1-bit line drops the pixels that fill no whole byte: 2550 pixels make 318 bytes. Any depth
// other than 1 or 8 counts as three bytes a pixel.
DWORD ReceivedWindow::BytesPerLine(DWORD pixels) const {
    if (bitsPerPixel == 1) {
        return pixels / 8;
    }
    if (bitsPerPixel == 8) {
        return pixels;
    }
    return pixels * 3;
}

// For 1-bit, 2550 becomes 2544, which still gives the same 318 bytes in BytesPerLine.
DWORD ReceivedWindow::ImagePixelsPerLine() const {
    const DWORD pixels = PixelsPerLine();
    return bitsPerPixel == 1 ? pixels / 8 * 8 : pixels;
}

// Rounded down separately from the width, so offset plus width can fall a pixel short of the
// converted right edge.
DWORD ReceivedWindow::LeftPixels() const {
    return static_cast<DWORD>(static_cast<ULONGLONG>(upperLeftX) * xRes / 1200);
}

DWORD ReceivedWindow::TopLines() const {
    return static_cast<DWORD>(static_cast<ULONGLONG>(upperLeftY) * yRes / 1200);
}

// The compression byte alone is not enough: a 1-bit window carrying 81h is not JPEG.
bool ReceivedWindow::Jpeg() const {
    return compression == 0x81 && (bitsPerPixel == 8 || bitsPerPixel == 24);
}

// The size check covers every fixed offset read below, the highest being 62. On false the window
// is left untouched.
bool DecodeWindow(const Bytes& descriptor, WORD blockLength, ReceivedWindow* window) {
    if (descriptor.size() < 66) {
        return false;
    }
    const BYTE* p = descriptor.data();
    window->id = p[0];
    window->blockLength = blockLength;
    window->descriptor = descriptor;
    window->xRes = Get16(p + 2);
    window->yRes = Get16(p + 4);
    window->upperLeftX = Get32(p + 6);
    window->upperLeftY = Get32(p + 10);
    window->width = Get32(p + 14);
    window->length = Get32(p + 18);
    window->composition = p[25];
    window->bitsPerPixel = p[26];
    window->compression = p[32];
    window->compressionArg = p[33];
    window->byte46 = p[46];
    window->gammaCorrection = p[44];
    window->byte41 = p[41];
    window->byte42 = p[42];
    window->byte56 = p[56];
    window->continuousPage = p[57];
    window->byte62 = p[62];
    // Bytes past the 66-byte form are read only when present; otherwise they are set to 0, so a
    // reused window keeps no old value.
    window->blankMode = descriptor.size() > 68 ? p[68] : 0;
    window->colorMode = descriptor.size() > 69 ? p[69] : 0;
    return true;
}

HostRecords::HostRecords(SharedDeviceMutex mutex) : m_mutex(std::move(mutex)) {}

std::optional<ReceivedWindow> HostRecords::Window(BYTE id) const {
    DeviceGuard lock(*m_mutex);
    const auto found = m_windows.find(id);
    if (found == m_windows.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::map<BYTE, ReceivedWindow> HostRecords::Windows() const {
    DeviceGuard lock(*m_mutex);
    return m_windows;
}

// Empty as well when no window was ever set, or after Clear, which drops the saved set too.
std::map<BYTE, ReceivedWindow> HostRecords::LikelyWindows() const {
    DeviceGuard lock(*m_mutex);
    return m_windows.empty() ? m_cleared : m_windows;
}

std::vector<ReceivedWindow> HostRecords::WindowHistory() const {
    DeviceGuard lock(*m_mutex);
    return m_history;
}

unsigned HostRecords::EmptySetWindows() const {
    DeviceGuard lock(*m_mutex);
    return m_emptySetWindows;
}

std::vector<GammaTable> HostRecords::GammaTables() const {
    DeviceGuard lock(*m_mutex);
    return m_gamma;
}

std::vector<ImprinterRecord> HostRecords::Imprinters() const {
    DeviceGuard lock(*m_mutex);
    return m_imprinters;
}

std::optional<Bytes> HostRecords::PatchCodeRecord() const {
    DeviceGuard lock(*m_mutex);
    return m_patchCode;
}

std::vector<WORD> HostRecords::PatchCodeFields() const {
    DeviceGuard lock(*m_mutex);
    std::vector<WORD> fields;
    // The last field takes bytes 8 and 9, hence the 10. A missing or shorter record gives an empty
    // list, never a partial one.
    if (m_patchCode && m_patchCode->size() >= 10) {
        for (std::size_t offset : {2, 4, 6, 8}) {
            fields.push_back(Get16(m_patchCode->data() + offset));
        }
    }
    return fields;
}

std::optional<ClockRecord> HostRecords::Clock() const {
    DeviceGuard lock(*m_mutex);
    return m_clock;
}

std::optional<WORD> HostRecords::ManualFeedTimeout() const {
    DeviceGuard lock(*m_mutex);
    return m_manualFeedTimeout;
}

void HostRecords::Clear() {
    DeviceGuard lock(*m_mutex);
    m_windows.clear();
    m_cleared.clear();
    m_history.clear();
    m_emptySetWindows = 0;
    m_gamma.clear();
    m_imprinters.clear();
    m_patchCode.reset();
    m_clock.reset();
    m_manualFeedTimeout.reset();
}

void HostRecords::ClearWindows() {
    DeviceGuard lock(*m_mutex);
    // A second empty SET WINDOW in a row must not replace the saved set with an empty one.
    if (!m_windows.empty()) {
        m_cleared = std::move(m_windows);
    }
    // A moved-from map has no guaranteed content, so it is emptied explicitly.
    m_windows.clear();
    ++m_emptySetWindows;
}

void HostRecords::AddWindow(ReceivedWindow window) {
    DeviceGuard lock(*m_mutex);
    // Copied before the move below takes the descriptor. The history keeps repeats of an id, while
    // the map keeps the latest.
    m_history.push_back(window);
    m_windows[window.id] = std::move(window);
}

void HostRecords::AddGamma(GammaTable table) {
    DeviceGuard lock(*m_mutex);
    m_gamma.push_back(std::move(table));
}

void HostRecords::AddImprinter(ImprinterRecord record) {
    DeviceGuard lock(*m_mutex);
    m_imprinters.push_back(std::move(record));
}

void HostRecords::SetPatchCode(Bytes record) {
    DeviceGuard lock(*m_mutex);
    m_patchCode = std::move(record);
}

void HostRecords::SetClock(ClockRecord clock) {
    DeviceGuard lock(*m_mutex);
    m_clock = std::move(clock);
}

void HostRecords::SetManualFeedTimeout(WORD timeout) {
    DeviceGuard lock(*m_mutex);
    m_manualFeedTimeout = timeout;
}

} // namespace sim
