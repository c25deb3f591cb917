// The run time's wide file streams: text mode's line ends, and open failures as errno values.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "platform/msvcrt/crt_files.h"
#include "testing/platform/TestFiles.h"

namespace {

// Writes through the wide streams and compares the file's raw bytes, since the line-end change is
// visible only there.
TEST(CrtFiles, TextModeWritesCarriageReturnLineFeed) {
    test_files::MakeFolder(u"C:\\Log");
    FILE* file = nullptr;
    // The path's case differs from the folder's and from the next open's, yet all must reach the
    // same file.
    ASSERT_EQ(_wfopen_s(&file, u"c:\\log\\CoInstaller.log", u"a+"), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_GE(fputws(u"one\ntwo \u00e9\n", file), 0);
    EXPECT_EQ(fclose(file), 0);

    ASSERT_EQ(_wfopen_s(&file, u"C:\\Log\\CoInstaller.log", u"a"), 0);
    fputws(u"three\n", file);
    fclose(file);
    // The second open appended, so both writes are present, and U+00E9 became one byte.
    EXPECT_EQ(test_files::Read(u"C:\\Log\\CoInstaller.log"), "one\r\ntwo \xE9\r\nthree\r\n");

    ASSERT_EQ(_wfopen_s(&file, u"C:\\Log\\Binary.dat", u"wb"), 0);
    fputws(u"raw\n", file);
    fclose(file);
    EXPECT_EQ(test_files::Read(u"C:\\Log\\Binary.dat"), "raw\n");
}

TEST(CrtFiles, OpenFailuresAreErrnoValues) {
    // Starts from a non-null pointer so that the check below proves the failed call cleared it.
    FILE* file = reinterpret_cast<FILE*>(1);
    EXPECT_EQ(_wfopen_s(&file, u"C:\\NoSuchFolder\\CoInstaller.log", u"a+"), ENOENT);
    EXPECT_EQ(file, nullptr);
    EXPECT_FALSE(test_files::Exists(u"C:\\NoSuchFolder"));
    EXPECT_EQ(_wfopen_s(&file, u"C:\\x.log", u"q"), EINVAL);
    EXPECT_EQ(_wfopen_s(&file, u"C:\\Missing.log", u"r"), ENOENT);
}

} // namespace
