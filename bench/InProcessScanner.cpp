// The scanner's attachment and power event, and LoadJobSheets: pattern sheets drawn for the job's two
// windows, or generated sheets for any other set of windows.
#include "bench/InProcessScanner.h"

#include "bench/PatternCheck.h"
#include "platform/text/unicode.h"
#include "platform/usb/backend.h"
#include "testing/stack/ModelScanner.h"

namespace bench {

void LoadJobSheets(sim::SimulatedScanner& scanner, unsigned sheets,
                   const std::vector<sim::ReceivedWindow>& windows) {
    if (windows.size() != 2) {
        scanner.GetHopper().LoadGenerated(sheets, true);
        return;
    }
    for (unsigned sheet = 1; sheet <= sheets; ++sheet) {
        scanner.GetHopper().Load(sim::MakeSheet(sim::PatternImage(WindowPattern(windows[0], sheet, false)),
                                                sim::PatternImage(WindowPattern(windows[1], sheet, true))));
    }
}

InProcessScanner::InProcessScanner(const std::string& instance, unsigned sheets,
                                   const std::vector<sim::ReceivedWindow>& windows)
    : m_path(test_model::ModelInterfacePath(platform::Utf8ToUtf16(instance))),
      m_scanner(std::make_shared<sim::SimulatedScanner>(test_model::kModelUsbIds.productId)) {
    // The benchmark reads no transcript: it keeps no pipe data.
    m_scanner->GetTranscript().SetKeptBytes(0);
    LoadJobSheets(*m_scanner, sheets, windows);
    if (!platform::AttachUsbBackend(m_path, m_scanner)) {
        return;
    }
    m_power = std::make_unique<scannersim::ScannerPowerEvent>(m_path);
    m_bPlugged = m_power->Set();
}

InProcessScanner::~InProcessScanner() {
    m_power.reset();
    platform::DetachUsbBackend(m_path);
}

} // namespace bench
