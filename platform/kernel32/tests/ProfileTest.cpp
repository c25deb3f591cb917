// The private-profile calls: integers and strings with their defaults, missing files, writes that create,
// replace and delete, refused writes, atomic replacement, and the file's encoding kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/kernel32/profile.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"
#include "testing/platform/TestFiles.h"

namespace {

using test_files::Read;
using test_files::Write;

// Exercises the private-profile calls against real files: a test lays down exact bytes with Write,
// goes through the Windows-style call, then checks the returned value or the bytes that Read gives
// back. Comparing whole files is what shows that comments, blank lines and untouched sections
// survive a write. The read tests share one sample file and write it afresh first, while the write
// tests each use a folder of their own, so no test depends on another's result.
constexpr char16_t kFile[] = u"C:\\Program Files\\Morvaleen\\QL8872\\HWProps.ini";

// Each line covers one parsing case: blanks around key and value, a negative number, digits
// followed by letters, an empty value, and quotes that protect blanks. HWIP_IE stands in both
// sections with different values, so a lookup that ignored the section would be noticed.
const char kSample[] = "; written by hand\r\n"
                       "[TWAIN]\r\n"
                       "HWIP_IE=0\r\n"
                       "  hwip_acd = 7  \r\n"
                       "Negative=-1\r\n"
                       "Mixed=12abc\r\n"
                       "Empty=\r\n"
                       "Quoted=\"  spaced  \"\r\n"
                       "Long=0123456789\r\n"
                       "[Other]\r\n"
                       "HWIP_IE=5\r\n";

std::u16string ReadString(const char16_t* section, const char16_t* key, const char16_t* fallback,
                          DWORD size = 1024, DWORD* count = nullptr, const char16_t* file = kFile) {
    // The buffer is fixed at 1024 WCHARs, so size must not exceed that. A smaller size makes the
    // call cut the text as it would for a small caller's buffer.
    WCHAR buffer[1024] = {};
    const DWORD copied = GetPrivateProfileStringW(section, key, fallback, buffer, size, file);
    if (count != nullptr) {
        *count = copied;
    }
    return buffer;
}

TEST(Profile, ReadsIntegersWithTheDefaultOnlyForMissingKeys) {
    Write(kFile, kSample);
    struct Case {
        const char16_t* section;
        const char16_t* key;
        INT fallback;
        INT expected;
    };
    // The fallback is used only when the key or section is absent. "Empty=" exists and gives 0
    // rather than 9, "12abc" gives its leading 12, and section and key names match in any case.
    const Case cases[] = {
        {u"TWAIN", u"HWIP_IE", 1, 0},  {u"twain", u"HWIP_ACD", 1, 7},  {u"TWAIN", u"Negative", 5, -1},
        {u"TWAIN", u"Mixed", 0, 12},   {u"TWAIN", u"Empty", 9, 0},     {u"TWAIN", u"Quoted", 9, 0},
        {u"TWAIN", u"HWIP_BDR", 1, 1}, {u"Missing", u"HWIP_IE", 4, 4}, {u"OTHER", u"hwip_ie", 1, 5},
    };
    for (const Case& c : cases) {
        // The call returns an unsigned number, so the cast is needed for the stored -1 to compare
        // equal to the expected -1.
        EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntW(c.section, c.key, c.fallback, kFile)), c.expected)
            << platform::Utf16ToUtf8(c.section) << "/" << platform::Utf16ToUtf8(c.key);
    }
}

