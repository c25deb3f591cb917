// Version information: a module's record read back through the version library, bare names, files without a
// record, and malformed records and blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel32/loader/modules.h"
#include "platform/text/unicode.h"
#include "platform/version/version_info.h"
#include "platform/version/version_record.h"
#include "platform/winapi/errors.h"
#include "testing/platform/TestFiles.h"
#include "testing/stack/ModuleFixture.h"

namespace {

using test_modules::Install;
using test_modules::kNotBuilt;
using test_modules::ModuleTest;

constexpr DWORD kErrorResourceTypeNotFound = 1813;

template <class Function> Function* As(FARPROC proc) {
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(proc));
}

std::u16string QueryString(const std::vector<BYTE>& block, const char16_t* subBlock, UINT* length = nullptr) {
    LPVOID value = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(block.data(), subBlock, &value, &size)) {
        return u"<none>";
    }
    if (length != nullptr) {
        *length = size;
    }
    return static_cast<const WCHAR*>(value);
}

using VersionInfo = ModuleTest;

// The steps of reading a file version through the version library, as the support library does.
TEST_F(VersionInfo, TheRecordBuiltIntoAModuleReadsBackThroughTheVersionLibrary) {
    if (!Install("testmod.dll", u"C:\\Program Files\\Morvaleen\\Version")) {
        GTEST_SKIP() << kNotBuilt;
    }
    const HMODULE library = LoadLibraryW(u"Version.dll");
    ASSERT_NE(library, nullptr);
    const auto getSize = As<DWORD(LPCWSTR, LPDWORD)>(GetProcAddress(library, "GetFileVersionInfoSizeW"));
    const auto getInfo =
        As<BOOL(LPCWSTR, DWORD, DWORD, LPVOID)>(GetProcAddress(library, "GetFileVersionInfoW"));
    ASSERT_NE(getSize, nullptr);
    ASSERT_NE(getInfo, nullptr);

    const char16_t* file = u"C:\\Program Files\\Morvaleen\\Version\\testmod.dll";
    DWORD handle = 99;
    const DWORD size = getSize(file, &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size, 0);
    ASSERT_TRUE(getInfo(file, 0, size, block.data()));
    EXPECT_EQ(GetModuleHandleW(u"testmod.dll"), nullptr); // read from the file, not loaded

    LPVOID translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &translation, &length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(static_cast<const WORD*>(translation)[0], 0x0409);
    EXPECT_EQ(static_cast<const WORD*>(translation)[1], 0x04b0);

    EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\040904b0\\FileVersion", &length), u"1, 2, 3, 4");
    EXPECT_EQ(length, 11u);
    EXPECT_EQ(QueryString(block, u"\\stringfileinfo\\040904B0\\productversion"), u"1, 2, 0, 0");
    EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\040704b0\\FileVersion"), u"<none>");
    EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\040904b0\\CompanyName"), u"<none>");

    std::vector<BYTE> small(size - 1, 0);
    EXPECT_FALSE(getInfo(file, 0, size - 1, small.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    FreeLibrary(library);
}

TEST_F(VersionInfo, ABareNameIsFoundAsModulesAre) {
    if (!Install("testmod.dll", u"C:\\Program Files\\Common Files\\Morvaleen")) {
        GTEST_SKIP() << kNotBuilt;
    }
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSizeW(u"testmod.dll", &handle), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    PrependToPath(u"C:\\Program Files\\Common Files\\Morvaleen\\");
    EXPECT_GT(GetFileVersionInfoSizeW(u"testmod.dll", &handle), 0u);
}

TEST_F(VersionInfo, FilesWithoutARecordHaveNoVersionInformation) {
    if (!Install("plainmod.dll", u"C:\\VersionNone") || !Install("testmod.dll", u"C:\\VersionNone")) {
        GTEST_SKIP() << kNotBuilt;
    }
    const std::string whole = test_files::Read(u"C:\\VersionNone\\testmod.dll");
    test_files::Write(u"C:\\VersionNone\\cut.dll", whole.substr(0, whole.size() / 2));
    test_files::Write(u"C:\\VersionNone\\text.ds", "not a module");

    struct Case {
        const char16_t* file;
        DWORD error;
    };
    const Case cases[] = {
        {u"C:\\VersionNone\\plainmod.dll", kErrorResourceTypeNotFound},
        {u"C:\\VersionNone\\cut.dll", ERROR_BAD_FORMAT},
        {u"C:\\VersionNone\\text.ds", ERROR_BAD_FORMAT},
        {u"C:\\VersionNone\\missing.dll", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        DWORD handle = 0;
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeW(c.file, &handle), 0u) << platform::Utf16ToUtf8(c.file);
        EXPECT_EQ(GetLastError(), c.error) << platform::Utf16ToUtf8(c.file);
    }
}

TEST(VersionRecord, OnlyWellFormedRecordsAndBlocksAreRead) {
    EXPECT_TRUE(platform::ParseVersionRecord("KRNVERSION 1\nTranslation=040904b0\nFileVersion=1\n"));
    EXPECT_FALSE(platform::ParseVersionRecord("KRNVERSION 2\nTranslation=040904b0\n"));
    EXPECT_FALSE(platform::ParseVersionRecord("KRNVERSION 1\nFileVersion=1\n"));
    EXPECT_FALSE(platform::ParseVersionRecord("KRNVERSION 1\nTranslation=0409\n"));

    const std::vector<BYTE> garbage(64, 0xAB);
    LPVOID value = nullptr;
    UINT length = 0;
    EXPECT_FALSE(VerQueryValueW(garbage.data(), u"\\VarFileInfo\\Translation", &value, &length));
}

} // namespace
