// A scan job through the laid scanlld.dll from the simulated scanner on the emulated USB bus: the
// driver opens the interface path the bus's device is named by, and every byte goes through libusb.
// A duplex batch comes back with every side as it was drawn; an unplug in the middle of a side ends
// the job with the device gone, after the sides read before it, and nothing waits for ever.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interfaces/ScanLLDControlCodes.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "sim/device/SimulatedScanner.h"
#include "sim/program/ScannerPowerEvent.h"
#include "testing/platform/XmlTextPeek.h"
#include "testing/sim/SidePattern.h"
#include "testing/stack/ModelScanner.h"
#include "testing/stack/ScanChunks.h"
#include "testing/stack/ScanLLDModule.h"
#include "testing/support/ScanSettingsChoice.h"
#include "testing/usbbus/EmulatedUsbBus.h"

namespace {

using test_xml_peek::ElementText;
using testing_support::ScanSettingsChoice;
using testing_usbbus::EmulatedDevice;
using testing_usbbus::EmulatedUsbBus;

using test_scan_chunks::Chunk;
using test_scan_chunks::SidePattern;

// SetUp builds the whole path from the bottom up: device on the bus, power event, module, open and
// locked scanner, duplex gray settings. Each step uses the one before it, and the tests only load
// sheets and read chunks.
class ScanOverUsbBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus = EmulatedUsbBus::Instance();
        ASSERT_NE(bus, nullptr) << "the emulated USB bus needs the test to run under umockdev-wrapper";
        scanner = std::make_shared<sim::SimulatedScanner>(test_model::kModelUsbIds.productId);
        EmulatedDevice device = test_model::ModelBusDevice();
        device.serial = "USBSIM1";
        ASSERT_TRUE(bus->Plug(device, scanner));
        // The event is named after the interface path, so the device has to be plugged in first.
        power = std::make_unique<scannersim::ScannerPowerEvent>(bus->InterfacePath());
        ASSERT_TRUE(power->Set());
        ASSERT_TRUE(test_scanlld::Install(KRN_SCANLLD_MODULE)) << "scanlld.dll is not built";
        module = std::make_unique<test_scanlld::LoadedModule>();
        ASSERT_TRUE(module->IsLoaded());
        const std::u16string path = bus->InterfacePath();
        SIZE_T stSize = sizeof(handle);
        // The member handle is still null when this call passes it; the module writes the new one
        // through the output buffer, and later calls use it.
        ASSERT_EQ(Call(LLD_CC_OPEN_SCANNER, &path, nullptr, nullptr, 0, &handle, &stSize), 0);
        DWORD dwTimeout = 0;
        ASSERT_EQ(Call(LLD_CC_LOCK_SCANNER, nullptr, nullptr, &dwTimeout, sizeof dwTimeout), 0);
        std::u16string supported;
        ASSERT_EQ(Call(LLD_CC_GET_SCANNER_SUPPORTED_STRING, nullptr, &supported), 0);
        ScanSettingsChoice choice;
        choice.sides = ScanSettingsChoice::Sides::Duplex;
        choice.strStream = u"Gray";
        // The document to send is chosen from what the scanner says it supports, so the test does
        // not carry a settings text of its own.
        const std::u16string chosen = testing_support::ChooseScanSettings(supported, choice);
        ASSERT_FALSE(chosen.empty());
        const LONG lSet = Call(LLD_CC_SET_SCANNER_CURRENT_STRING, &chosen);
        ASSERT_TRUE(lSet == 0 || lSet == 0x800C) << lSet;
    }

    // GoogleTest runs this even after a fatal failure in SetUp, so whatever may not have been
    // created is checked for null. The scanner is released and closed while the module is still
    // loaded, and the device leaves the bus last.
    void TearDown() override {
        if (module != nullptr && handle != nullptr) {
            Call(LLD_CC_UNLOCK_SCANNER);
            Call(LLD_CC_CLOSE_SCANNER);
        }
        module.reset();
        power.reset();
        if (bus != nullptr) {
            bus->Unplug();
        }
    }

    // Sends one control code to the module and returns the number in the ErrorCode element of its
    // result text, or -1 when there is none. The number is read as decimal, so a code such as
    // 0x800C arrives as 32780 and is positive.
    LONG Call(DWORD dwCode, const std::u16string* in = nullptr, std::u16string* out = nullptr,
              void* pIn = nullptr, SIZE_T stSizeIn = 0, void* pOut = nullptr, SIZE_T* pstSizeOut = nullptr) {
        BSTR strIn = in != nullptr ? SysAllocStringLen(in->data(), static_cast<UINT>(in->size())) : nullptr;
        BSTR strOut = nullptr;
        BSTR strResult = nullptr;
        module->Control(handle, dwCode, strIn, out != nullptr ? &strOut : nullptr, pIn, stSizeIn, pOut,
                        pstSizeOut, &strResult);
        const std::u16string result(strResult, SysStringLen(strResult));
        if (out != nullptr) {
            out->assign(strOut, SysStringLen(strOut));
        }
        // All three strings are freed here, also those the module allocated. SysFreeString accepts
        // null, so the unused ones need no check.
        SysFreeString(strIn);
        SysFreeString(strOut);
        SysFreeString(strResult);
        const std::u16string code = ElementText(result, u"ErrorCode");
        return code.empty() ? -1 : static_cast<LONG>(std::stol(platform::Utf16ToUtf8(code)));
    }

    Chunk Read() { return test_scan_chunks::ReadChunk(*module, handle, 20000); }

    // True when the side's bytes are those of its sheet's pattern.
    static bool SideIsRight(const std::vector<BYTE>& side, const std::u16string& meta, int sideNumber) {
        // Sides are counted from 0 and each sheet has two: side 3 gives sheet 3 / 2 + 1 = 2, and
        // being odd it is the back.
        return side == sim::PatternImage(SidePattern(meta, static_cast<unsigned>(sideNumber / 2 + 1),
                                                     sideNumber % 2 == 1, 8, 2));
    }

    EmulatedUsbBus* bus = nullptr;
    // Shared with the bus, which got the same object in Plug; the tests keep it to load sheets
    // while the driver reads.
    std::shared_ptr<sim::SimulatedScanner> scanner;
    std::unique_ptr<scannersim::ScannerPowerEvent> power;
    std::unique_ptr<test_scanlld::LoadedModule> module;
    void* handle = nullptr;
};

