// The prefix: drive C mapped into it in any letter case, host paths back to Windows paths, the prefix read
// once and moved only by its setter, and paths outside the basic plane.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/host_environment.h"
#include "platform/core/prefix.h"
#include "platform/text/unicode.h"

namespace {

TEST(Prefix, MapsDriveCIntoThePrefixCaseInsensitively) {
    const std::string drive = platform::PrefixFolder() + "/drive_c";
    std::filesystem::create_directories(drive + "/Program Files/Morvaleen");
    std::ofstream(drive + "/Program Files/Morvaleen/HWProps.ini") << "x";

    EXPECT_EQ(platform::ToHostPath(u"C:\\PROGRAM FILES\\morvaleen\\hwprops.INI"),
              drive + "/Program Files/Morvaleen/HWProps.ini");
    EXPECT_EQ(platform::ToHostPath(u"c:/Program Files/Morvaleen/New/file.txt"),
              drive + "/Program Files/Morvaleen/New/file.txt");
    EXPECT_EQ(platform::ToHostPath(u"C:\\Program Files\\"), drive + "/Program Files/");
    EXPECT_EQ(platform::ToHostPath(u"\\\\?\\usb#vid_1234"), "");
    EXPECT_EQ(platform::ToHostPath(u"D:\\x"), "");
}

TEST(Prefix, WindowsPathOfAHostPath) {
    const std::string drive = platform::PrefixFolder() + "/drive_c";
    EXPECT_EQ(platform::ToWindowsPath(drive + "/Windows/System32/Version.dll"),
              u"C:\\Windows\\System32\\Version.dll");
    EXPECT_EQ(platform::ToWindowsPath("/usr/lib"), u"Z:\\usr\\lib");
    EXPECT_EQ(platform::ToHostPath(u"Z:\\usr\\lib"), "/usr/lib");
}

// The environment names the prefix once, at the first use; after that only the setter moves the
// process, and it names the new prefix for the processes started afterwards.
TEST(Prefix, IsReadOnceAndMovedOnlyBySetPrefixFolder) {
    const std::string original = platform::PrefixFolder();
    const std::uint64_t generation = platform::PrefixGeneration();
    ASSERT_TRUE(platform::SetHostVariable("KRN_PREFIX", "/nonexistent/krn-elsewhere"));
    EXPECT_EQ(platform::PrefixFolder(), original);

    const std::string fresh =
        (std::filesystem::temp_directory_path() / ("krn-prefix-test-" + std::to_string(::getpid()))).string();
    EXPECT_EQ(platform::SetPrefixFolder(fresh + "//"), original);
    EXPECT_GT(platform::PrefixGeneration(), generation);
    EXPECT_EQ(platform::HostVariable("KRN_PREFIX"), fresh);
    EXPECT_EQ(platform::PrefixFolder(), fresh);
    EXPECT_TRUE(std::filesystem::is_directory(fresh + "/drive_c"));
    EXPECT_EQ(platform::ToHostPath(u"C:\\x"), fresh + "/drive_c/x");

    EXPECT_EQ(platform::SetPrefixFolder(original), fresh);
    EXPECT_EQ(platform::HostVariable("KRN_PREFIX"), original);
    EXPECT_EQ(platform::PrefixFolder(), original);
    std::filesystem::remove_all(fresh);
}

// A relative prefix would be another folder in each process's current folder: the process stops
// and says why instead.
TEST(Prefix, VariableMustNameAnAbsoluteFolder) {
    EXPECT_EQ(platform::PrefixFolderFromVariable("/srv/krn//"), "/srv/krn");
    EXPECT_EQ(platform::PrefixFolderFromVariable("/"), "/");
    for (const char* relative : {"krn-prefix", "./krn", "~/krn"}) {
        EXPECT_EXIT(platform::PrefixFolderFromVariable(relative), testing::ExitedWithCode(2),
                    std::string("KRN_PREFIX must be an absolute path, not \"") + relative + "\"")
            << relative;
    }
}

TEST(Unicode, RoundTripsOutsideTheBasicPlane) {
    const std::u16string text = u"A\u00e9\u20ac\U0001F600";
    EXPECT_EQ(platform::Utf8ToUtf16(platform::Utf16ToUtf8(text)), text);
    EXPECT_EQ(platform::Utf8ToUtf16("\xff"), u"\ufffd");
    EXPECT_TRUE(platform::EqualsNoCase(std::u16string_view(u"HwProps"), std::u16string_view(u"HWPROPS")));
}

} // namespace
