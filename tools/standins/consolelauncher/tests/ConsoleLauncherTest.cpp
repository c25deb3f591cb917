// The console-session launcher: it starts a command line as a process and hands back its id, and
// ends that process again only by id and program name. The module is installed into the prefix
// and registered by its own DllRegisterServer, as an installation would.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "interfaces/ConsoleLauncher.h"
#include "platform/advapi32/registry/registry.h"
#include "platform/advapi32/registry/registry_text.h"
#include "platform/core/handle_table.h"
#include "platform/core/prefix.h"
#include "platform/kernel32/environment.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/kernel32/process/processes.h"
#include "platform/kernel32/process/threads.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/guid_strings.h"
#include "platform/ole32/moniker.h"
#include "platform/text/unicode.h"
#include "testing/platform/RealTimeWait.h"

namespace {

// Runs the launcher end to end: the built module and a small child program are copied into the
// prefix, the module registers itself, and the tests reach the object through COM. A started child
// writes its arguments to a report file, which the fixture polls to learn what the program really
// received. Each started process id is kept in m_started so that TearDown can end children a test
// left running. Refusals are checked by their exact error codes and by the process still being
// alive.
constexpr char16_t kModulePath[] = u"C:\\Program Files\\Console Launcher\\consolelauncher.dll";
constexpr char16_t kChildPath[] = u"C:\\Program Files\\Launcher Test\\launchchild.exe";
constexpr char16_t kReportPath[] = u"C:\\launchchild.txt";
// A device path as the firmware updater gets it: '&' and '#' are a shell's characters too.
constexpr char16_t kDevicePath[] =
    u"\\\\?\\usb#vid_f2c4&pid_01b3#5&2a8d&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// A folder that cannot be made shows up as a failed copy, since copy_file then returns false.
// Overwriting lets every test install afresh over the files of the one before.
bool CopyInto(const char* builtPath, std::u16string_view windowsPath) {
    std::error_code ec;
    const std::filesystem::path target = platform::ToHostPath(windowsPath);
    std::filesystem::create_directories(target.parent_path(), ec);
    return std::filesystem::copy_file(builtPath, target, std::filesystem::copy_options::overwrite_existing,
                                      ec);
}

// Loads the module by path rather than through COM, so it works before the class is registered. A
// missing module or export gives E_FAIL.
HRESULT CallModuleExport(const char* name) {
    HMODULE module = LoadLibraryW(kModulePath);
    if (module == nullptr) {
        return E_FAIL;
    }
    using Export = HRESULT (*)();
    auto* function = reinterpret_cast<Export>(GetProcAddress(module, name));
    const HRESULT hr = function != nullptr ? function() : E_FAIL;
    // The function pointer is valid only while the module is loaded, so the library is freed after
    // the call.
    FreeLibrary(module);
    return hr;
}

// A BSTR freed at the end of the scope.
class Text {
public:
    // The length is passed explicitly so that a null character inside the text survives;
    // BadRequestsAreRefused depends on that.
    explicit Text(std::u16string_view text)
        : m_bstr(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text() { SysFreeString(m_bstr); }
    // Lends the string without giving it up. A temporary Text passed to a call lives until the
    // full expression ends, so the callee can read it throughout.
    operator BSTR() const { return m_bstr; }

private:
    BSTR m_bstr;
};

// A process handle becomes signalled when the process exits, so a zero wait that times out means
// it is still alive. An id that cannot be opened counts as not running.
bool IsRunning(DWORD processId) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (process == nullptr) {
        return false;
    }
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

class ConsoleLauncherTest : public ::testing::Test {
protected:
    // The order matters: COM must be up and the module copied and registered before
    // CoCreateInstance can find the class.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(CopyInto(KRN_CONSOLELAUNCHER_MODULE, kModulePath));
        ASSERT_TRUE(CopyInto(KRN_LAUNCH_CHILD, kChildPath));
        ASSERT_EQ(CallModuleExport("DllRegisterServer"), S_OK);
        // A child gets its environment when it is created, so the report path has to be set before
        // any Start.
        SetEnvironmentVariableW(u"LAUNCHCHILD_REPORT", kReportPath);
        ASSERT_EQ(CoCreateInstance(CLSID_ConsoleSessionLauncher, nullptr, CLSCTX_ALL,
                                   IID_IConsoleSessionLauncher, reinterpret_cast<void**>(&m_launcher)),
                  S_OK);
    }
    // Also runs after a failed SetUp or test, hence the null check on the launcher. Ids whose
    // process is already gone are skipped when they cannot be opened.
    void TearDown() override {
        for (DWORD processId : m_started) {
            if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId)) {
                TerminateProcess(process, 9);
                // Termination is asynchronous; the wait lets the child finish before the next
                // SetUp copies over its executable.
                WaitForSingleObject(process, 5000);
                CloseHandle(process);
            }
        }
        if (m_launcher != nullptr) {
            // The object is released before CoFreeUnusedLibraries, which unloads only modules
            // whose DllCanUnloadNow returns S_OK.
            m_launcher->Release();
        }
        CoFreeUnusedLibraries();
        EXPECT_EQ(CallModuleExport("DllUnregisterServer"), S_OK);
        CoUninitialize();
    }

    // Starts the command line and waits for the child's report; its arguments, or none.
    std::vector<std::string> StartChild(std::u16string_view commandLine, DWORD& processId) {
        std::error_code ec;
        // A finished report from an earlier child would otherwise be taken for this one's at once.
        std::filesystem::remove(platform::ToHostPath(kReportPath), ec);
        // Starts non-zero so that the check below proves Start cleared it.
        DWORD reserved = 7;
        processId = 0;
        const HRESULT hr = m_launcher->Start(Text(commandLine), 0, &reserved, &processId);
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(reserved, 0u);
        if (FAILED(hr)) {
            return {};
        }
        // Recorded before waiting for the report, so TearDown ends the child even if the report
        // never comes.
        m_started.push_back(processId);
        return ChildArguments();
    }

    static std::vector<std::string> ChildArguments() {
        std::string report;
        // Reads the whole file again each round until its last five characters are "done" and a
        // line feed, so a half-written report is never parsed.
        const bool done = platform_tests::WaitUntil(
            [&] {
                std::ifstream in(platform::ToHostPath(kReportPath), std::ios::binary);
                std::stringstream text;
                text << in.rdbuf();
                report = text.str();
                return report.size() >= 5 && report.compare(report.size() - 5, 5, "done\n") == 0;
            },
            std::chrono::seconds(20));
        if (!done) {
            ADD_FAILURE() << "the child wrote no report";
            return {};
        }
        std::vector<std::string> arguments;
        std::stringstream text(report);
        std::string line;
        while (std::getline(text, line)) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test; "arg=1" yields "1".
            if (line.rfind("arg=", 0) == 0) {
                arguments.push_back(line.substr(4));
            }
        }
        return arguments;
    }

    // An id that can no longer be opened counts as ended. Otherwise the wait allows up to ms for
    // the exit, since TerminateProcess may return before the process is gone.
    static bool EndsWithin(DWORD processId, DWORD ms) {
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
        if (process == nullptr) {
            return true;
        }
        const bool ended = WaitForSingleObject(process, ms) == WAIT_OBJECT_0;
        CloseHandle(process);
        return ended;
    }

    IConsoleSessionLauncher* m_launcher = nullptr;
    std::vector<DWORD> m_started;
};

