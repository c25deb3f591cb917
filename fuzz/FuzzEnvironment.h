// What every fuzz target's process shares: a fresh prefix of its own, made before the first
// input (LLVMFuzzerInitialize, which both libFuzzer and the replay main call) and removed when
// the process ends, and the files that targets hand to the calls that read files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// Declared at namespace scope by a target whose process keeps state across inputs on purpose (a
// module loaded once, an object kept open): libFuzzer's leak check after an input whose
// allocations and frees do not balance would then scan the whole heap after most inputs, so it
// is left to the process's end (-detect_leaks=0 for libFuzzer unless given; the sanitizer's own
// check at exit stays).
struct KeepsStateAcrossInputs {
    KeepsStateAcrossInputs();
};

// The Windows-style path of a file of that name in a folder under the prefix's C: drive (the
// folder made when missing), for a target's own files.
std::u16string InputFilePath(std::string_view name);

// Writes the bytes to that file, replacing what was there; its path, empty when it could not be
// written.
std::u16string WriteInputFile(std::string_view name, std::span<const std::uint8_t> bytes);

} // namespace fuzz
