// Helpers of the COM runtime's tests: the built test servers put into the prefix, a dump of a
// registry tree to compare before and after, and a thread joined with a time-out.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "platform/advapi32/registry/registry.h"
#include "platform/core/handle_table.h"
#include "platform/core/prefix.h"
#include "platform/kernel32/environment.h"
#include "platform/kernel32/process/threads.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"
#include "platform/winapi/guid.h"

namespace com_tests {

// A class's key below HKEY_CLASSES_ROOT.
inline std::u16string ClassKey(REFCLSID clsid) {
    return u"CLSID\\" + platform::FormatGuid(clsid);
}

// Copies a module built from testing/com/modules to a Windows-style path in the prefix.
inline bool InstallModule(const char* builtName, std::u16string_view windowsPath) {
    std::error_code ec;
    const std::filesystem::path source = std::filesystem::path(KRN_COM_TEST_MODULE_DIR) / builtName;
    const std::filesystem::path target = platform::ToHostPath(windowsPath);
    if (target.empty() || !std::filesystem::is_regular_file(source, ec)) {
        return false;
    }
    std::filesystem::create_directories(target.parent_path(), ec);
    return std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
}

// Every key below root\path with its values (type and bytes), one line each, in enumeration
// order: two dumps are equal when the trees are.
inline void DumpKey(HKEY key, const std::u16string& path, std::string& out, int depth = 0) {
    ASSERT_LT(depth, 64) << "registry tree too deep to be a test's";
    out += "[" + platform::Utf16ToUtf8(path) + "]\n";
    for (DWORD index = 0;; ++index) {
        WCHAR name[16384] = {};
        DWORD nameLength = 16384;
        BYTE data[4096] = {};
        DWORD size = sizeof(data);
        DWORD type = 0;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) {
            break;
        }
        out += "  " + platform::Utf16ToUtf8(std::u16string_view(name, nameLength)) + " type " +
               std::to_string(type) + ":";
        for (DWORD i = 0; i < size; ++i) {
            out += " " + std::to_string(data[i]);
        }
        out += "\n";
    }
    for (DWORD index = 0;; ++index) {
        WCHAR name[256] = {};
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        HKEY child = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) {
            out += "[" + platform::Utf16ToUtf8(path) + "\\" + platform::Utf16ToUtf8(name) + "] unreadable\n";
            continue;
        }
        DumpKey(child, path + u"\\" + name, out, depth + 1);
        RegCloseKey(child);
    }
}

// The whole machine and user trees, which hold every classes key.
inline std::string DumpRegistry() {
    std::string out;
    DumpKey(HKEY_LOCAL_MACHINE, u"HKLM", out);
    DumpKey(HKEY_CURRENT_USER, u"HKCU", out);
    return out;
}

// Runs the body on a thread of its own and waits for it at most thirty seconds of real time,
// whatever the platform clock's speed; a thread that does not end aborts the run rather than
// leave its body running on freed state.
inline void RunOnThread(std::function<void()> body) {
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    const auto start = [](LPVOID parameter) -> DWORD {
        (*static_cast<std::function<void()>*>(parameter))();
        return 0;
    };
    HANDLE thread = CreateThread(nullptr, 0, start, owned.get(), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (WaitForSingleObject(thread, 100) != WAIT_OBJECT_0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            std::abort();
        }
    }
    CloseHandle(thread);
}

// What a test module noted its entry point was called for.
inline std::u16string ModuleEvents(const char16_t* variable) {
    WCHAR buffer[512] = {};
    const DWORD length = GetEnvironmentVariableW(variable, buffer, 512);
    return length < 512 ? std::u16string(buffer, length) : std::u16string();
}

} // namespace com_tests