TEST_F(ConsoleLauncherTest, StartsTheCommandLineAndEndsThatProcessByIdAndName) {
    // The updater's command line: an unquoted program path with blanks, the device path and " 1".
    const std::u16string line = std::u16string(kChildPath) + u" " + kDevicePath + u" 1";
    DWORD processId = 0;
    const std::vector<std::string> arguments = StartChild(line, processId);
    // The unquoted path itself splits at its blanks into "C:\Program", "Files\Launcher" and
    // "Test\launchchild.exe", so the two real arguments are counted from the end.
    ASSERT_GE(arguments.size(), 2u);
    EXPECT_EQ(arguments[arguments.size() - 2], platform::Utf16ToUtf8(kDevicePath));
    EXPECT_EQ(arguments.back(), "1");
    EXPECT_NE(processId, 0u);
    EXPECT_TRUE(IsRunning(processId));

    // The different letter case is deliberate: End compares names without regard to case.
    EXPECT_EQ(m_launcher->End(Text(u"LaunchChild.EXE"), 0, processId), S_OK);
    EXPECT_TRUE(EndsWithin(processId, 5000));
    // Ended once, it cannot be ended again.
    EXPECT_TRUE(FAILED(m_launcher->End(Text(u"launchchild.exe"), 0, processId)));
}

