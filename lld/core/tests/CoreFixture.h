// The driver core against a simulated scanner in this process: the scanner is attached at a
// device path of its own, the scanner-power event is made and set as the HAL service does, and
// the process-wide values of the driver start as at load.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lld/core/scanner/ScannerLLD.h"
#include "platform/win32.h"
#include "sim/device/SimulatedScanner.h"
#include "sim/program/ScannerPowerEvent.h"
#include "testing/platform/XmlTextPeek.h"
#include "testing/support/FakeLogObject.h"

namespace lld_core_tests {

// The driver's process-wide values as at load: device values, the command layer's copies and the
// resource ids.
void ResetDriverProcessState();

using test_xml_peek::ElementText;
using test_xml_peek::SettingValue;
using test_xml_peek::WithSettingValue;

// The page image information reads of a job of both sides (duplex or back-only) up to the
// front's end: preparation (both windows), the front's first read and its end; and up to the
// back's first read, one more.
constexpr unsigned kPageInfoAtFrontEnd = 4;
constexpr unsigned kPageInfoAtBackStart = 5;

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A scanner of the product plugged in at a new path, its power event set.
    void Plug(WORD productId = 0x01B3);
    // An opened scanner object for the path.
    std::unique_ptr<CScannerLLD> Open(LLDError expected = LLD_SUCCESS);
    void Lock(CKRNEngineLLD& lld, LLDError expected = LLD_SUCCESS, DWORD dwTimeout = 0);

    std::vector<std::string> CommandNames() { return scanner->GetTranscript().CommandNames(); }
    // The sleep-time writes (E1 9F) the device received since the transcript was cleared, as
    // (sleep, off) in minutes.
    std::vector<std::pair<WORD, WORD>> SleepTimeWrites();
    void ClearTranscript() { scanner->GetTranscript().Clear(); }

    testing_support::ScopedFakeLog log;
    std::u16string path;
    std::shared_ptr<sim::SimulatedScanner> scanner;
    std::unique_ptr<scannersim::ScannerPowerEvent> power;
};

} // namespace lld_core_tests
