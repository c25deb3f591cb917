// A registry file that is no database: every call fails, and the problem names the file.
#include <gtest/gtest.h>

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

} // namespace