TEST_F(ConsoleLauncherTest, AnotherProgramsNameIsRefusedAndTheProcessKeepsRunning) {
    DWORD processId = 0;
    ASSERT_FALSE(StartChild(u"\"" + std::u16string(kChildPath) + u"\"", processId).empty());
    // The whole file name has to match, so a missing extension, an added one or a mere ending is
    // refused. In the last name launchchild.exe is only a folder; the file name compared is
    // "other.exe".
    for (const char16_t* name : {u"fwloader.exe", u"launchchild", u"launchchild.exe.old", u"child.exe",
                                 u"C:\\launchchild.exe\\other.exe"}) {
        EXPECT_EQ(m_launcher->End(Text(name), 0, processId), HRESULT_FROM_WIN32(ERROR_NOT_FOUND))
            << platform::Utf16ToUtf8(name);
    }
    EXPECT_TRUE(IsRunning(processId));
    // Only the file name is compared: a folder before it does not matter.
    EXPECT_EQ(m_launcher->End(Text(u"D:\\Elsewhere\\LAUNCHCHILD.exe"), 0, processId), S_OK);
    EXPECT_TRUE(EndsWithin(processId, 5000));
}

TEST_F(ConsoleLauncherTest, ShellCharactersReachTheProgramAsPlainArguments) {
    const std::string marker = platform::ToHostPath(u"C:\\shell-ran");
    // Splitting happens at blanks outside quotes and nowhere else: "$(touch" and its path stay two
    // arguments, and "a b" loses its quotes but stays one.
    const std::vector<std::string> expected = {";",           "touch", marker,       "&&",          "touch",
                                               marker + "2",  "|",     "$(touch",    marker + "3)", "`touch",
                                               marker + "4`", ">",     marker + "5", "a b",         "$HOME"};
    const std::u16string line =
        u"\"" + std::u16string(kChildPath) + u"\" ; touch " + platform::Utf8ToUtf16(marker) + u" && touch " +
        platform::Utf8ToUtf16(marker) + u"2 | $(touch " + platform::Utf8ToUtf16(marker) + u"3) `touch " +
        platform::Utf8ToUtf16(marker) + u"4` > " + platform::Utf8ToUtf16(marker) + u"5 \"a b\" $HOME";
    DWORD processId = 0;
    const std::vector<std::string> arguments = StartChild(line, processId);
    ASSERT_FALSE(arguments.empty());
    // The first argument is the program's path, one piece here because it is quoted, and is left
    // out of the comparison.
    EXPECT_EQ(std::vector<std::string>(arguments.begin() + 1, arguments.end()), expected);
    std::error_code ec;
    // A shell would have created files under these names. The forms with and without the closing
    // bracket or backquote cover both ways the text could have been read.
    for (const char* suffix : {"", "2", "3)", "3", "4`", "4", "5"}) {
        EXPECT_FALSE(std::filesystem::exists(marker + suffix, ec)) << marker + suffix;
    }
}