TEST(Profile, ReadsTrimmedStringsAndCutsThemToTheBuffer) {
    Write(kFile, kSample);
    DWORD count = 0;
    EXPECT_EQ(ReadString(u"TWAIN", u"hwip_acd", u"x"), u"7");
    EXPECT_EQ(ReadString(u"TWAIN", u"Quoted", u"x"), u"  spaced  ");
    // A key that is present but empty gives an empty string with count 0, not the fallback.
    EXPECT_EQ(ReadString(u"TWAIN", u"Empty", u"@Last@used@", 1024, &count), u"");
    EXPECT_EQ(count, 0u);
    // Trailing blanks are trimmed from the fallback too: 13 characters go in and 11 come out.
    EXPECT_EQ(ReadString(u"TWAIN", u"DriversProfile", u"@Last@used@  ", 1024, &count), u"@Last@used@");
    EXPECT_EQ(count, 11u);

    // The size includes the terminating null while the count does not: a size of 5 leaves room for
    // "0123" and reports 4.
    EXPECT_EQ(ReadString(u"TWAIN", u"Long", nullptr, 5, &count), u"0123");
    EXPECT_EQ(count, 4u);
    // Ten digits and the null fill 11 exactly, the smallest size that cuts nothing.
    EXPECT_EQ(ReadString(u"TWAIN", u"Long", nullptr, 11, &count), u"0123456789");
    EXPECT_EQ(count, 10u);
    // The fallback is cut by the same rule as a stored value.
    EXPECT_EQ(ReadString(u"TWAIN", u"Missing", u"default", 4, &count), u"def");
    EXPECT_EQ(count, 3u);
}

TEST(Profile, AMissingFileReadsAsDefaults) {
    // The folder is created so that only the file is missing, which is the case reported as
    // ERROR_FILE_NOT_FOUND below.
    test_files::MakeFolder(u"C:\\Program Files\\Morvaleen\\None");
    const char16_t* missing = u"C:\\Program Files\\Morvaleen\\None\\HWProps.ini";
    EXPECT_EQ(GetPrivateProfileIntW(u"TWAIN", u"HWIP_IE", 1, missing), 1u);
    WCHAR buffer[16] = {};
    EXPECT_EQ(GetPrivateProfileStringW(u"TWAIN", u"DriversProfile", u"_", buffer, 16, missing), 1u);
    EXPECT_EQ(std::u16string(buffer), u"_");
    // The last error tells a missing file from a missing key, although the call itself succeeded
    // with the fallback.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Profile, WritesCreateReplaceAndDelete) {
    const char16_t* file = u"C:\\ProfileWrites\\HWProps.ini";
    test_files::MakeFolder(u"C:\\ProfileWrites");
    ASSERT_TRUE(WritePrivateProfileStringW(u"TWAIN", u"HWIP_IE", u"0", file));
    EXPECT_EQ(Read(file), "[TWAIN]\r\nHWIP_IE=0\r\n");

    Write(file, "; keep me\r\n[TWAIN]\r\nHWIP_IE=0\r\n\r\n[Other]\r\nKey=1\r\n");
    // The names match in any case and the file keeps its own spelling: the line becomes HWIP_IE=1,
    // not hwip_ie=1.
    ASSERT_TRUE(WritePrivateProfileStringW(u"twain", u"hwip_ie", u"1", file));
    // A new key goes after the section's last key and before the blank line, so the gap between
    // the sections stays where it was.
    ASSERT_TRUE(WritePrivateProfileStringW(u"TWAIN", u"MaintenanceWarning", u"2", file));
    // An unknown section is added at the end of the file together with its key.
    ASSERT_TRUE(WritePrivateProfileStringW(u"New", u"DriversProfile", u"Preset A", file));
    EXPECT_EQ(Read(file), "; keep me\r\n[TWAIN]\r\nHWIP_IE=1\r\nMaintenanceWarning=2\r\n\r\n"
                          "[Other]\r\nKey=1\r\n[New]\r\nDriversProfile=Preset A\r\n");

    // A null value deletes the key, and a null key deletes the whole section. Deleting a key that
    // is not there still succeeds and changes nothing.
    ASSERT_TRUE(WritePrivateProfileStringW(u"TWAIN", u"HWIP_IE", nullptr, file));
    ASSERT_TRUE(WritePrivateProfileStringW(u"other", nullptr, nullptr, file));
    ASSERT_TRUE(WritePrivateProfileStringW(u"TWAIN", u"NotThere", nullptr, file));
    EXPECT_EQ(Read(file),
              "; keep me\r\n[TWAIN]\r\nMaintenanceWarning=2\r\n\r\n[New]\r\nDriversProfile=Preset A\r\n");
    EXPECT_EQ(GetPrivateProfileIntW(u"TWAIN", u"HWIP_IE", 1, file), 1u);
}

