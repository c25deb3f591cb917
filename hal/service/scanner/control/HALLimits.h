// What the service takes from a client at most. Each client asks for memory and handles in the
// service's process; these bounds keep one client from exhausting it.
#pragma once

#include <cstddef>
#include <cstdint>

// Total bytes of one KRNHAL_CC_ALLOCATE_RBLOCKS request.
inline constexpr std::int64_t kMaxRasterMemorySize = 1024LL * 1024 * 1024;
// Bytes of one pass-through or display data phase; well within what the driver's transport
// carries in one data phase (4 GiB less its 12-byte data header).
inline constexpr std::uint32_t kMaxPassThroughData = 16u * 1024 * 1024;
// Client file mappings one scanner object keeps open at once.
inline constexpr std::size_t kMaxKeptFileMappings = 64;
// Bytes of the scanner's background data the service takes from the driver for one Read (two
// lines of the widest side are a few tens of kilobytes).
inline constexpr std::uint64_t kMaxBackgroundData = 16u * 1024 * 1024;
// Chunks without bytes one Read takes in a row before it gives up on the driver.
inline constexpr unsigned kMaxEmptyChunks = 8;
