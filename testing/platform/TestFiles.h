// Small helpers for tests that put files at Windows-style paths inside the test's prefix.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/core/prefix.h"
#include "platform/text/unicode.h"

namespace test_files {

inline std::string Host(std::u16string_view windowsPath) {
    return platform::ToHostPath(windowsPath);
}

// Writes the bytes, creating the folders on the way.
inline void Write(std::u16string_view windowsPath, std::string_view bytes) {
    const std::filesystem::path host = Host(windowsPath);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
}

inline std::string Read(std::u16string_view windowsPath) {
    std::ifstream in(Host(windowsPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void MakeFolder(std::u16string_view windowsPath) {
    std::filesystem::create_directories(Host(windowsPath));
}

inline bool Exists(std::u16string_view windowsPath) {
    struct stat st {};
    return ::stat(Host(windowsPath).c_str(), &st) == 0;
}

// Writes bytes to <prefix>/drive_c/<name> and gives the file's Windows path, "C:\<name>".
inline std::u16string WriteDriveCFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path host = std::filesystem::path(platform::PrefixFolder()) / "drive_c" / name;
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
    std::string windows = "C:\\" + name;
    for (char& c : windows) {
        if (c == '/') {
            c = '\\';
        }
    }
    return platform::Utf8ToUtf16(windows);
}

} // namespace test_files
