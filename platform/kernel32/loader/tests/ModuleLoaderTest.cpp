// The module loader: loads and frees, the search of bare names, entry points that refuse, files that are no
// modules, a module's own exports, the built-in modules and the executable.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/kernel32/loader/builtin_modules.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/shell32/known_folders.h"
#include "platform/text/unicode.h"
#include "platform/version/version_info.h"
#include "platform/winapi/errors.h"
#include "testing/platform/TestFiles.h"
#include "testing/stack/ModuleFixture.h"

namespace {

using test_modules::Events;
using test_modules::Install;
using test_modules::kNotBuilt;
using test_modules::ModuleTest;

// A looked-up export as the function it is.
template <class Function> Function* As(FARPROC proc) {
    // The step through void (*)() avoids GCC's -Wcast-function-type warning, which accepts that
    // type as a match for any function type. The call is defined only if Function is the export's
    // real signature.
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(proc));
}

// The buffer starts zeroed, so a call that writes nothing gives an empty text. A path of MAX_PATH
// characters or more comes back cut.
std::u16string FileNameOf(HMODULE module) {
    WCHAR buffer[MAX_PATH] = {};
    GetModuleFileNameW(module, buffer, MAX_PATH);
    return buffer;
}

// Changes the current folder for the life of the object.
class CurrentFolder {
public:
    // The old folder is read before the change so that the destructor can return to it, or to "/"
    // if it could not be read. The current folder belongs to the whole process, so other threads
    // see the change too.
    explicit CurrentFolder(const std::string& folder) {
        char old[PATH_MAX] = {};
        m_old = ::getcwd(old, sizeof old) != nullptr ? old : "/";
        EXPECT_EQ(::chdir(folder.c_str()), 0);
    }
    ~CurrentFolder() { EXPECT_EQ(::chdir(m_old.c_str()), 0); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::string m_old;
};

using ModuleLoader = ModuleTest;

TEST_F(ModuleLoader, LoadsByPathOnceAndUnloadsAtTheLastFree) {
    if (!Install("testmod.dll", u"C:\\Loader\\Absolute")) {
        GTEST_SKIP() << kNotBuilt;
    }
    // The record is removed first, so that only the attach and detach calls of this test are
    // compared.
    SetEnvironmentVariableW(u"TESTMOD_EVENTS", nullptr);

    // The path differs from the installed one in letter case only. The load must still find the
    // file, and the module's reported path must have the installed spelling.
    const HMODULE first = LoadLibraryW(u"c:\\LOADER\\absolute\\TestMod.dll");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Events(u"TESTMOD_EVENTS"), u"attach;");
    EXPECT_EQ(FileNameOf(first), u"C:\\Loader\\Absolute\\testmod.dll");
    EXPECT_EQ(As<HINSTANCE()>(GetProcAddress(first, "TestModInstance"))(), first);
    EXPECT_EQ(As<HMODULE()>(GetProcAddress(first, "TestModOwnModule"))(), first);

