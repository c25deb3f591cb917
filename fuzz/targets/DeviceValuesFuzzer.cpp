// The scanner's own values as the driver takes them in: what it reads of itself when the driver
// opens it (inquiry, serial number, board record, versions, power times, counters, support
// information), which ApplyNvData merges into the supported settings; what the scanner
// information text reads again and composes; and the panel's key events that the button polling
// reads. The driver goes through its exports against a simulated scanner whose bulk-in
// transfers pass through a hostile link: every answer to an inquiry, a sense, a read of a record
// or a vendor read is passed, or replaced, patched, cut, lengthened or dropped as the input says.
//
// The input is: a byte of flags (bits 0 and 1: how many key events the panel queues, each key
// byte following; bits 2 and 3: 0 the scanner information, then the button poll, else the poll
// alone, for the information costs ten times the poll; bits 2 to 7 all clear: the scanner is
// opened again first, so that the open's reads come from the input), then for each answer a step byte and
// what the step needs. Once the input is used up every answer passes as the device sent it, so the flags
// alone make the simulator's own answers.
//
// The driver stays loaded and the scanner open and locked across inputs: an open, which resets
// the settings, costs many times the scanner information and the button poll.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/HostileLink.h"
#include "interfaces/ScanLLD.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "platform/kernel32/clock.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/usb/backend.h"
#include "sim/device/CommandCodes.h"
#include "sim/device/SimulatedScanner.h"
#include "sim/program/ScannerPowerEvent.h"
#include "testing/stack/ScanLLDModule.h"

namespace {

const fuzz::KeepsStateAcrossInputs kKeepsState;

constexpr char16_t kDevicePath[] =
    u"\\\\?\\usb#vid_f2c4&pid_01b3#7&values&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
constexpr DWORD kLockTimeoutMs = 1000;
constexpr std::uint8_t kKeyEventMask = 0x03;
constexpr unsigned kCallsShift = 2;
constexpr std::uint8_t kCallsMask = 0x03;
constexpr std::uint8_t kReopenMask = 0xFC;
// An open costs some ten times the information and the poll, and the inputs that open find the
// most, so that most of a run's inputs would ask to: an input that asks opens the scanner only when
// this many inputs have passed since the last open (the first input of a process always opens, so
// a finding's input replayed alone opens as it did).
constexpr std::size_t kInputsBetweenOpens = 16;
constexpr std::size_t kMaxQueuedKeys = 8;
// Inputs in a row whose calls failed before the scanner is opened again whatever the flags say.
constexpr std::size_t kFailuresBeforeReopen = 64;

// The answers the scanner gives about itself; the scan's own are read_path's.
bool AnswersAboutItself(BYTE opcode, bool /*scanning*/) {
    switch (opcode) {
    case sim::opcode::kInquiry:
    case sim::opcode::kRequestSense:
    case sim::opcode::kRead10:
    case sim::opcode::kVendorRead:
        return true;
    default:
        return false;
    }
}

// A Control call of the driver's export with the texts it hands out freed.
class Driver {
public:
    static Driver* Instance() {
        static Driver* const driver = [] {
            auto* made = new Driver;
            return made->m_control != nullptr ? made : nullptr;
        }();
        return driver;
    }

    sim::SimulatedScanner& Device() { return *m_device; }
    fuzz::HostileLink& Link() { return *m_link; }

    // The scanner open and locked; asked to reopen (when no other open was near), or after calls
    // failed for a while (the driver may have lost the scanner), opened afresh whatever it was.
    bool Ready(bool reopen) {
        ++m_sinceOpen;
        if (m_handle != nullptr && !(reopen && m_sinceOpen > kInputsBetweenOpens) &&
            m_failures < kFailuresBeforeReopen) {
            return true;
        }
        m_failures = 0;
        m_sinceOpen = 0;
        Close();
        void* handle = nullptr;
        SIZE_T size = sizeof(handle);
        BSTR path = SysAllocString(kDevicePath);
        const bool opened = Call(nullptr, LLD_CC_OPEN_SCANNER, path, nullptr, nullptr, 0, &handle, &size) &&
                            size == sizeof(handle) && handle != nullptr;
        SysFreeString(path);
        if (!opened) {
            return false;
        }
        m_handle = handle;
        DWORD timeout = kLockTimeoutMs;
        if (!Call(m_handle, LLD_CC_LOCK_SCANNER, nullptr, nullptr, &timeout, sizeof(timeout), nullptr,
                  nullptr)) {
            Close();
            return false;
        }
        return true;
    }

