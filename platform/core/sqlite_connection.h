// SQLite for the databases of the prefix: thin owners of a connection and a statement, whose failures
// throw SqliteError, and PrefixDatabase, this process's one connection to a database file in the
// prefix, which runs each use as one transaction and answers a Win32 error number.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/winapi/types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

struct PrefixConnection;

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// Runs SQL that yields no rows (one or more statements).
void SqliteExec(sqlite3* db, const char* sql);

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1, as in SQL.
    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& BindBlob(int index, const void* data, std::size_t size);
    SqliteStatement& BindBlob(int index, const std::vector<std::uint8_t>& bytes);

    // True while a row is ready; false when the statement has run to its end.
    bool Step();
    // Runs a statement that yields no rows.
    void Run();

    std::int64_t Int(int column) const;
    std::vector<std::uint8_t> Blob(int column) const;
    std::u16string WideBlob(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteDatabase {
public:
    // Opens (creating) the database file for reading and writing.
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    void Exec(const char* sql);
    sqlite3* get() const { return db_; }

    // Drops the connection without closing it: a forked child must not close, or use, the parent's
    // connection, whose locks and shared memory belong to the parent. It stays referenced, so that leak
    // checkers in a child that exits normally do not report it.
    void Abandon();

private:
    sqlite3* db_ = nullptr;
};

enum class SqliteAccess { Read, Write };

// This process's connection to one database file in the prefix, shared by all its threads: opened on
// first use, opened again in a forked child (which must not use its parent's connection) and when the
// process has turned to another prefix. Every process of the prefix opens the same file, in WAL mode,
// and a writer waits a bounded time for another process's write to end.
class PrefixDatabase {
public:
    // Counts the files this process's connection has been to: it changes when the connection opens
    // the file of another prefix, so that what a caller keeps of one database (a row id) is known to
    // belong to no other.
    using Generation = std::uint64_t;
    // Makes what every user of the database expects to find (its tables, fixed rows). It runs in a
    // write transaction each time the connection opens, so it must keep what is there already; a
    // SqliteError from it makes the open fail.
    using Setup = std::function<void(sqlite3* db, Generation generation)>;
    // The work of one transaction: ERROR_SUCCESS commits it, any other Win32 error number rolls it
    // back, so a call that fails half-way changes nothing.
    using Body = std::function<DWORD(sqlite3* db, Generation generation)>;

    // fileName names the file inside the prefix ("registry.db"), what the file is for people
    // ("the registry"), for the text of a failure. The connection itself is never destroyed, as
    // modules may still use it while the process's statics go away: this object only names it.
    PrefixDatabase(std::string fileName, std::string what, Setup setup);
    PrefixDatabase(const PrefixDatabase&) = delete;
    PrefixDatabase& operator=(const PrefixDatabase&) = delete;

    // Runs body as one transaction: a snapshot for reads, the database's single writer lock for writes.
    // A store failure answers ERROR_CANTREAD or ERROR_CANTWRITE, a database that does not open
    // ERROR_CANTOPEN; any other exception of the body rolls back and goes on to the caller.
    DWORD Run(SqliteAccess access, const Body& body) const;

private:
    PrefixConnection* connection_;
};

// Why this process's last use of a prefix database failed because of its file, as a sentence for
// people ("the registry /p/registry.db is damaged: file is not a database"); empty when the last
// use of each database went through. The Win32 numbers that the calls answer cannot carry it.
std::string PrefixDatabaseProblem();

} // namespace platform
