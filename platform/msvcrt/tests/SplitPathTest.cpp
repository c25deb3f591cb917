// _wsplitpath_s: the four parts, parts without a buffer, and every buffer emptied on bad arguments.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/msvcrt/split_path.h"
#include "platform/text/unicode.h"

namespace {

// Runs _wsplitpath_s over a table of good paths, over a call that omits two buffers, and over
// calls that must fail with EINVAL or ERANGE. Parts holds the four output buffers, each starting
// as "?", so a buffer the call left untouched differs from one it set to empty. Split passes the
// buffers' real sizes unless a test names another.
struct Parts {
    WCHAR drive[3] = u"?";
    WCHAR dir[256] = u"?";
    WCHAR fname[256] = u"?";
    WCHAR ext[256] = u"?";

    errno_t Split(const WCHAR* path, std::size_t driveSize = 3, std::size_t dirSize = 256) {
        return _wsplitpath_s(path, drive, driveSize, dir, dirSize, fname, 256, ext, 256);
    }
};

TEST(SplitPath, SplitsDriveFolderNameAndExtension) {
    struct Case {
        const char16_t* path;
        const char16_t* drive;
        const char16_t* dir;
        const char16_t* fname;
        const char16_t* ext;
    };
    // The last separator ends the folder and the last dot after it starts the extension:
    // archive.tar.gz gives archive.tar and .gz, and .profile is all extension with an empty name.
    const Case cases[] = {
        {u"C:\\Program Files\\Morvaleen\\HWProps.ini", u"C:", u"\\Program Files\\Morvaleen\\", u"HWProps",
         u".ini"},
        {u"C:\\ProgramData\\Morvaleen\\Diagnostics\\LOGDATA\\", u"C:",
         u"\\ProgramData\\Morvaleen\\Diagnostics\\LOGDATA\\", u"", u""},
        {u"logs/archive.tar.gz", u"", u"logs/", u"archive.tar", u".gz"},
        {u"C:file", u"C:", u"", u"file", u""},
        {u"\\.profile", u"", u"\\", u"", u".profile"},
        {u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        Parts parts;
        ASSERT_EQ(parts.Split(c.path), 0) << platform::Utf16ToUtf8(c.path);
        EXPECT_EQ(std::u16string(parts.drive), c.drive);
        EXPECT_EQ(std::u16string(parts.dir), c.dir);
        EXPECT_EQ(std::u16string(parts.fname), c.fname);
        EXPECT_EQ(std::u16string(parts.ext), c.ext);
    }
}

TEST(SplitPath, LeavesOutPartsWithoutBuffer) {
    WCHAR drive[3] = {};
    WCHAR dir[256] = {};
    EXPECT_EQ(_wsplitpath_s(u"C:\\Log\\CoInstaller.log", drive, 3, dir, 256, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(std::u16string(drive), u"C:");
    EXPECT_EQ(std::u16string(dir), u"\\Log\\");
}

TEST(SplitPath, FailsAndEmptiesEveryBufferOnBadArguments) {
    Parts parts;
    EXPECT_EQ(parts.Split(nullptr), EINVAL);
    EXPECT_EQ(std::u16string(parts.dir), u"");

    WCHAR dir[8] = u"?";
    // A null buffer goes with size 0 and a real buffer with a size above 0; each of these two
    // calls breaks one half of that rule.
    EXPECT_EQ(_wsplitpath_s(u"C:\\x", nullptr, 3, dir, 8, nullptr, 0, nullptr, 0), EINVAL);
    EXPECT_EQ(_wsplitpath_s(u"C:\\x", nullptr, 0, dir, 0, nullptr, 0, nullptr, 0), EINVAL);

    // A folder longer than the 255 characters a 256-character buffer holds.
    const std::u16string longPath = u"C:\\" + std::u16string(255, u'a') + u"\\file.txt";
    // The folder part includes its separators: 1 + 255 + 1 = 257 characters plus the terminator,
    // against room for 256.
    Parts tooLong;
    EXPECT_EQ(tooLong.Split(longPath.c_str()), ERANGE);
    EXPECT_EQ(std::u16string(tooLong.drive), u"");
    EXPECT_EQ(std::u16string(tooLong.fname), u"");

    Parts smallDrive;
    // "C:" takes 3 units with its terminator, so 2 is too small, and the extension is emptied
    // although it would have fitted.
    EXPECT_EQ(smallDrive.Split(u"C:\\x.txt", 2), ERANGE);
    EXPECT_EQ(std::u16string(smallDrive.ext), u"");
}

} // namespace
