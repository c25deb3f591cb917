// The diagnostics sink's tests: the stand-in server installed and registered in the prefix, the
// emitters in the emitter folder, the configuration file, and the emitters' log files read back.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/prefix.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "support/diagsink/DiagSinkEmitter.h"
#include "support/diagsink/DiagSinkThread.h"
#include "support/log/LogInterface.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/support/FakeLogObject.h"
#include "tools/standins/diagconfig/DiagConfigFile.h"
#include "tools/standins/emitter/EmitterLog.h"

namespace diagsink_tests {

inline constexpr char16_t kServerPath[] =
    u"C:\\Program Files\\Common Files\\Morvaleen\\DiagConfig\\orvdiagcfg.dll";
inline constexpr char16_t kCompany[] = u"Morvaleen";
inline constexpr char16_t kModule[] = u"QL8872";
inline constexpr char16_t kSection[] = u"Morvaleen\\QL8872";
inline constexpr char16_t kLevels[] = u"Morvaleen\\QL8872\\Levels";
// A level word no configuration sets.
inline constexpr DWORD kUntouched = 0x100;

inline std::u16string EmitterPath(const char16_t* pszFile) {
    std::u16string folder;
    EXPECT_TRUE(GetDiagEmitterFolder(folder));
    return folder + pszFile;
}

inline bool InstallFile(const char* pszHostSource, std::u16string_view windowsTarget) {
    std::error_code ec;
    const std::filesystem::path target = platform::ToHostPath(windowsTarget);
    if (target.empty()) {
        return false;
    }
    std::filesystem::create_directories(target.parent_path(), ec);
    // Copied beside and renamed over: a module of an earlier test may still be mapped from the
    // old file, which must not change under it.
    std::filesystem::path temporary = target;
    temporary += ".new";
    if (!std::filesystem::copy_file(pszHostSource, temporary,
                                    std::filesystem::copy_options::overwrite_existing, ec)) {
        return false;
    }
    std::filesystem::rename(temporary, target, ec);
    return !ec;
}

inline void WriteConfig(const std::u16string& section, const std::u16string& key, const WCHAR* pszValue) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), pszValue, diagconfig::kConfigFile));
}

inline void SetEmitter(const std::u16string& path) {
    WriteConfig(diagconfig::kEmitterSection, diagconfig::kEmitterPathKey, path.c_str());
}

// The parsed lines of one emitter library's log file.
struct EmittedLine {
    std::u16string stamp;
    std::u16string company;
    LONG lClass = 0;
    DWORD pid = 0;
    DWORD tid = 0;
    std::u16string source;
    std::u16string text;
};

inline std::vector<EmittedLine> ReadEmitted(const char16_t* pszEmitterName) {
    const std::string file =
        platform::ToHostPath(std::u16string(emitter::kLogFolder) + pszEmitterName + emitter::kLogExtension);
    std::ifstream in(file);
    std::vector<EmittedLine> lines;
    std::string raw;
    while (std::getline(in, raw)) {
        std::vector<std::u16string> fields;
        size_t start = 0;
        const std::u16string line = platform::Utf8ToUtf16(raw);
        for (size_t tab; (tab = line.find(u'\t', start)) != std::u16string::npos; start = tab + 1) {
            fields.push_back(line.substr(start, tab - start));
        }
        fields.push_back(line.substr(start));
        EXPECT_EQ(fields.size(), 7u) << "torn line: " << raw;
        if (fields.size() != 7) {
            continue;
        }
        lines.push_back({fields[0], fields[1], std::stoi(platform::Utf16ToUtf8(fields[2])),
                         static_cast<DWORD>(std::stoul(platform::Utf16ToUtf8(fields[3]))),
                         static_cast<DWORD>(std::stoul(platform::Utf16ToUtf8(fields[4]))), fields[5],
                         fields[6]});
    }
    return lines;
}

inline bool HasText(const std::vector<EmittedLine>& lines, const std::u16string& text) {
    for (const EmittedLine& line : lines) {
        if (line.text == text) {
            return true;
        }
    }
    return false;
}

// Polls in real time: the server notices a changed file within a few tens of milliseconds, or
// many more on a loaded machine.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = platform_tests::kRealTimeLimit) {
    return platform_tests::WaitUntil(condition, limit);
}

inline CLogInterface* PublishedLog() {
    return GetProcessLogObject()->Get();
}

// A line straight through the published log object, whatever the levels.
inline void LogDirect(const std::u16string& feature, const std::u16string& text) {
    if (const CLogObjectHold log = GetProcessLogObject()->Hold()) {
        log->LogEntry(LogEntryInfo, GetCurrentProcessId(), GetCurrentThreadId(),
                      CLogInterface::GetTimeStamp().c_str(), feature.c_str(), text.c_str());
    }
}

