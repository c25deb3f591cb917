// File searches: wildcards in any letter case, matches sorted by name, no match and a missing folder told
// apart, a closed search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel32/file/find_files.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"
#include "testing/platform/TestFiles.h"

namespace {

// Tests the wildcard matcher by itself and then the searches built on it. The searches run over
// folders filled by the test helpers, and a shared helper walks a search from its first match to
// its end and closes it. Besides the names found, the tests check their order, the data reported
// with them, and the errors that tell an empty result, a missing folder and a closed search apart.
TEST(FindFiles, WildcardsMatchCaseInsensitively) {
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        bool matches;
    };
    // A star may stand for nothing, so "aaa" fits a*a*a, but "aa" has too few letters for the
    // three literal ones. In "xbyb" the star must reach past the first b, since stopping there
    // would leave "yb" unmatched. A question mark takes exactly one character, and an empty
    // pattern does not match "abc".
    const Case cases[] = {
        {u"ZH_0003_1.exe", u"ZH_*.exe", true},
        {u"zh_0003_1.EXE", u"ZH_*.exe", true},
        {u"ZH_0005_1.exe", u"ZH_*1.exe", true},
        {u"ZH_0005_2.exe", u"ZH_*1.exe", false},
        {u"scanner.ds", u"*.ds", true},
        {u"scanner.dsx", u"*.ds", false},
        {u"scanner.dll", u"*.ds", false},
        {u"abc", u"a?c", true},
        {u"ac", u"a?c", false},
        {u"", u"*", true},
        {u"abc", u"", false},
        {u"aaa", u"a*a*a", true},
        {u"aa", u"a*a*a", false},
        {u"a*b", u"a*b", true},
        {u"xbyb", u"*b", true},
        {u"HWProps.ini", u"hwprops.INI", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::MatchesWildcard(c.name, c.pattern), c.matches)
            << platform::Utf16ToUtf8(c.name) << " ~ " << platform::Utf16ToUtf8(c.pattern);
    }
}

// Collects the names a search yields, and the full records too when entries is given. A search
// that cannot start returns an empty list, whatever the reason.
std::vector<std::u16string> FindAll(const char16_t* pattern,
                                    std::vector<WIN32_FIND_DATAW>* entries = nullptr) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileW(pattern, &data);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    // FindFirstFileW has already filled in the first match, so it is stored before the next one is
    // asked for.
    do {
        names.emplace_back(data.cFileName);
        if (entries != nullptr) {
            entries->push_back(data);
        }
    } while (FindNextFileW(search, &data));
    // Read before FindClose, which could change the last error; it shows that the loop ended
    // because the matches ran out.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return names;
}

TEST(FindFiles, ListsTheMatchesOfAFolderSortedByName) {
    test_files::Write(u"C:\\FindCopies\\ZH_0005_2.exe", "12345");
    test_files::Write(u"C:\\FindCopies\\zh_0003_1.EXE", "");
    test_files::Write(u"C:\\FindCopies\\ZH_0005_1.exe", "");
    test_files::Write(u"C:\\FindCopies\\halsvc.exe", "");
    test_files::MakeFolder(u"C:\\FindCopies\\ZH_old.exe");

    std::vector<WIN32_FIND_DATAW> entries;
    // The order ignores letter case: by plain character codes "zh_0003_1.EXE" would come last, as
    // small letters follow capitals.
    EXPECT_EQ(
        FindAll(u"c:\\findcopies\\ZH_*.exe", &entries),
        (std::vector<std::u16string>{u"zh_0003_1.EXE", u"ZH_0005_1.exe", u"ZH_0005_2.exe", u"ZH_old.exe"}));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[2].nFileSizeLow, 5u);
    EXPECT_EQ(entries[2].dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(entries[3].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    // A file time counts steps of 100 nanoseconds from 1601, so its high half is zero only for the
    // first seven minutes or so; a real write time cannot have zero there.
    EXPECT_NE(entries[2].ftLastWriteTime.dwHighDateTime, 0u);

    EXPECT_EQ(FindAll(u"C:\\FindCopies\\ZH_*1.exe"),
              (std::vector<std::u16string>{u"zh_0003_1.EXE", u"ZH_0005_1.exe"}));
}

TEST(FindFiles, ReportsNoMatchAndMissingFolderApart) {
    test_files::MakeFolder(u"C:\\FindEmpty");
    WIN32_FIND_DATAW data{};
    EXPECT_EQ(FindFirstFileW(u"C:\\FindEmpty\\*.ds", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(u"C:\\FindMissing\\*.ds", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FindFiles, AClosedSearchIsGone) {
    test_files::Write(u"C:\\FindClosed\\one.ds", "");
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileW(u"C:\\FindClosed\\*.ds", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(search));
    // The handle was valid until FindClose, so this shows that closing ends the search; closing it
    // a second time fails as well.
    EXPECT_FALSE(FindNextFileW(search, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(search));
}

} // namespace
