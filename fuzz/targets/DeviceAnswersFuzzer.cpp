// Device answers through the transport: a scripted device of one of the compatible products
// (the first byte picks it) answers the command layer with transfers from the input. The input is
// a run of steps, each a command byte, a count and that many length-prefixed transfers that the
// device sends for it. Once the input's transfers are used up the device answers every read with
// good status, so no read ever waits for the device's time-out.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "lld/device/access/ProductTable.h"
#include "lld/device/access/USBDevice.h"
#include "lld/device/commands/EngineInterface.h"
#include "platform/kernel32/clock.h"
#include "platform/text/format.h"
#include "platform/usb/backend.h"
#include "testing/platform/ScriptedUsbBackend.h"

namespace {

constexpr std::size_t kMaxSteps = 32;
constexpr std::size_t kMaxTransfersPerStep = 8;

std::u16string ScannerPathOf(DWORD productId) {
    return platform::FormatWide(
        u"\\\\?\\usb#vid_f2c4&pid_%04x#5&9e9e&0&3#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", productId);
}

// The commands whose answers come from the device, by the step's command byte.
void RunCommand(CEngineInterface& engine, std::uint8_t command) {
    switch (command % 14) {
    case 0:
        engine.TestUnitReady();
        break;
    case 1: {
        InquiryData inquiry{};
        engine.Inquiry(&inquiry);
        break;
    }
    case 2: {
        SenseData sense{};
        engine.RequestSense(&sense);
        break;
    }
    case 3: {
        ScannerStatus status{};
        engine.GetScannerStatus(&status);
        break;
    }
    case 4: {
        SupportInfo info{};
        engine.ReadSupportInfo(&info);
        break;
    }
    case 5: {
        VersionData version{};
        engine.GetVersion(&version);
        break;
    }
    case 6: {
        std::u16string serial;
        engine.GetSN(&serial);
        break;
    }
    case 7: {
        AllCounters counters{};
        engine.GetAllCounters(&counters);
        break;
    }
    case 8: {
        KeyEvent event{};
        engine.GetKeyEvent(&event);
        break;
    }
    case 9: {
        WORD sleep = 0;
        WORD off = 0;
        engine.GetSleepTime(&sleep, &off);
        break;
    }
    case 10: {
        PageStatus page{};
        engine.ReadPageStatus(&page, (command & 0x80) != 0, 0, false);
        break;
    }
    case 11: {
        DWORD filled = 0;
        BYTE window = 0;
        engine.GetDataBufferStatus(&filled, &window);
        break;
    }
    case 12: {
        bool present = false;
        BYTE sizeCode = 0;
        engine.ReadDocument(&present, &sizeCode);
        break;
    }
    default: {
        std::vector<BYTE> image(4096);
        bool endOfMedium = false;
        bool incorrectLength = false;
        DWORD read = 0;
        engine.ReadImageData(static_cast<DWORD>(image.size()), image.data(), (command & 0x80) != 0,
                             &endOfMedium, &read, &incorrectLength, 0, false);
        break;
    }
    }
}

void RunSteps(fuzz::FuzzInput& input, testing_support::ScriptedUsbBackend& device, CEngineInterface& engine) {
    for (std::size_t step = 0; step < kMaxSteps && !input.Empty(); ++step) {
        const std::uint8_t command = input.Byte();
        const std::size_t transfers = input.Byte() % (kMaxTransfersPerStep + 1);
        for (std::size_t i = 0; i < transfers; ++i) {
            const auto transfer = input.Chunk();
            device.QueueIn(std::vector<BYTE>(transfer.begin(), transfer.end()));
        }
        RunCommand(engine, command);
    }
}

} // namespace

// Every input makes and drops the commands' buffers and records at once: filling each new block
// and cycling freed ones through a large quarantine cost more than the decoding. Both only help to find use
// of memory that is uninitialised or long freed (a smaller quarantine finds fewer late uses of freed memory);
// the address checks stay. Freed memory stays with the process instead of going back to the system, whose
// unmapping costs more than the input.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0:quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The device's waits (the engine's pauses between tries) pass at once.
    static const bool fastClock = platform::SetClockSpeed(1000);
    (void)fastClock;

    fuzz::FuzzInput input(data, size);
    const std::u16string path = ScannerPathOf(
        engine_commands::kProducts[input.Byte() % engine_commands::kProducts.size()].dwProductId);
    auto device = std::make_shared<testing_support::ScriptedUsbBackend>();
    std::vector<BYTE> goodStatus(16, 0);
    device->RepeatIn(goodStatus);
    if (!platform::AttachUsbBackend(path, device)) {
        return 0;
    }
    CEngineInterface::ResetProcessState();
    {
        CUSBDevice usb;
        usb.SetUniqueName(path);
        CEngineInterface engine;
        if (usb.Open(false) && engine.SetDevice(&usb)) {
            RunSteps(input, *device, engine);
        }
        usb.Close();
    }
    platform::DetachUsbBackend(path);
    CEngineInterface::ResetProcessState();
    return 0;
}
