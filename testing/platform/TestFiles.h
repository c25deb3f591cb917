// Small helpers for tests that put files at Windows-style paths inside the test's prefix.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/core/prefix.h"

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

} // namespace test_files
