// What the peer writes into each raster block, so the tests can check every byte, and the test
// process's IKRNHAL class that makes raster blocks for its callers.
#pragma once

#include <cstdint>

#include "interfaces/KRNHAL.h"

namespace rastermm_tests {

// Where the tests install the module.
inline constexpr char16_t kModulePath[] = u"C:\\Program Files\\Raster Memory\\rastermm.dll";

inline constexpr CLSID CLSID_TestRasterHal = {
    0x0C6D1A52, 0x77E1, 0x4B3A, {0x9E, 0x10, 0x4D, 0x2B, 0x61, 0x7A, 0x90, 0x02}};

// Block index filled bytes: all of the first block, then a little less each block.
inline std::uint64_t BytesFor(std::uint64_t index, std::uint64_t blockSize) {
    return blockSize - 3 * index;
}

inline std::uint8_t ByteAt(std::uint64_t index, std::uint64_t offset) {
    return static_cast<std::uint8_t>(offset * 7 + index * 31 + 1);
}

} // namespace rastermm_tests