TEST_F(ConsoleLauncherTest, BadRequestsAreRefused) {
    DWORD processId = 5;
    // A null BSTR has length 0, so it is refused like an empty one.
    EXPECT_EQ(m_launcher->Start(nullptr, 0, nullptr, &processId), E_INVALIDARG);
    EXPECT_EQ(processId, 0u);
    const std::u16string child(kChildPath);
    // The first five lines fail the launcher's own argument checks. The missing program passes
    // them and fails only at process creation, whose error is handed back as an HRESULT.
    const struct {
        std::u16string line;
        DWORD flags;
        HRESULT expected;
    } starts[] = {
        {u"", 0, E_INVALIDARG},
        {u"   ", 0, E_INVALIDARG},
        {u"\"\" x", 0, E_INVALIDARG},
        {u"\"" + child + u"\"", 1, E_INVALIDARG},
        // A null character would cut the line short where the program is looked up.
        {u"\"" + child + std::u16string(1, u'\0') + u"\" x", 0, E_INVALIDARG},
        {u"\"C:\\Program Files\\Launcher Test\\missing.exe\"", 0, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
    };
    for (const auto& start : starts) {
        // Reset to a non-zero value each time, to prove that a failing Start leaves 0 and not a
        // stale id.
        processId = 5;
        EXPECT_EQ(m_launcher->Start(Text(start.line), start.flags, nullptr, &processId), start.expected)
            << platform::Utf16ToUtf8(start.line);
        EXPECT_EQ(processId, 0u);
    }
    // The missing id pointer is tested before anything else, so a valid command line starts no
    // process here.
    EXPECT_EQ(m_launcher->Start(Text(u"\"" + child + u"\""), 0, nullptr, nullptr), E_POINTER);

    // The test's own id is a live process, so these refusals come from the arguments and not from
    // an unknown id. They are returned before the process is opened.
    const DWORD self = GetCurrentProcessId();
    EXPECT_EQ(m_launcher->End(Text(u"launchchild.exe"), 0, 0), E_INVALIDARG);
    EXPECT_EQ(m_launcher->End(Text(u"launchchild.exe"), 1, self), E_INVALIDARG);
    EXPECT_EQ(m_launcher->End(nullptr, 0, self), E_INVALIDARG);
    // Nothing follows the last backslash, so there is no file name to compare.
    EXPECT_EQ(m_launcher->End(Text(u"C:\\Folder\\"), 0, self), E_INVALIDARG);
    // Beyond the host's largest process id: no such process.
    EXPECT_EQ(m_launcher->End(Text(u"launchchild.exe"), 0, 0x7FFFFFF0),
              HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
    // This process runs another program and stays alive.
    EXPECT_EQ(m_launcher->End(Text(u"launchchild.exe"), 0, self), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
}

// Binds by name to the class object and creates the launcher from its factory, in place of the
// CoCreateInstance used by the fixture.
TEST_F(ConsoleLauncherTest, TheServiceReachesItThroughTheConsoleSessionMoniker) {
    const std::u16string braced = platform::FormatGuid(CLSID_ConsoleSessionLauncher);
    // The clsid: part is written without braces, so the first and last characters of the formatted
    // identifier are dropped.
    const std::u16string name = u"Session:Console!clsid:" + braced.substr(1, braced.size() - 2);
    IBindCtx* context = nullptr;
    ASSERT_EQ(CreateBindCtx(0, &context), S_OK);
    ULONG eaten = 0;
    IMoniker* moniker = nullptr;
    ASSERT_EQ(MkParseDisplayName(context, name.c_str(), &eaten, &moniker), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(moniker->BindToObject(context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    IConsoleSessionLauncher* launcher = nullptr;
    ASSERT_EQ(
        factory->CreateInstance(nullptr, IID_IConsoleSessionLauncher, reinterpret_cast<void**>(&launcher)),
        S_OK);
    // The launcher holds its own reference, so the factory, moniker and context can go before it
    // is used.
    factory->Release();
    moniker->Release();
    context->Release();

    std::error_code ec;
    // This test calls Start itself and not StartChild, so it has to clear the old report and
    // record the id on its own.
    std::filesystem::remove(platform::ToHostPath(kReportPath), ec);
    DWORD unused = 0;
    DWORD processId = 0;
    ASSERT_EQ(launcher->Start(Text(std::u16string(kChildPath) + u" " + kDevicePath + u" 1"), 0, &unused,
                              &processId),
              S_OK);
    m_started.push_back(processId);
    EXPECT_FALSE(ChildArguments().empty());
    EXPECT_EQ(launcher->End(Text(u"launchchild.exe"), 0, processId), S_OK);
    EXPECT_TRUE(EndsWithin(processId, 5000));
    launcher->Release();
}

TEST_F(ConsoleLauncherTest, RegistrationWritesTheInprocServerKeyAndUnregistrationRemovesIt) {
    const std::u16string key =
        u"CLSID\\" + platform::FormatGuid(CLSID_ConsoleSessionLauncher) + u"\\InprocServer32";
    // A null value name reads the key's default value, which holds the module path. Any read error
    // is turned into "<absent>", so a missing key and a missing value look the same.
    auto read = [&key](const char16_t* value) {
        std::u16string text;
        const LSTATUS status = platform::ReadRegistryString(HKEY_CLASSES_ROOT, key.c_str(), value, text);
        return status == ERROR_SUCCESS ? text : std::u16string(u"<absent>");
    };
    EXPECT_EQ(read(nullptr), kModulePath);
    EXPECT_EQ(read(u"ThreadingModel"), u"Both");

    ASSERT_EQ(CallModuleExport("DllUnregisterServer"), S_OK);
    EXPECT_EQ(read(nullptr), u"<absent>");
    IUnknown* object = nullptr;
    // With the key gone COM can no longer find the class, so creation has to fail.
    EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_ConsoleSessionLauncher, nullptr, CLSCTX_ALL, IID_IUnknown,
                                        reinterpret_cast<void**>(&object))));
    EXPECT_EQ(object, nullptr);
    // Registers again because TearDown unregisters the module itself and expects S_OK.
    ASSERT_EQ(CallModuleExport("DllRegisterServer"), S_OK);
}

} // namespace
