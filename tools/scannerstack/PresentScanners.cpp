// The device paths of the supported scanners present now, by the installed device lists.
#include "tools/scannerstack/PresentScanners.h"

#include <optional>

#include "platform/usb/installed_device_lists.h"
#include "platform/win32.h"

namespace scannerstack {
namespace {

// Reads exactly four hex digits of either case and gives nothing when the text ends early or
// another character turns up. Each digit shifts the value by sixteen: "04a9" goes 0, 4, 74, 1193.
// Four digits reach at most 0xFFFF, so a WORD holds them.
std::optional<WORD> HexAt(const std::u16string& text, std::size_t at) {
    if (at + 4 > text.size()) {
        return std::nullopt;
    }
    WORD value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char16_t c = text[i];
        const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                          : c >= u'a' && c <= u'f' ? c - u'a' + 10
                          : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                   : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = static_cast<WORD>(value * 16 + digit);
    }
    return value;
}

// Asks twice: the first call passes no buffer and only learns the size, so its failure is expected
// and its result ignored. An entry that cannot be read gives an empty path, which
// IsSupportedScannerPath turns down by its length.
std::u16string DevicePathOf(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& entry) {
    DWORD dwSize = 0;
    SetupDiGetDeviceInterfaceDetailW(set, &entry, nullptr, 0, &dwSize, nullptr);
    if (dwSize < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
        return {};
    }
    std::vector<BYTE> buffer(dwSize);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    // The size of the fixed structure, not of the buffer: the call checks it and fails on another
    // value.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set, &entry, detail, dwSize, nullptr, nullptr)) {
        return {};
    }
    return detail->DevicePath;
}

} // namespace

bool IsSupportedScannerPath(const std::u16string& devicePath, const platform::InstalledDeviceLists& lists) {
    constexpr std::u16string_view kHead = u"\\\\?\\usb#vid_";
    // The 13 is four vendor digits, the five characters of "&pid_" and four product digits. With
    // the head's 12 the shortest path accepted has 25 characters. The length is tested first
    // because compare throws when its start lies past the end. The comparison is case-sensitive,
    // though the digits may be of either case.
    if (devicePath.size() < kHead.size() + 13 || devicePath.compare(0, kHead.size(), kHead) != 0 ||
        devicePath.compare(kHead.size() + 4, 5, u"&pid_") != 0) {
        return false;
    }
    const std::optional<WORD> vendor = HexAt(devicePath, kHead.size());
    // Nine past the head: the four vendor digits and "&pid_".
    const std::optional<WORD> product = HexAt(devicePath, kHead.size() + 9);
    return vendor && product && lists.Naming({*vendor, *product}) != nullptr;
}

std::vector<std::u16string> PresentScanners() {
    std::vector<std::u16string> paths;
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_IMAGE, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) {
        return paths;
    }
    // Loaded once, so that one set of lists decides on all the paths of this call.
    const platform::InstalledDeviceLists lists = platform::LoadInstalledDeviceLists();
    // Bounded by the set, which is a snapshot.
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA entry{};
        entry.cbSize = sizeof(entry);
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_IMAGE, index, &entry)) {
            break;
        }
        const std::u16string path = DevicePathOf(set, entry);
        if (IsSupportedScannerPath(path, lists)) {
            paths.push_back(path);
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

} // namespace scannerstack
