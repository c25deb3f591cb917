// The child program of the process and device tests (testing/programs/TestHelper.cpp), installed into the
// test's prefix under a folder whose name holds a blank, and the reading of its report files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "testing/platform/TestFiles.h"

namespace test_helper {

inline constexpr char16_t kFolder[] = u"C:\\Program Files\\Krn Tools";
inline constexpr char16_t kProgram[] = u"C:\\Program Files\\Krn Tools\\helper.exe";

// The helper as it was built, next to the test binary.
inline std::filesystem::path BuiltHelper() {
    return KRN_TEST_HELPER;
}

// Copies the built helper into the prefix; false when it was not built.
inline bool Install() {
    std::error_code ec;
    const std::filesystem::path source = BuiltHelper();
    if (!std::filesystem::is_regular_file(source, ec)) {
        return false;
    }
    test_files::MakeFolder(kFolder);
    return std::filesystem::copy_file(source, test_files::Host(kProgram),
                                      std::filesystem::copy_options::overwrite_existing, ec);
}

// The report's lines in order.
inline std::vector<std::string> ReportLines(std::u16string_view windowsPath) {
    std::vector<std::string> lines;
    const std::string text = test_files::Read(windowsPath);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

} // namespace test_helper
