// The known folders on drive C, made only when asked, the system folders' sizes, and the system reported as
// 64-bit.
#include <gtest/gtest.h>

#include <string>

#include "platform/advapi32/user_names.h"
#include "platform/kernel32/system_info.h"
#include "platform/shell32/known_folders.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"
#include "testing/platform/TestFiles.h"

namespace {

TEST(KnownFolders, NameTheUsualFoldersOnDriveC) {
    struct Case {
        int csidl;
        const char16_t* folder;
    };
    const Case cases[] = {
        {CSIDL_PROGRAM_FILES, u"C:\\Program Files"},
        {CSIDL_PROGRAM_FILESX86, u"C:\\Program Files"},
        {CSIDL_PROGRAM_FILES_COMMON, u"C:\\Program Files\\Common Files"},
        {CSIDL_PROGRAM_FILES_COMMONX86, u"C:\\Program Files\\Common Files"},
        {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
        {CSIDL_WINDOWS, u"C:\\Windows"},
        {CSIDL_SYSTEM, u"C:\\Windows\\System32"},
    };
    for (const Case& c : cases) {
        WCHAR path[MAX_PATH] = {};
        EXPECT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK) << c.csidl;
        EXPECT_EQ(std::u16string(path), c.folder) << c.csidl;
    }

    // The user's own folder follows the account the process runs as.
    WCHAR local[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local), S_OK);
    EXPECT_EQ(std::u16string(local), u"C:\\Users\\" + platform::EffectiveUserName() + u"\\AppData\\Local");

    WCHAR path[MAX_PATH] = u"junk";
    const int personal = 0x0005; // a folder the platform does not offer
    EXPECT_EQ(SHGetFolderPathW(nullptr, personal, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
    EXPECT_EQ(std::u16string(path), u"");
}

TEST(KnownFolders, CreateTheFolderOnlyWhenAsked) {
    WCHAR path[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_FALSE(test_files::Exists(path));
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                               path),
              S_OK);
    EXPECT_TRUE(test_files::Exists(path));
}

TEST(KnownFolders, SystemFolderQueriesAnswerTheSizeTheyNeed) {
    const std::u16string system = u"C:\\Windows\\System32";
    WCHAR buffer[MAX_PATH] = u"untouched";
    EXPECT_EQ(GetSystemDirectoryW(nullptr, 0), system.size() + 1);
    EXPECT_EQ(GetSystemDirectoryW(buffer, static_cast<UINT>(system.size())), system.size() + 1);
    EXPECT_EQ(std::u16string(buffer), u"untouched");
    EXPECT_EQ(GetSystemDirectoryW(buffer, static_cast<UINT>(system.size() + 1)), system.size());
    EXPECT_EQ(std::u16string(buffer), system);

    EXPECT_EQ(GetWindowsDirectoryW(buffer, MAX_PATH), 10u);
    EXPECT_EQ(std::u16string(buffer), u"C:\\Windows");
    EXPECT_NE(GetSystemWow64DirectoryW(buffer, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(buffer), u"C:\\Windows\\SysWOW64");
}

TEST(SystemInfo, ReportsA64BitSystem) {
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_GT(info.dwPageSize, 0u);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    EXPECT_NE(info.dwActiveProcessorMask, 0u);
}

} // namespace
