// Tests against the test TWAIN data source: each test gets a fresh prefix with the data source's
// module in it, a job configuration of its own and the transcript of every triplet.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel32/environment.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/TestFiles.h"
#include "tools/standins/twainds/TestDataSourceControl.h"

namespace buttonhal_tests {

inline constexpr char16_t kDataSourcePath[] = u"C:\\Windows\\twain_32\\KRN\\KRNTestDS.ds";
inline constexpr char16_t kJobPath[] = u"C:\\ProgramData\\KRNTestDS\\job.ini";
inline constexpr char16_t kTranscriptPath[] = u"C:\\ProgramData\\KRNTestDS\\job.ini.log";

class DataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_files::MakeFolder(u"C:\\Windows\\twain_32\\KRN");
        std::filesystem::copy_file(KRN_TEST_TWAIN_DS, test_files::Host(kDataSourcePath),
                                   std::filesystem::copy_options::overwrite_existing);
        Configure("");
    }
    void TearDown() override { SetEnvironmentVariableW(test_twainds::kConfigVariable, nullptr); }

    // The job and faults for the next open (TestDataSourceControl.h).
    void Configure(const std::string& text) {
        test_files::Write(kJobPath, text);
        SetEnvironmentVariableW(test_twainds::kConfigVariable, kJobPath);
    }

    std::vector<std::string> Transcript() const {
        std::vector<std::string> lines;
        std::istringstream in(test_files::Read(kTranscriptPath));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // The lines from a mark (an earlier Transcript().size()) on.
    std::vector<std::string> TranscriptFrom(size_t mark) const {
        std::vector<std::string> lines = Transcript();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(mark, lines.size())));
        return lines;
    }

    static bool Contains(const std::vector<std::string>& lines, const std::string& part) {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    platform_tests::FreshPrefix m_prefix;
};

} // namespace buttonhal_tests
