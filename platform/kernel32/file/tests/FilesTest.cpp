// Folders and files by Windows path: creation and removal in any letter case, attributes, the errors of
// missing files, and copies and moves that replace only when asked.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/kernel32/file/files.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"
#include "testing/platform/TestFiles.h"

namespace {

using test_files::Exists;
using test_files::Read;
using test_files::Write;

// Checks the folder and file calls against real files, with the test helpers preparing the
// contents and looking at the results. Each test works in a folder of its own, so none depends on
// what another left behind. Paths are often spelled in a different letter case from the one they
// were created with, and must still reach the same entry. After a refused call the tests read the
// last error and, where data could have been lost, check that it is still there.
TEST(Files, CreatesAndRemovesFoldersWhateverTheLetterCase) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\FilesFolders", nullptr));
    EXPECT_TRUE(CreateDirectoryW(u"C:\\filesfolders\\Sub", nullptr));

    EXPECT_FALSE(CreateDirectoryW(u"C:\\FILESFOLDERS\\SUB\\", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryW(u"C:\\FilesFolders\\Missing\\Child", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    EXPECT_TRUE(RemoveDirectoryW(u"c:\\filesfolders\\sub\\"));
    EXPECT_FALSE(Exists(u"C:\\FilesFolders\\Sub"));
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\FilesFolders\\Sub"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Files, RemoveDirectoryRefusesFullFoldersAndFiles) {
    Write(u"C:\\FilesRemove\\Full\\file.txt", "x");
    // The file inside makes the folder non-empty; it must survive both refused calls, which the
    // last check confirms.
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\FilesRemove\\Full"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // The path exists but is a file, which is told apart from a missing path by ERROR_DIRECTORY.
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\FilesRemove\\Full\\file.txt"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_TRUE(Exists(u"C:\\FilesRemove\\Full\\file.txt"));
}

TEST(Files, AttributesAndTheErrorsOfMissingFiles) {
    Write(u"C:\\FilesAttributes\\Plain.txt", "x");
    Write(u"C:\\FilesAttributes\\ReadOnly.txt", "x");
    ::chmod(test_files::Host(u"C:\\FilesAttributes\\ReadOnly.txt").c_str(), 0444);

    struct Case {
        const char16_t* path;
        DWORD attributes;
        DWORD error;
    };
    // The two missing cases differ in where the path breaks off: only the last name missing gives
    // ERROR_FILE_NOT_FOUND, while a missing folder or drive on the way gives ERROR_PATH_NOT_FOUND.
    const Case cases[] = {
        {u"C:\\filesattributes", FILE_ATTRIBUTE_DIRECTORY, 0},
        {u"C:\\FilesAttributes\\PLAIN.TXT", FILE_ATTRIBUTE_NORMAL, 0},
        {u"C:\\FilesAttributes\\ReadOnly.txt", FILE_ATTRIBUTE_READONLY, 0},
        {u"C:\\FilesAttributes\\Missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {u"C:\\FilesAttributes\\Missing\\File.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {u"D:\\Elsewhere\\File.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(c.path), c.attributes) << platform::Utf16ToUtf8(c.path);
        // The error is compared only for rows that fail; a successful call is judged by its
        // attributes alone.
        if (c.error != 0) {
            EXPECT_EQ(GetLastError(), c.error) << platform::Utf16ToUtf8(c.path);
        }
    }
}

TEST(Files, DeleteFileRemovesFilesOnly) {
    Write(u"C:\\FilesDelete\\Stale.exe", "x");
    EXPECT_TRUE(DeleteFileW(u"C:\\filesdelete\\STALE.EXE"));
    EXPECT_FALSE(Exists(u"C:\\FilesDelete\\Stale.exe"));
    EXPECT_FALSE(DeleteFileW(u"C:\\FilesDelete\\Stale.exe"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The folder is empty by now, so it is refused for being a folder and not for its contents.
    EXPECT_FALSE(DeleteFileW(u"C:\\FilesDelete"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Files, CopyFileKeepsAnExistingTargetWhenAskedTo) {
    Write(u"C:\\FilesCopy\\Base.pl", "base");
    // The last argument, TRUE, means fail if the target exists. There is none yet, so the copy
    // goes through.
    ASSERT_TRUE(CopyFileW(u"C:\\FilesCopy\\base.pl", u"C:\\FilesCopy\\Unit #2.pl", TRUE));
    EXPECT_EQ(Read(u"C:\\FilesCopy\\Unit #2.pl"), "base");

    // Different text from the source, so that a kept target can be told from an overwritten one.
    Write(u"C:\\FilesCopy\\Unit #2.pl", "own");
    EXPECT_FALSE(CopyFileW(u"C:\\FilesCopy\\Base.pl", u"C:\\FilesCopy\\UNIT #2.PL", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Read(u"C:\\FilesCopy\\Unit #2.pl"), "own");

    EXPECT_TRUE(CopyFileW(u"C:\\FilesCopy\\Base.pl", u"C:\\FilesCopy\\Unit #2.pl", FALSE));
    EXPECT_EQ(Read(u"C:\\FilesCopy\\Unit #2.pl"), "base");

    // The missing source is reported as a file not found, the missing target folder below as a
    // path not found.
    EXPECT_FALSE(CopyFileW(u"C:\\FilesCopy\\Missing.pl", u"C:\\FilesCopy\\New.pl", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CopyFileW(u"C:\\FilesCopy\\Base.pl", u"C:\\FilesCopy\\Missing\\New.pl", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(Files, MoveFileReplacesOnlyWhenAskedTo) {
    Write(u"C:\\FilesMove\\a.ini", "a");
    Write(u"C:\\FilesMove\\b.ini", "b");
    // The target differs from b.ini only in letter case, so it counts as existing and the plain
    // move must leave both files alone.
    EXPECT_FALSE(MoveFileW(u"C:\\FilesMove\\a.ini", u"C:\\FilesMove\\B.INI"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Read(u"C:\\FilesMove\\b.ini"), "b");

    // With the flag the same move replaces b.ini: it now reads "a", and the source name is gone.
    EXPECT_TRUE(MoveFileExW(u"C:\\FilesMove\\A.INI", u"C:\\FilesMove\\b.ini", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Read(u"C:\\FilesMove\\b.ini"), "a");
    EXPECT_FALSE(Exists(u"C:\\FilesMove\\a.ini"));

    EXPECT_TRUE(MoveFileW(u"C:\\FilesMove\\b.ini", u"C:\\FilesMove\\c.ini"));
    EXPECT_EQ(Read(u"C:\\FilesMove\\c.ini"), "a");
    // The move before this one took b.ini away, so the source is missing.
    EXPECT_FALSE(MoveFileW(u"C:\\FilesMove\\b.ini", u"C:\\FilesMove\\d.ini"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

} // namespace
