// The recording stand-in of the firmware updater and the maintenance utility
// (tools/standins/recorder): installing it into the prefix, telling it how to exit and reading
// the record each start leaves. The file names and formats are those the program writes: a
// records file and a control file in the prefix folder, named after the program's file name.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/prefix.h"
#include "testing/platform/TestFiles.h"

namespace standin_recorder {

inline constexpr char kFirmwareUpdater[] = "fwloader.exe";
inline constexpr char kScanMinder[] = "ScanMinder.exe";

// One start of the program as it recorded it.
struct Start {
    long pid = 0;
    std::string user;
    long uid = -1;
    std::string folder;            // Windows path
    std::vector<std::string> args; // the program's own name first
};

inline std::string RecordsFile(std::string_view program) {
    return platform::PrefixFile("standin-" + std::string(program) + ".records");
}

inline std::string ControlFile(std::string_view program) {
    return platform::PrefixFile("standin-" + std::string(program) + ".control");
}

// The program as it was built, for each name.
inline std::filesystem::path Built(std::string_view program) {
    return program == kScanMinder ? std::filesystem::path(KRN_SCANMINDER)
                                  : std::filesystem::path(KRN_FWLOADER);
}

// Copies the built program into the Windows folder under its own file name; false on failure.
inline bool Install(std::string_view program, std::u16string_view windowsFolder) {
    test_files::MakeFolder(windowsFolder);
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::path(test_files::Host(windowsFolder)) / program;
    return std::filesystem::copy_file(Built(program), target,
                                      std::filesystem::copy_options::overwrite_existing, ec);
}

inline void WriteControl(std::string_view program, const std::string& text) {
    std::ofstream(ControlFile(program), std::ios::binary | std::ios::trunc) << text << "\n";
    ::chmod(ControlFile(program).c_str(), 0644);
}

// Every later start ends at once with this code.
inline void TellExit(std::string_view program, int code) {
    WriteControl(program, "exit " + std::to_string(code));
}

// Every later start keeps running until it is ended, told to exit, or realMs pass.
inline void TellStay(std::string_view program, long realMs = 120000) {
    WriteControl(program, "stay " + std::to_string(realMs));
}

// Forgets earlier starts and instructions. The records file is left empty and writable by every
// account, so that a start as another user is recorded too.
inline void Reset(std::string_view program) {
    std::remove(ControlFile(program).c_str());
    std::ofstream(RecordsFile(program), std::ios::binary | std::ios::trunc);
    ::chmod(RecordsFile(program).c_str(), 0666);
}

inline std::string Unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string_view code = value.substr(i, 3);
        if (code == "%25" || code == "%0A" || code == "%0D") {
            out += code == "%25" ? '%' : code == "%0A" ? '\n' : '\r';
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The complete records, oldest first (a record still being written is left out).
inline std::vector<Start> Starts(std::string_view program) {
    std::vector<Start> starts;
    std::ifstream in(RecordsFile(program), std::ios::binary);
    std::string line;
    Start current;
    bool open = false;
    while (std::getline(in, line)) {
        if (line == "start") {
            current = Start{};
            open = true;
            continue;
        }
        if (!open) {
            continue;
        }
        if (line == "end") {
            starts.push_back(current);
            open = false;
            continue;
        }
        const std::size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value =
            equals == std::string::npos ? std::string() : Unescaped(line.substr(equals + 1));
        if (key == "pid") {
            current.pid = std::stol(value);
        } else if (key == "uid") {
            current.uid = std::stol(value);
        } else if (key == "user") {
            current.user = value;
        } else if (key == "folder") {
            current.folder = value;
        } else if (key == "arg") {
            current.args.push_back(value);
        }
    }
    return starts;
}

// Waits, in real time and at most timeout, until the program has recorded count starts; answers
// the starts seen.
inline std::vector<Start> WaitForStarts(std::string_view program, std::size_t count,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<Start> starts = Starts(program);
    while (starts.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        starts = Starts(program);
    }
    return starts;
}

// True while a process of that id runs; a zombie waiting to be reaped has ended.
inline bool Running(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (pid <= 0 || !std::getline(stat, text)) {
        return false;
    }
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' &&
           text[close + 2] != 'X';
}

} // namespace standin_recorder
