// The prefix's databases: a failed body changes nothing, another prefix is another database, and a damaged
// file is named until it is mended.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/prefix.h"
#include "platform/core/sqlite_connection.h"
#include "platform/winapi/errors.h"
#include "testing/platform/FreshPrefix.h"

namespace {

using platform::PrefixDatabase;
using platform::SqliteAccess;
using platform::SqliteStatement;

// Runs small reads and writes on one table of a prefix's database and checks the answers, the row
// counts, the generation and the problem text. The helpers share one PrefixDatabase, whose setup
// callback counts its runs in g_setups, so a test can see that a new prefix was set up. Every test
// makes a FreshPrefix first, because that object outlives the test while the expected counts
// assume an empty table.
std::atomic<int> g_setups{0};

// Built at the first call and kept for the whole process, so all tests go through the same object
// even after the prefix has moved.
const PrefixDatabase& Notes() {
    static const PrefixDatabase database(
        "notes.db", "the notes", [](sqlite3* db, PrefixDatabase::Generation) {
            ++g_setups;
            // IF NOT EXISTS lets the setup run on a file that already has the table without
            // failing or losing its rows.
            platform::SqliteExec(db, "CREATE TABLE IF NOT EXISTS notes (n INTEGER)");
        });
    return database;
}

// The row goes in before the answer is given, so an answer other than ERROR_SUCCESS checks that a
// finished insert is undone.
DWORD AddNote(std::int64_t n, DWORD answer = ERROR_SUCCESS) {
    return Notes().Run(SqliteAccess::Write, [&](sqlite3* db, PrefixDatabase::Generation) {
        SqliteStatement(db, "INSERT INTO notes (n) VALUES (?)").Bind(1, n).Run();
        return answer;
    });
}

std::int64_t CountNotes() {
    // Stays -1 when the body never runs or fails on the way, which keeps a failed read apart from
    // the 0 of an empty table.
    std::int64_t count = -1;
    Notes().Run(SqliteAccess::Read, [&](sqlite3* db, PrefixDatabase::Generation) -> DWORD {
        SqliteStatement select(db, "SELECT COUNT(*) FROM notes");
        count = select.Step() ? select.Int(0) : -1;
        return ERROR_SUCCESS;
    });
    return count;
}

PrefixDatabase::Generation CurrentGeneration() {
    PrefixDatabase::Generation current = 0;
    Notes().Run(SqliteAccess::Read, [&](sqlite3*, PrefixDatabase::Generation generation) -> DWORD {
        current = generation;
        return ERROR_SUCCESS;
    });
    return current;
}

TEST(PrefixDatabase, AnErrorOfTheBodyOrTheStoreChangesNothing) {
    platform_tests::FreshPrefix prefix;
    ASSERT_EQ(AddNote(1), ERROR_SUCCESS);
    EXPECT_EQ(AddNote(2, ERROR_ACCESS_DENIED), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Notes().Run(SqliteAccess::Write,
                          [](sqlite3* db, PrefixDatabase::Generation) -> DWORD {
                              // This insert is valid and comes first, so the failure of the next
                              // one shows whether the whole body is undone.
                              SqliteStatement(db, "INSERT INTO notes (n) VALUES (3)").Run();
                              SqliteStatement(db, "INSERT INTO missing (n) VALUES (4)").Run();
                              return ERROR_SUCCESS;
                          }),
              ERROR_CANTWRITE);
    EXPECT_EQ(Notes().Run(SqliteAccess::Read,
                          [](sqlite3* db, PrefixDatabase::Generation) -> DWORD {
                              SqliteStatement(db, "SELECT n FROM missing").Step();
                              return ERROR_SUCCESS;
                          }),
              ERROR_CANTREAD);
    // Row 2 went with its body's error and row 3 with the failed statement after it, which leaves
    // row 1.
    EXPECT_EQ(CountNotes(), 1);
}

TEST(PrefixDatabase, AnotherPrefixIsAnotherDatabaseOfAnotherGeneration) {
    platform_tests::FreshPrefix first;
    ASSERT_EQ(AddNote(1), ERROR_SUCCESS);
    const PrefixDatabase::Generation firstGeneration = CurrentGeneration();
    // Taken after the first prefix was used, so its setup is already in the number and the one
    // more below belongs to the second.
    const int setups = g_setups;
    {
        platform_tests::FreshPrefix second;
        // This must come before the two checks below: it is the first use under the second prefix,
        // and so what runs the setup there.
        EXPECT_EQ(CountNotes(), 0);
        EXPECT_EQ(g_setups, setups + 1);
        EXPECT_NE(CurrentGeneration(), firstGeneration);
    }
    // The first prefix's file once more: what a caller kept of its generation does not hold.
    EXPECT_EQ(CountNotes(), 1);
    EXPECT_NE(CurrentGeneration(), firstGeneration);
}

// A file in the database's place that is no database, or holds other tables, is named in the
// problem; once it is mended the next use opens it and the problem is gone.
TEST(PrefixDatabase, ADamagedFileIsNamedUntilItIsMended) {
    platform_tests::FreshPrefix prefix;
    const std::string path = platform::PrefixFile("notes.db");
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // AddNote opens it.
    std::ofstream(path, std::ios::binary) << "not a database, just some text of a good length";
    EXPECT_EQ(AddNote(1), ERROR_CANTOPEN);
    EXPECT_EQ(platform::PrefixDatabaseProblem(), "the notes " + path + " is damaged: file is not a database");

    std::filesystem::remove(path);
    EXPECT_EQ(AddNote(1), ERROR_SUCCESS);
    EXPECT_EQ(platform::PrefixDatabaseProblem(), "");

    EXPECT_EQ(Notes().Run(SqliteAccess::Read,
                          [](sqlite3* db, PrefixDatabase::Generation) -> DWORD {
                              SqliteStatement(db, "SELECT n FROM missing").Step();
                              return ERROR_SUCCESS;
                          }),
              ERROR_CANTREAD);
    EXPECT_EQ(platform::PrefixDatabaseProblem(), "the notes " + path + " is damaged: no such table: missing");
    // A use that succeeds is enough to clear the problem; the file itself was not touched in
    // between.
    EXPECT_EQ(CountNotes(), 1);
    EXPECT_EQ(platform::PrefixDatabaseProblem(), "");
}

} // namespace