    // The second load raises the count to 2 without another attach. The GetModuleHandleW call
    // after it counts nothing, so exactly two FreeLibrary calls are needed.
    const HMODULE second = LoadLibraryW(u"C:\\Loader\\Absolute\\testmod.dll");
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetModuleHandleW(u"TESTMOD.DLL"), first);
    EXPECT_EQ(Events(u"TESTMOD_EVENTS"), u"attach;");

    // The count goes from 2 to 1: the module must stay findable and must not have seen a detach
    // yet.
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(GetModuleHandleW(u"testmod.dll"), first);
    EXPECT_EQ(Events(u"TESTMOD_EVENTS"), u"attach;");

    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(Events(u"TESTMOD_EVENTS"), u"attach;detach;");
    EXPECT_EQ(GetModuleHandleW(u"testmod.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // The handle is stale by now, and the loader must refuse it instead of using it.
    EXPECT_FALSE(FreeLibrary(second));
}

TEST_F(ModuleLoader, FindsBareNamesThroughPathButNeverInTheCurrentFolder) {
    if (!Install("testmod.dll", u"C:\\Loader\\InPath") || !Install("testmod.dll", u"C:\\Loader\\Current")) {
        GTEST_SKIP() << kNotBuilt;
    }
    {
        const CurrentFolder current(test_files::Host(u"C:\\Loader\\Current"));
        // The file lies in the current folder and "." is in the variable, yet the load must fail,
        // because relative folders of the variable are skipped.
        PrependToPath(u".");
        EXPECT_EQ(LoadLibraryW(u"testmod.dll"), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

        // A folder without the module must not end the search, and the quotes around the next
        // folder must be trimmed before it is used.
        PrependToPath(u"C:\\Loader\\Missing;\"C:\\Loader\\InPath\"");
        const HMODULE module = LoadLibraryW(u"TESTMOD"); // the extension is implied
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(FileNameOf(module), u"C:\\Loader\\InPath\\testmod.dll");
        // The bare name is answered by the module already loaded, which brings the count to 2;
        // hence the two frees.
        EXPECT_EQ(LoadLibraryW(u"testmod.dll"), module);
        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_TRUE(FreeLibrary(module));
    }
    EXPECT_EQ(LoadLibraryW(u"nosuchmodule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(ModuleLoader, AnEntryPointThatRefusesFailsTheLoad) {
    if (!Install("failmod.dll", u"C:\\Loader\\Failing")) {
        GTEST_SKIP() << kNotBuilt;
    }
    SetEnvironmentVariableW(u"FAILMOD_EVENTS", nullptr);
    EXPECT_EQ(LoadLibraryW(u"C:\\Loader\\Failing\\failmod.dll"), nullptr);
    EXPECT_EQ(GetLastError(), 1114u); // ERROR_DLL_INIT_FAILED
    // A refused attach is followed by a detach call before the module goes, so an entry point must
    // cope with a detach after its own failure.
    EXPECT_EQ(Events(u"FAILMOD_EVENTS"), u"attach;detach;");
    EXPECT_EQ(GetModuleHandleW(u"failmod.dll"), nullptr);
}

TEST_F(ModuleLoader, ReportsFilesThatAreNoModules) {
    // The file exists but holds plain text, which must be told apart from a file that is not
    // found.
    test_files::Write(u"C:\\Loader\\Bad\\scanlld.dll", "not a module");
    EXPECT_EQ(LoadLibraryW(u"C:\\Loader\\Bad\\scanlld.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
}

TEST_F(ModuleLoader, GetProcAddressFindsOnlyTheModulesOwnExports) {
    if (!Install("testmod.dll", u"C:\\Loader\\Exports")) {
        GTEST_SKIP() << kNotBuilt;
    }
    const HMODULE module = LoadLibraryW(u"C:\\Loader\\Exports\\testmod.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(As<int()>(GetProcAddress(module, "TestModValue"))(), 42);

    // dlsym on a module's handle also searches the modules it depends on, so "malloc" would be
    // found unless the loader checks which module owns the symbol. The value 1 is not a readable
    // address, so it must be refused before it is read as a text.
    const char* missing[] = {"NoSuchExport", "malloc" /* exported by a module it depends on */,
                             reinterpret_cast<const char*>(1) /* an ordinal */};
    for (const char* name : missing) {
        // Cleared in each round, so that the error left by the round before cannot satisfy the
        // check.
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(module, name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    }
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleLoader, BuiltInModulesComeFirstAndLiveInTheSystemFolder) {
    const HMODULE version = LoadLibraryW(u"VERSION.DLL");
    ASSERT_NE(version, nullptr);
    // The full path in the system folder must lead to the same built-in module as the bare name,
    // whatever the letter case.
    EXPECT_EQ(LoadLibraryW(u"c:\\windows\\system32\\Version.dll"), version);
    EXPECT_EQ(GetProcAddress(version, "VerQueryValueW"), platform::ToFarProc(&VerQueryValueW));
    EXPECT_EQ(FileNameOf(version), u"C:\\Windows\\System32\\Version.dll");
    // The two frees balance the two loads, yet the handle must go on working: a built-in module is
    // not unloaded with its last reference.
    EXPECT_TRUE(FreeLibrary(version));
    EXPECT_TRUE(FreeLibrary(version));
    EXPECT_NE(GetProcAddress(version, "GetFileVersionInfoW"), nullptr);

    const HMODULE kernel = GetModuleHandleW(u"kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    const auto wow64Directory = As<UINT(LPWSTR, UINT)>(GetProcAddress(kernel, "GetSystemWow64DirectoryW"));
    ASSERT_NE(wow64Directory, nullptr);
    WCHAR folder[MAX_PATH] = {};
    EXPECT_NE(wow64Directory(folder, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(folder), u"C:\\Windows\\SysWOW64");
    EXPECT_EQ(GetProcAddress(kernel, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
}

TEST_F(ModuleLoader, TheExecutableIsTheNullModule) {
    const HMODULE executable = GetModuleHandleW(nullptr);
    // FileNameOf is compiled into the test program, so its address must lead to the same handle as
    // the null name.
    EXPECT_EQ(platform::ModuleFromAddress(reinterpret_cast<const void*>(&FileNameOf)), executable);

    const std::u16string path = FileNameOf(nullptr);
    EXPECT_EQ(FileNameOf(executable), path);
    const std::u16string file =
        platform::Utf8ToUtf16(std::filesystem::read_symlink("/proc/self/exe").filename().string());
    EXPECT_EQ(path.substr(0, 3), u"Z:\\"); // the test binary lives outside the prefix
    // The tail starts at the backslash before the file name. For Z:\b\test and a file name of 4
    // characters it starts at 9 - 4 - 1 = 4, which gives \test.
    EXPECT_EQ(path.substr(path.size() - file.size() - 1), u"\\" + file);

    // Room for 5 characters holds the first 4 of the path and the terminator. The return value is
    // then the buffer's size, not the length of the text written.
    WCHAR small[5] = {};
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(small), path.substr(0, 4));
}

} // namespace
