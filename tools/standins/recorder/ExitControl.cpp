// Reading the control file and following it: exit with a code, or stay a bounded while.
#include "ExitControl.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "RecorderFiles.h"
#include "platform/core/prefix.h"

namespace recorder {
namespace {

// The longest a "stay" keeps the program running, whatever the file asks.
constexpr long kLongestStayMs = 10 * 60 * 1000;
// How often a staying program looks at the control file again.
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// The code of an unreadable control file, so that a test sees it rather than a silent success.
constexpr int kBadControlCode = 99;

struct Control {
    enum class Kind { Exit, Stay, Bad } kind = Kind::Exit;
    long value = 0;
};

Control ReadControl(const std::string& program) {
    std::ifstream in(platform::PrefixFile(std::string(kFilePrefix) + program + kControlSuffix));
    if (!in) {
        return {};
    }
    std::string word;
    long value = 0;
    if (!(in >> word >> value)) {
        return {Control::Kind::Bad, 0};
    }
    if (word == "exit") {
        return {Control::Kind::Exit, value};
    }
    if (word == "stay") {
        return {Control::Kind::Stay, std::clamp(value, 0L, kLongestStayMs)};
    }
    return {Control::Kind::Bad, 0};
}

} // namespace

int FollowControl(const std::string& program) {
    const Control first = ReadControl(program);
    if (first.kind == Control::Kind::Bad) {
        return kBadControlCode;
    }
    if (first.kind == Control::Kind::Exit) {
        return static_cast<int>(first.value);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(first.value);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPollInterval);
        const Control now = ReadControl(program);
        if (now.kind == Control::Kind::Exit) {
            return static_cast<int>(now.value);
        }
    }
    return 0;
}

} // namespace recorder