// Whether a line of the emitter's file ends in the text; without parsing, for large files.
inline bool FileHasText(const char16_t* pszEmitterName, const std::u16string& text) {
    const std::string file =
        platform::ToHostPath(std::u16string(emitter::kLogFolder) + pszEmitterName + emitter::kLogExtension);
    std::ifstream in(file, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return content.find("\t" + platform::Utf16ToUtf8(text) + "\n") != std::string::npos;
}

// Logs a marker line until it shows in the emitter's file: the emitter has taken over.
inline bool LinesReach(const char16_t* pszEmitterName, const std::u16string& marker) {
    return WaitUntil([&] {
        LogDirect(u"Probe", marker);
        return FileHasText(pszEmitterName, marker);
    });
}

// Writes the configuration, then waits until a load has followed it: the load that sets the
// listed component "Sync" to a new level has read everything written before.
inline bool ApplyConfig(const std::function<void()>& write) {
    static DWORD s_dwSync = 0;
    write();
    const DWORD dwSync = ++s_dwSync;
    WriteConfig(kLevels, u"Sync", platform::Utf8ToUtf16(std::to_string(dwSync)).c_str());
    return WaitUntil([dwSync] {
        CLogInterface* log = PublishedLog();
        return log != nullptr && log->LookupFeature(u"Sync")->load() == dwSync;
    });
}

template <class Function> Function ModuleExport(const char16_t* pszModule, const char* pszName) {
    HMODULE module = GetModuleHandleW(pszModule);
    return module != nullptr ? reinterpret_cast<Function>(GetProcAddress(module, pszName)) : nullptr;
}

// The stand-in server's live objects and locks; -1 while it is not loaded.
inline LONG ServerLocks() {
    auto* locks = ModuleExport<LONG (*)()>(u"orvdiagcfg.dll", "DiagConfigLocks");
    return locks != nullptr ? locks() : -1;
}

inline HRESULT CallServerExport(const char* pszName) {
    HMODULE module = LoadLibraryW(kServerPath);
    if (module == nullptr) {
        return E_FAIL;
    }
    auto* function = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, pszName));
    const HRESULT hr = function != nullptr ? function() : E_FAIL;
    FreeLibrary(module);
    return hr;
}

// The changes of the configuration file that the stand-in server's objects have noticed, each
// as it begins to tell its sinks; -1 while the server is not loaded. The module is held for the
// call, so that an unload elsewhere waits for it.
inline LONG ServerChangesNoticed() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(0, u"orvdiagcfg.dll", &module) || module == nullptr) {
        return -1;
    }
    auto* noticed = reinterpret_cast<LONG (*)()>(GetProcAddress(module, "DiagConfigChangesNoticed"));
    const LONG changes = noticed != nullptr ? noticed() : -1;
    FreeLibrary(module);
    return changes;
}

// How long a churn of configuration writes waits for the server to notice one, a few of its
// watch intervals: a server that is not loaded notices nothing, and one that began to watch
// after the write takes it for the file as it found it; the churn writes again then.
inline constexpr std::chrono::milliseconds kChurnLimit{4 * diagconfig::kWatchIntervalMs};
// Real time a test waits for the churn's next change to be noticed.
inline constexpr std::chrono::milliseconds kNoticeLimit{2000};

// Waits until the server has noticed a change since it counted before (its sinks are being told),
// until stop is set, or kChurnLimit at most: paces a churn by the server's work, not by time.
inline void WaitUntilChangeNoticed(LONG before, const std::atomic<bool>& stop) {
    WaitUntil([&] { return stop.load() || ServerChangesNoticed() != before; }, kChurnLimit);
}

class DiagSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        const std::filesystem::path config = platform::ToHostPath(diagconfig::kConfigFile);
        std::filesystem::remove(config, ec);
        std::filesystem::create_directories(config.parent_path(), ec);
        ASSERT_TRUE(InstallFile(KRN_DIAGCONFIG_MODULE, kServerPath));
        ASSERT_EQ(CallServerExport("DllRegisterServer"), S_OK);
        for (const char16_t* name : {u"orvemit.dll", u"orvemit2.dll"}) {
            ASSERT_TRUE(InstallFile(KRN_EMITTER_MODULE, EmitterPath(name)));
        }
        ASSERT_TRUE(InstallFile(KRN_NOEMIT_MODULE, EmitterPath(u"noemit.dll")));
        ASSERT_TRUE(InstallFile(KRN_BLOCKEMIT_MODULE, EmitterPath(u"blockemit.dll")));
        SetEmitter(EmitterPath(u"orvemit.dll"));
        WriteConfig(kSection, diagconfig::kComponentsKey, u"USB Device;USB Device.Data;Sync");
        // Level words outlive the log objects of earlier tests of this process: marked untouched.
        SetTestWords(kUntouched);
        WriteConfig(kLevels, u"USB Device", u"5");
        WriteConfig(kLevels, u"USB Device.Data", u"4");
    }
    void TearDown() override {
        StopDiagSink();
        EXPECT_EQ(PublishedLog(), nullptr);
        CallServerExport("DllUnregisterServer");
        // Later tests of the process find these features as new ones.
        SetTestWords(0);
    }

    static void SetTestWords(DWORD dwLevel) {
        testing_support::FakeLogObject scratch;
        for (const char16_t* name :
             {u"USB Device", u"USB Device.Data", u"Sync", u"Part", u"Not Listed", u"Probe"}) {
            scratch.LookupFeature(name)->store(dwLevel);
        }
    }
};

} // namespace diagsink_tests
