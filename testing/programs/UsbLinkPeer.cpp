// The other process of the USB link tests: it serves a scripted device, or holds a handle to a
// served one, driven by one command a line on standard input and answering each with one line
// ("ok ..." or "fail <error>"). The tests kill it to see what its death does to the other side.
//
//   serve PATH      serves a scripted device at PATH
//   hang            the served device's next read never completes
//   open PATH       opens the device at PATH for reading and writing
//   read N          starts a read of N bytes on the open handle; answers once it is pending
//   exit
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/text/unicode.h"
#include "platform/usb/remote/link.h"
#include "platform/win32.h"
#include "testing/platform/ScriptedUsbBackend.h"

namespace {

std::shared_ptr<testing_support::ScriptedUsbBackend> g_link;
std::u16string g_servedPath;
HANDLE g_device = INVALID_HANDLE_VALUE;
OVERLAPPED g_overlapped{};
BYTE g_buffer[4096];

std::string Fail() {
    return "fail " + std::to_string(GetLastError());
}

std::string Run(const std::string& verb, std::istringstream& in) {
    std::string argument;
    in >> argument;
    if (verb == "serve") {
        g_link = std::make_shared<testing_support::ScriptedUsbBackend>();
        g_servedPath = platform::Utf8ToUtf16(argument);
        return platform::ServeUsbBackend(g_servedPath, g_link) ? "ok" : Fail();
    }
    if (verb == "hang" && g_link != nullptr) {
        g_link->HangNext(testing_support::ScriptedUsbBackend::Target::BulkIn);
        return "ok";
    }
    if (verb == "open") {
        g_device = CreateFileW(platform::Utf8ToUtf16(argument).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED, nullptr);
        return g_device != INVALID_HANDLE_VALUE ? "ok" : Fail();
    }
    if (verb == "read") {
        const DWORD size = static_cast<DWORD>(std::stoul(argument));
        if (size > sizeof g_buffer) {
            return "fail size";
        }
        g_overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        DWORD count = 0;
        if (ReadFile(g_device, g_buffer, size, &count, &g_overlapped) || GetLastError() != ERROR_IO_PENDING) {
            return Fail();
        }
        return "ok pending";
    }
    return "fail unknown";
}

} // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (verb == "exit") {
            break;
        }
        std::string answer;
        try {
            answer = Run(verb, in);
        } catch (const std::exception&) {
            answer = "fail bad command";
        }
        std::cout << answer << std::endl;
    }
    if (!g_servedPath.empty()) {
        platform::StopServingUsbBackend(g_servedPath);
    }
    return 0;
}
