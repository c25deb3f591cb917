// Puts the test modules (built from testing/modules) into the test's
// prefix, and restores the Windows "Path" that a test changes.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/kernel32/environment.h"
#include "testing/platform/TestFiles.h"

namespace test_modules {

inline std::filesystem::path BuiltModule(const char* fileName) {
    return std::filesystem::path(KRN_TEST_MODULE_DIR) / fileName;
}

// Copies the built module into the Windows folder; false when the module was not built.
inline bool Install(const char* fileName, std::u16string_view windowsFolder) {
    const std::filesystem::path source = BuiltModule(fileName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(source, ec)) {
        return false;
    }
    test_files::MakeFolder(windowsFolder);
    const std::filesystem::path target = std::filesystem::path(test_files::Host(windowsFolder)) / fileName;
    return std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
}

inline constexpr char kNotBuilt[] = "the test modules of testing/modules are not built";

inline std::u16string Events(const char16_t* variable) {
    WCHAR buffer[256] = {};
    GetEnvironmentVariableW(variable, buffer, 256);
    return buffer;
}

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        WCHAR buffer[4096] = {};
        if (GetEnvironmentVariableW(u"Path", buffer, 4096) > 0) {
            m_path = buffer;
        }
    }
    void TearDown() override { SetEnvironmentVariableW(u"Path", m_path ? m_path->c_str() : nullptr); }

    void PrependToPath(std::u16string_view folder) {
        const std::u16string path = std::u16string(folder) + u";" + m_path.value_or(u"");
        SetEnvironmentVariableW(u"Path", path.c_str());
    }

private:
    std::optional<std::u16string> m_path;
};

} // namespace test_modules
