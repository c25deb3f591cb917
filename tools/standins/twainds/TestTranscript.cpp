// TestTranscript: opening the file and writing each line whole.
#include "tools/standins/twainds/TestTranscript.h"

#include <fstream>

#include "platform/core/prefix.h"

namespace test_twainds {

void TestTranscript::Open(std::u16string_view windowsPath) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_hostPath = windowsPath.empty() ? std::string() : platform::ToHostPath(windowsPath);
}

void TestTranscript::Write(std::string_view line) {
    // Both the caller's thread and the signalling thread write; each line goes out whole.
    const std::lock_guard<std::mutex> hold(m_lock);
    if (m_hostPath.empty()) {
        return;
    }
    std::ofstream out(m_hostPath, std::ios::app | std::ios::binary);
    out << line << '\n';
}

} // namespace test_twainds