TEST(Profile, WritesRefuseWhatTheyCannotStoreSafely) {
    // A write may create the file but not its folder, so the folder must still be absent after the
    // refused call.
    const char16_t* missingFolder = u"C:\\ProfileNoFolder\\HWProps.ini";
    EXPECT_FALSE(WritePrivateProfileStringW(u"TWAIN", u"HWIP_IE", u"0", missingFolder));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(test_files::Exists(u"C:\\ProfileNoFolder"));

    const char16_t* file = u"C:\\ProfileRefuse\\HWProps.ini";
    Write(file, "[TWAIN]\r\nDriversProfile=_\r\n");
    // Stored as it stands, the line break would end the value and turn the rest into a section
    // header, so the call must refuse it and leave the file's bytes alone.
    EXPECT_FALSE(WritePrivateProfileStringW(u"TWAIN", u"DriversProfile", u"x\r\n[Injected]", file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Read(file), "[TWAIN]\r\nDriversProfile=_\r\n");
}

TEST(Profile, AWriteReplacesTheFileAtOnceAndKeepsItsPermissions) {
    const char16_t* file = u"C:\\ProfileAtomic\\HWProps.ini";
    Write(file, "[TWAIN]\r\nHWIP_IE=1\r\n");
    const std::string host = test_files::Host(file);
    ::chmod(host.c_str(), 0640);
    // The inode and mode are taken before the write. A changed inode afterwards shows that the
    // file was replaced rather than rewritten in place, and the mode must have been carried over
    // to the new file.
    struct stat before {};
    ASSERT_EQ(::stat(host.c_str(), &before), 0);

    ASSERT_TRUE(WritePrivateProfileStringW(u"TWAIN", u"HWIP_IE", u"0", file));
    struct stat after {};
    ASSERT_EQ(::stat(host.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino); // a new file took the name; readers of the old one kept it whole
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    // Counts what is in the folder, where HWProps.ini should be the only entry.
    const auto entries =
        std::distance(std::filesystem::directory_iterator(test_files::Host(u"C:\\ProfileAtomic")),
                      std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1); // no temporary file left behind
}

TEST(Profile, KeepsTheFilesEncoding) {
    const char16_t* wide = u"C:\\ProfileEncoding\\Wide.ini";
    std::string bytes = "\xFF\xFE";
    // Builds UTF-16 little-endian after the FF FE mark, low byte first, so U+00E9 becomes E9 00.
    // Going through std::u16string leaves out the literal's terminating null, which would
    // otherwise end up in the file.
    for (char16_t c : std::u16string(u"[TWAIN]\r\nKey=\u00e9\r\n")) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    Write(wide, bytes);
    EXPECT_EQ(ReadString(u"TWAIN", u"Key", u"", 1024, nullptr, wide), u"\u00e9");
    ASSERT_TRUE(WritePrivateProfileStringW(u"TWAIN", u"Other", u"1", wide));
    // After the mark, '[' must still take two bytes, 5B 00. The length 4 is given explicitly
    // because the literal contains a null that would end a plain C string early.
    EXPECT_EQ(Read(wide).substr(0, 4), std::string("\xFF\xFE[\0", 4));
    EXPECT_EQ(GetPrivateProfileIntW(u"TWAIN", u"Other", 0, wide), 1u);

    const char16_t* narrow = u"C:\\ProfileEncoding\\Narrow.ini";
    test_files::MakeFolder(u"C:\\ProfileEncoding");
    // With no file there yet to take an encoding from, the text is written as 8-bit characters
    // without a mark, and U+00E9 becomes the single byte E9.
    ASSERT_TRUE(WritePrivateProfileStringW(u"TWAIN", u"DriversProfile", u"Pr\u00e9set", narrow));
    EXPECT_EQ(Read(narrow), "[TWAIN]\r\nDriversProfile=Pr\xE9set\r\n");
}

} // namespace
