// UsbBusScanner: the scanner plugged into the emulated bus with a serial, an address and a port of its round,
// its power event set; unplugged at the end.
#include "bench/UsbBusScanner.h"

#include "bench/InProcessScanner.h"
#include "testing/stack/ModelScanner.h"
#include "testing/usbbus/EmulatedUsbBus.h"

namespace bench {

UsbBusScanner::UsbBusScanner(unsigned round, unsigned sheets,
                             const std::vector<sim::ReceivedWindow>& windows) {
    testing_usbbus::EmulatedUsbBus* bus = testing_usbbus::EmulatedUsbBus::Instance();
    if (bus == nullptr) {
        return;
    }
    auto scanner = std::make_shared<sim::SimulatedScanner>(test_model::kModelUsbIds.productId);
    scanner->GetTranscript().SetKeptBytes(0);
    LoadJobSheets(*scanner, sheets, windows);
    testing_usbbus::EmulatedDevice device = test_model::ModelBusDevice();
    device.serial = "BENCH" + std::to_string(round);
    device.address = 2 + round % 100;
    device.port = 1 + round % 7;
    if (!bus->Plug(device, scanner)) {
        return;
    }
    m_path = bus->InterfacePath();
    m_power = std::make_unique<scannersim::ScannerPowerEvent>(m_path);
    m_bPlugged = m_power->Set();
}

UsbBusScanner::~UsbBusScanner() {
    m_power.reset();
    if (testing_usbbus::EmulatedUsbBus* bus = testing_usbbus::EmulatedUsbBus::Instance()) {
        bus->Unplug();
    }
}

} // namespace bench
