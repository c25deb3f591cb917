// Thin owners of a SQLite connection and statement for the registry store. Failures throw SqliteError;
// the registry functions catch it at their boundary and answer with an error number.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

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

} // namespace platform
