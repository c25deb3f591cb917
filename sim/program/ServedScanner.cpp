// ServedScanner: the device record and the identity made from the options, the backend served
// before the device is plugged in, and both undone as it goes.
#include "sim/program/ServedScanner.h"

#include "platform/devices/device_installer.h"
#include "platform/text/format.h"
#include "platform/text/unicode.h"
#include "platform/usb/remote/link.h"
#include "platform/win32.h"
#include "platform/winapi/errors.h"
#include "sim/device/SimulatedScanner.h"

namespace scannersim {
namespace {

std::string Reason(const char* what, DWORD error) {
    return platform::FormatNarrow("%s failed with %u", what, error);
}

} // namespace

platform::DeviceRecord ScannerRecord(const SimulatorOptions& options) {
    const std::u16string device =
        platform::FormatWide(u"USB\\VID_%04X&PID_%04X", sim::kVendorId, options.productId);
    platform::DeviceRecord record;
    record.instanceId = device + u"\\" + options.instance;
    record.setupClass = GUID_DEVINTERFACE_IMAGE;
    record.hardwareIds = {device + u"&REV_0100", device};
    record.interfaces = {platform::DeviceInterface{GUID_DEVINTERFACE_IMAGE, u""}};
    // An installation ties the device to the driver key it writes, as the device's driver.
    if (!options.installer.empty()) {
        record.driver = platform::ImagingDriver(options.driverKey);
    }
    return record;
}

void ApplyIdentity(const SimulatorOptions& options, sim::SimulatedScanner& scanner) {
    sim::Identity& identity = scanner.GetIdentity();
    if (!options.model.empty()) {
        identity.SetModel(options.model);
    }
    if (!options.revision.empty()) {
        identity.SetFirmwareRevision(options.revision);
        identity.SetFirmwareVersion(options.revision);
    }
    if (!options.serial.empty()) {
        identity.SetSerialNumber(options.serial);
    }
    sim::Firmware& firmware = scanner.GetFirmware();
    firmware.SetVersionAfterDownload(options.firmwareAfter);
    if (options.refusedChunk) {
        firmware.FailChunk(*options.refusedChunk);
    }
    sim::Counters& counters = scanner.GetCounters();
    counters.SetSleepTimes(options.sleepMinutes.value_or(counters.SleepTime()),
                           options.offMinutes.value_or(counters.OffTime()));
}

ServedScanner::ServedScanner(std::u16string instanceId, std::u16string devicePath)
    : m_instanceId(std::move(instanceId)), m_devicePath(std::move(devicePath)) {}

std::unique_ptr<ServedScanner> ServedScanner::PlugIn(const SimulatorOptions& options,
                                                     std::shared_ptr<platform::UsbBackend> backend,
                                                     std::string* error) {
    const platform::DeviceRecord record = ScannerRecord(options);
    const std::u16string path = platform::DeviceInterfacePath(record.instanceId, GUID_DEVINTERFACE_IMAGE);
    // Served before it is announced, so that whoever hears of its arrival can open it at once.
    if (!platform::ServeUsbBackend(path, std::move(backend))) {
        const DWORD failure = GetLastError();
        *error = failure == ERROR_ALREADY_EXISTS ? "another simulator serves " + platform::Utf16ToUtf8(path)
                                                 : Reason("serving the device", failure);
        return nullptr;
    }
    bool plugged = platform::PlugInDevice(record);
    if (!plugged && GetLastError() == ERROR_ALREADY_EXISTS) {
        // Nobody serves the path (that was just checked), so the record is a simulator's that died
        // without unplugging: replace it.
        plugged = platform::UnplugDevice(record.instanceId) && platform::PlugInDevice(record);
    }
    if (!plugged) {
        *error = Reason("plugging the device in", GetLastError());
        platform::StopServingUsbBackend(path);
        return nullptr;
    }
    return std::unique_ptr<ServedScanner>(new ServedScanner(record.instanceId, path));
}

ServedScanner::~ServedScanner() {
    platform::UnplugDevice(m_instanceId);
    platform::StopServingUsbBackend(m_devicePath);
}

} // namespace scannersim