    // A call that hands a text out and takes nothing else; false when the driver failed it.
    bool TextOut(DWORD code) {
        BSTR out = nullptr;
        const bool good = Call(m_handle, code, nullptr, &out, nullptr, 0, nullptr, nullptr);
        SysFreeString(out);
        return good;
    }

    void Failed() { ++m_failures; }

private:
    Driver() {
        // The driver's device and semaphore time-outs pass in milliseconds: an answer never sent
        // would otherwise leave the process idle for the device's whole time-out.
        platform::SetClockSpeed(4000);
        static scannersim::ScannerPowerEvent power(kDevicePath);
        m_device->GetTranscript().SetRecording(false);
        if (!test_scanlld::Install(KRN_SCANLLD_MODULE) || !power.Set() ||
            !platform::AttachUsbBackend(kDevicePath, m_link)) {
            return;
        }
        // Loaded once for the process's life: libFuzzer keeps the counters of a module it saw.
        HMODULE module = LoadLibraryW(u"scanlld.dll");
        if (module != nullptr) {
            m_control = reinterpret_cast<PFN_LLD_CONTROL>(GetProcAddress(module, kLLDControlExport));
        }
    }

    bool Call(void* handle, DWORD code, BSTR in, BSTR* out, void* pIn, SIZE_T sizeIn, void* pOut,
              SIZE_T* sizeOut) {
        BSTR result = nullptr;
        const int good = m_control(handle, code, in, out, pIn, sizeIn, pOut, sizeOut, &result);
        SysFreeString(result);
        return good != 0;
    }

    void Close() {
        if (m_handle != nullptr) {
            Call(m_handle, LLD_CC_CLOSE_SCANNER, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
            m_handle = nullptr;
        }
    }

    std::shared_ptr<sim::SimulatedScanner> m_device = std::make_shared<sim::SimulatedScanner>(0x01B3);
    std::shared_ptr<fuzz::HostileLink> m_link =
        std::make_shared<fuzz::HostileLink>(m_device, &AnswersAboutItself);
    PFN_LLD_CONTROL m_control = nullptr;
    void* m_handle = nullptr;
    std::size_t m_failures = 0;
    std::size_t m_sinceOpen = 0;
};

} // namespace

// Each open resets the settings on the supported-settings document, and every scanner information
// merges the values into it again, making and freeing many blocks. Given up for speed: the fill
// of new blocks (which makes a read of memory never written show as odd values), the quarantine
// beyond 16 MB (a use of a block freed longer ago goes unseen) and allocation stacks beyond eight
// frames in a report.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0:quarantine_size_mb=16:malloc_context_size=8:"
           "clear_shadow_mmap_threshold=1073741824";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Driver* const driver = Driver::Instance();
    if (driver == nullptr) {
        __builtin_trap(); // the driver could not be set up: nothing would be tested
    }
    fuzz::FuzzInput input(data, size);
    const std::uint8_t flags = input.Byte();
    const unsigned keyEvents = flags & kKeyEventMask;
    const unsigned calls = (flags >> kCallsShift) & kCallsMask;
    for (unsigned i = 0; i < keyEvents; ++i) {
        const std::uint8_t key = input.Byte();
        // Keys the driver never read (their answers dropped) wait for the next input, up to a few.
        if (driver->Device().GetPanel().QueuedKeyEvents() < kMaxQueuedKeys) {
            driver->Device().GetPanel().QueueKeyEvent(key);
        }
    }
    driver->Link().Use(&input);
    if (driver->Ready((flags & kReopenMask) == 0)) {
        const bool info = calls != 0 || driver->TextOut(LLD_CC_GET_SCANNER_INFO_STRING);
        const bool buttons = driver->TextOut(LLD_CC_POLL_BUTTONS);
        if (!info || !buttons) {
            driver->Failed();
        }
    }
    driver->Link().Use(nullptr);
    return 0;
}
