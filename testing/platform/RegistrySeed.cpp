// Seeding keys, protected keys and values, each failed seed a failure of the running test.
#include "testing/platform/RegistrySeed.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/advapi32/registry/registry_seeding.h"
#include "platform/text/unicode.h"

namespace testing_support {
namespace {

// Passes seeds to the platform's seeding calls and turns an error code into a failure of the
// running test. The string and DWORD shorthands build their bytes and go through SeedValue, so
// they are checked there. A failure is recorded without stopping the test, so later seeds are
// still tried.
void Check(DWORD error, std::u16string_view path) {
    if (error != ERROR_SUCCESS) {
        ADD_FAILURE() << "seeding registry key " << platform::Utf16ToUtf8(path) << " failed with " << error;
    }
}

} // namespace

void SeedKey(HKEY root, std::u16string_view path) {
    Check(platform::SeedRegistryKey(root, path, false), path);
}

void SeedProtectedKey(HKEY root, std::u16string_view path) {
    Check(platform::SeedRegistryKey(root, path, true), path);
}

void SeedValue(HKEY root, std::u16string_view path, std::u16string_view name, DWORD type,
               const std::vector<std::uint8_t>& bytes) {
    Check(platform::SeedRegistryValue(root, path, name, type, bytes), path);
}

std::vector<std::uint8_t> TextBytes(std::u16string_view text, bool terminated) {
    // Zero-filled, so the terminator is in place once the text is copied: "AB" gives 6 bytes
    // terminated, 4 without.
    std::vector<std::uint8_t> bytes((text.size() + (terminated ? 1 : 0)) * sizeof(char16_t), 0);
    std::memcpy(bytes.data(), text.data(), text.size() * sizeof(char16_t));
    return bytes;
}

std::vector<std::uint8_t> DwordBytes(DWORD value) {
    std::vector<std::uint8_t> bytes(sizeof(value));
    // Keeps the machine's byte order: 1 becomes 01 00 00 00 on a little-endian one.
    std::memcpy(bytes.data(), &value, sizeof(value));
    return bytes;
}

void SeedString(HKEY root, std::u16string_view path, std::u16string_view name, std::u16string_view text) {
    SeedValue(root, path, name, REG_SZ, TextBytes(text));
}

void SeedDword(HKEY root, std::u16string_view path, std::u16string_view name, DWORD value) {
    SeedValue(root, path, name, REG_DWORD, DwordBytes(value));
}

} // namespace testing_support
