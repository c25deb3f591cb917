// CEngineInterface: binding a compatible device, its time-out, and the byte order of the window descriptor.
#include "lld/device/commands/EngineInterface.h"

#include <algorithm>
#include <utility>

#include "lld/device/access/ProductTable.h"
#include "lld/device/access/USBDevice.h"
#include "support/log/LogLine.h"

namespace {

// The 16-bit and 32-bit fields of the 84-byte window descriptor.
const std::size_t kWindowWordOffsets[] = {2, 4, 27, 30, 70, 72};
// The last field starts at 80 and ends with the descriptor at byte 84. An offset may stand in only
// one of the two lists, and once, since a second reversal would undo the first.
const std::size_t kWindowDwordOffsets[] = {6, 10, 14, 18, 48, 52, 76, 80};

} // namespace

// Pairs each product of the table with the one vendor id, so a product added to kProducts becomes
// bindable without a change here.
CEngineInterface::CEngineInterface() : CLogClient(u"Engine Device") {
    for (const engine_commands::ProductTraits& product : engine_commands::kProducts) {
        m_CompatibleDevices.emplace_back(engine_commands::kCompatibleVendorId, product.dwProductId);
    }
}

CEngineInterface::~CEngineInterface() = default;

bool CEngineInterface::IsCompatibleDevice(CUSBDevice* pDevice) {
    if (pDevice == nullptr) {
        return false;
    }
    const std::pair<DWORD, DWORD> ids(pDevice->GetVendorId(), pDevice->GetProductId());
    return std::find(m_CompatibleDevices.begin(), m_CompatibleDevices.end(), ids) !=
           m_CompatibleDevices.end();
}

// The cast gives null both for a null pointer and for a device that is not a CUSBDevice, so both
// are refused. The result is also true when a refusal left an earlier device bound; compare
// GetDevice() to learn whether this one was taken.
bool CEngineInterface::SetDevice(CDevice* pDevice) {
    auto* pUSBDevice = dynamic_cast<CUSBDevice*>(pDevice);
    if (pUSBDevice != nullptr && IsCompatibleDevice(pUSBDevice)) {
        m_pUSBDevice = pUSBDevice;
    } else {
        KRN_LOG_ERROR(*this, u"Attempt to set an incompatible device object failed.");
    }
    return m_pUSBDevice != nullptr;
}

// Without a bound device the value is dropped, not kept for a later SetDevice.
void CEngineInterface::SetTimeout(DWORD dwMilliseconds) {
    if (m_pUSBDevice != nullptr) {
        m_pUSBDevice->SetTimeout(dwMilliseconds);
    }
}

// Reverses bytes whatever the host's order: a word held as 2C 01 becomes 01 2C.
void CEngineInterface::SwapWindowByteOrder(BYTE* pWindowDescriptor) {
    for (std::size_t offset : kWindowWordOffsets) {
        std::reverse(pWindowDescriptor + offset, pWindowDescriptor + offset + 2);
    }
    for (std::size_t offset : kWindowDwordOffsets) {
        std::reverse(pWindowDescriptor + offset, pWindowDescriptor + offset + 4);
    }
}