TEST_F(ScanOverUsbBusTest, ADuplexBatchComesBackSideBySideAsDrawn) {
    scanner->LoadSheets(2, true);
    std::vector<BYTE> side;
    int sides = 0;
    // Two duplex sheets give four sides. The limit of 5000 chunks ends the loop if the job never
    // gets that far.
    for (int i = 0; i < 5000 && sides < 4; ++i) {
        const Chunk chunk = Read();
        ASSERT_EQ(chunk.iReturn, 1) << platform::Utf16ToUtf8(chunk.strMeta);
        // Checked for every chunk, not only at the end of a side: the number of finished sides
        // tells which side the chunk must belong to.
        EXPECT_EQ(ElementText(chunk.strMeta, u"Side"), sides % 2 == 1 ? u"Back" : u"Front");
        side.insert(side.end(), chunk.bytes.begin(), chunk.bytes.end());
        // A side may come in several chunks; its bytes are gathered until the boundary says that
        // it is complete, and only then compared.
        if (chunk.dwBoundary == kBoundaryInsideSide) {
            continue;
        }
        EXPECT_TRUE(SideIsRight(side, chunk.strMeta, sides)) << "side " << sides;
        side.clear();
        ++sides;
        if (chunk.dwBoundary == kBoundaryJobEnd) {
            break;
        }
    }
    // Catches a job that ended too early, since the loop also stops at the job's end.
    EXPECT_EQ(sides, 4);
    EXPECT_GT(bus->Transfers(), 8u);
}

TEST_F(ScanOverUsbBusTest, AnUnplugInTheMiddleOfASideEndsTheJobWithTheDeviceGone) {
    scanner->LoadSheets(2, true);
    std::vector<BYTE> side;
    int sides = 0;
    bool bUnplugged = false;
    Chunk last;
    for (int i = 0; i < 5000; ++i) {
        last = Read();
        // Any return other than 1 ends the reading, and that chunk is kept in last for the checks
        // after the loop.
        if (last.iReturn != 1) {
            break;
        }
        ASSERT_FALSE(bUnplugged) << "a chunk after the unplug";
        side.insert(side.end(), last.bytes.begin(), last.bytes.end());
        if (last.dwBoundary != kBoundaryInsideSide) {
            EXPECT_TRUE(SideIsRight(side, last.strMeta, sides)) << "side " << sides;
            side.clear();
            // True once the front is complete and some bytes of the back have arrived without
            // finishing it, so the device vanishes with a side half read.
            ++sides;
        } else if (sides == 1 && !side.empty()) {
            bus->Unplug(); // halfway through the back of the first sheet
            bUnplugged = true;
        }
    }
    EXPECT_TRUE(bUnplugged);
    EXPECT_EQ(sides, 1); // the front read before the unplug, whole and right
    // The job ends with return 0 and an error text in place of the side's description. 32768 is
    // 0x8000, the code whose message is that the scanner cannot be connected to.
    EXPECT_EQ(last.iReturn, 0);
    // The device-gone error, as for the simulator program's unplug: the scanner cannot be reached.
    EXPECT_EQ(ElementText(last.strMeta, u"ErrorCode"), u"32768") << platform::Utf16ToUtf8(last.strMeta);
}

} // namespace
