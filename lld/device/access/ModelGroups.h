// The compatible products by product id, and the model groups whose commands differ.
#pragma once

#include "platform/winapi/types.h"

namespace engine_commands {

constexpr DWORD PRODUCT_01A9 = 0x01A9;
constexpr DWORD PRODUCT_01B3 = 0x01B3;
constexpr DWORD PRODUCT_01C2 = 0x01C2;
constexpr DWORD PRODUCT_01C7 = 0x01C7;
constexpr DWORD PRODUCT_01CE = 0x01CE;

inline bool IsModelGroupA(DWORD dwProductId) {
    return dwProductId == PRODUCT_01B3 || dwProductId == PRODUCT_01CE;
}
inline bool IsModelGroupB(DWORD dwProductId) {
    return dwProductId == PRODUCT_01C2 || dwProductId == PRODUCT_01C7;
}

} // namespace engine_commands
