// The transcript of the test data source: one text line per triplet it answered and per call it
// made into the manager, appended to a file the test reads (format in TestDataSourceControl.h).
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace test_twainds {

class TestTranscript {
public:
    // An empty path writes nothing.
    void Open(std::u16string_view windowsPath);
    void Write(std::string_view line);

private:
    std::mutex m_lock;
    std::string m_hostPath;
};

} // namespace test_twainds
