// Text that the device sends inside its records (serial number, identification and version texts):
// 8-bit characters, ended by a NUL or by the end of the field.
#pragma once

#include <cstddef>
#include <string>

#include "platform/winapi/types.h"

// The text of a record field as the driver keeps it: up to the first NUL (at most cbField bytes),
// printable ASCII only, one UTF-16 unit per character. A control character or a byte beyond ASCII
// is dropped, so that nothing a device sends can make a settings document ill-formed.
std::u16string ReadDeviceText(const BYTE* pField, std::size_t cbField);
