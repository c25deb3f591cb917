// A registry file that is no database: every call fails, and the problem names the file. One whose
// keys' parent links run in a circle: the calls that walk the tree end.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/advapi32/registry/registry.h"
#include "platform/core/prefix.h"
#include "platform/core/sqlite_connection.h"
#include "testing/platform/FreshPrefix.h"

namespace {

TEST(RegistryDamagedFile, IsNamedInTheProblem) {
    platform_tests::FreshPrefix prefix;
    const std::string path = platform::PrefixFile("registry.db");
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix);
    }
    std::ofstream(path, std::ios::binary) << "these bytes were never a registry, not even close";
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(platform::PrefixDatabaseProblem(),
              "the registry " + path + " is damaged: file is not a database");
}

TEST(RegistryDamagedFile, ParentLinksInACircleEndEveryWalkOfTheTree) {
    platform_tests::FreshPrefix prefix;
    HKEY top = nullptr;
    HKEY below = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Circle\\Top", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &top, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExW(top, u"Below", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &below, nullptr),
              ERROR_SUCCESS);
    // The newest key becomes its own parent's parent: Top and Below hang from each other.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(platform::PrefixFile("registry.db").c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db,
                           "UPDATE keys SET parent = (SELECT MAX(id) FROM keys) "
                           "WHERE id = (SELECT parent FROM keys WHERE id = (SELECT MAX(id) FROM keys))",
                           nullptr, nullptr, &message),
              SQLITE_OK)
        << (message != nullptr ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);

    // Each call answers (a walk that went round the circle for ever never would); what it answers
    // matters less than that the registry goes on.
    const DWORD value = 1;
    RegSetValueExW(below, u"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegDeleteTreeW(top, nullptr);
    RegDeleteTreeW(below, nullptr);
    RegCloseKey(below);
    RegCloseKey(top);
    HKEY software = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &software), ERROR_SUCCESS);
    RegCloseKey(software);
}

} // namespace
