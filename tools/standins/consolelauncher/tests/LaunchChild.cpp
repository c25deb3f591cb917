// The program the launcher tests start. It writes each of its arguments as an "arg=" line, then
// "done", to the file that the Windows variable LAUNCHCHILD_REPORT names, and then waits to be
// ended (a minute of real time at most, so that a failed test leaves nothing running for long).
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/prefix.h"
#include "platform/kernel32/environment.h"

int main(int argc, char** argv) {
    const std::optional<std::u16string> report = platform::GetWindowsVariable(u"LAUNCHCHILD_REPORT");
    if (!report) {
        return 2;
    }
    {
        std::ofstream out(platform::ToHostPath(*report), std::ios::binary);
        for (int i = 0; i < argc; ++i) {
            out << "arg=" << argv[i] << "\n";
        }
        out << "done\n";
        if (!out.good()) {
            return 3;
        }
    }
    std::this_thread::sleep_for(std::chrono::minutes(1));
    return 0;
}
