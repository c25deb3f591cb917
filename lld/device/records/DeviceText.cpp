// ReadDeviceText: a record's text field, printable ASCII kept.
#include "lld/device/records/DeviceText.h"

namespace {

// Filters a device's byte field into UTF-16, ending at the first NUL and skipping, not replacing,
// bytes outside the inclusive range 0x20 to 0x7E.
constexpr BYTE kFirstPrintable = 0x20;
constexpr BYTE kLastPrintable = 0x7E;

} // namespace

std::u16string ReadDeviceText(const BYTE* pField, std::size_t cbField) {
    std::u16string strText;
    // The length is tested before the byte is read, so a field filled to its end without a NUL is
    // not overrun.
    for (std::size_t i = 0; i < cbField && pField[i] != 0; ++i) {
        if (pField[i] >= kFirstPrintable && pField[i] <= kLastPrintable) {
            strText.push_back(static_cast<char16_t>(pField[i]));
        }
    }
    return strText;
}
