// The prefix's database connections, opened and checked once, safe across fork, their transactions, and
// SqliteStatement.
#include "platform/core/sqlite_connection.h"

#include <pthread.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/prefix.h"
#include "platform/winapi/errors.h"

namespace platform {

struct PrefixConnection {
    PrefixConnection(std::string file, std::string description, PrefixDatabase::Setup prepare)
        : fileName(std::move(file)), what(std::move(description)), setup(std::move(prepare)) {}

    const std::string fileName;
    const std::string what;
    const PrefixDatabase::Setup setup;
    std::mutex lock; // held for each transaction, and across fork
    std::unique_ptr<SqliteDatabase> db;
    pid_t pid = 0;
    std::string path;
    PrefixDatabase::Generation generation = 0;
    std::string problem; // of the last use: what was wrong with the file, or empty
};

namespace {

[[noreturn]] void Fail(sqlite3* db, int code) {
    throw SqliteError(code, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

// How long a call waits for another process's write transaction before it gives up.
constexpr int kBusyTimeoutMs = 10000;

// Every connection of the process, so that fork can take all their locks. Never destroyed, as the
// connections are not.
std::mutex& ConnectionsLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<PrefixConnection*>& Connections() {
    static auto* connections = new std::vector<PrefixConnection*>;
    return *connections;
}

// The locks are taken across fork, so that a child never starts with one held by a thread it does
// not have.
void LockForFork() {
    ConnectionsLock().lock();
    for (PrefixConnection* connection : Connections()) {
        connection->lock.lock();
    }
}

void UnlockAfterFork() {
    for (PrefixConnection* connection : Connections()) {
        connection->lock.unlock();
    }
    ConnectionsLock().unlock();
}

PrefixConnection* AddConnection(std::string fileName, std::string what, PrefixDatabase::Setup setup) {
    static std::once_flag once;
    std::call_once(once, [] { pthread_atfork(LockForFork, UnlockAfterFork, UnlockAfterFork); });
    auto* connection = new PrefixConnection(std::move(fileName), std::move(what), std::move(setup));
    std::lock_guard<std::mutex> guard(ConnectionsLock());
    Connections().push_back(connection);
    return connection;
}

void RollBack(sqlite3* db) {
    if (sqlite3_get_autocommit(db) == 0) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

std::unique_ptr<SqliteDatabase> OpenDatabase(const PrefixConnection& connection, const std::string& path,
                                             PrefixDatabase::Generation generation) {
    auto db = std::make_unique<SqliteDatabase>(path);
    sqlite3_busy_timeout(db->get(), kBusyTimeoutMs);
    try {
        db->Exec("PRAGMA journal_mode=WAL");
    } catch (const SqliteError& error) {
        // Another process holds the file while it switches it to WAL itself; the mode is the file's.
        if (error.code() != SQLITE_BUSY) {
            throw;
        }
    }
    db->Exec("PRAGMA synchronous=NORMAL");
    db->Exec("BEGIN IMMEDIATE");
    try {
        connection.setup(db->get(), generation);
        db->Exec("COMMIT");
    } catch (...) {
        RollBack(db->get());
        throw;
    }
    return db;
}

// What was wrong with the file when a use failed with the error, or empty for a failure of the
// moment (a writer that held the file too long).
std::string ProblemOf(const PrefixConnection& connection, const std::string& path, const SqliteError& error,
                      bool opening) {
    const int primary = error.code() & 0xFF;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_INTERRUPT) {
        return {};
    }
    // A file that opens but is no database, or whose tables are not the store's, is damaged;
    // one that does not open at all (its folder, its rights) is named as such.
    const bool damaged = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR ||
                         primary == SQLITE_SCHEMA || primary == SQLITE_MISMATCH || primary == SQLITE_FORMAT;
    if (!damaged && !opening) {
        return {};
    }
    return connection.what + " " + path + (damaged ? " is damaged: " : " cannot be opened: ") + error.what();
}

// Opens the database when this process has none yet, is a fork of the one that opened it, or now
// names another prefix.
void Connect(PrefixConnection& connection) {
    const pid_t pid = ::getpid();
    const std::string path = PrefixFile(connection.fileName);
    if (connection.db != nullptr && connection.pid == pid && connection.path == path) {
        return;
    }
    if (connection.db != nullptr && connection.pid != pid) {
        connection.db->Abandon();
    }
    connection.db.reset();
    const PrefixDatabase::Generation generation =
        connection.path == path ? connection.generation : connection.generation + 1;
    connection.db = OpenDatabase(connection, path, generation);
    connection.pid = pid;
    connection.path = path;
    connection.generation = generation;
}

} // namespace

namespace {

// The statements of each connection that SqliteDatabase opened, prepared once and kept between
// uses: a connection's transactions run the same few texts again and again, and preparing one
// costs far more than running it. A statement in use is taken out, so that one text used twice
// at once (a walk that looks up inside its loop) gets a statement of its own for the second use.
class StatementCache {
public:
    static StatementCache& Instance() {
        static auto* cache = new StatementCache; // connections outlive static destruction
        return *cache;
    }

    void Open(sqlite3* db) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_idle[db];
    }
    // Finalizes the connection's kept statements before it closes.
    void Close(sqlite3* db) {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto found = m_idle.find(db);
        if (found == m_idle.end()) {
            return;
        }
        for (auto& [text, statements] : found->second) {
            for (sqlite3_stmt* statement : statements) {
                sqlite3_finalize(statement);
            }
        }
        m_idle.erase(found);
    }
    // Forgets the connection's statements without touching them (a forked child's copy of its
    // parent's connection); they stay referenced by the abandoned connection.
    void Abandon(sqlite3* db) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_idle.erase(db);
    }

    // A kept statement of that text, reset and without bindings; null when there is none.
    sqlite3_stmt* Take(sqlite3* db, const char* sql) {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto connection = m_idle.find(db);
        if (connection == m_idle.end()) {
            return nullptr;
        }
        const auto found = connection->second.find(std::string_view(sql));
        if (found == connection->second.end() || found->second.empty()) {
            return nullptr;
        }
        sqlite3_stmt* statement = found->second.back();
        found->second.pop_back();
        return statement;
    }
    // Keeps the statement for the next use of its text; false when its connection keeps none.
    bool Give(sqlite3* db, sqlite3_stmt* statement) {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto connection = m_idle.find(db);
        if (connection == m_idle.end()) {
            return false;
        }
        const std::string_view text = sqlite3_sql(statement);
        auto found = connection->second.find(text);
        if (found == connection->second.end()) {
            found = connection->second.emplace(std::string(text), std::vector<sqlite3_stmt*>()).first;
        }
        std::vector<sqlite3_stmt*>& kept = found->second;
        if (kept.size() >= kKeptPerText) {
            return false;
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        kept.push_back(statement);
        return true;
    }

private:
    // More than a walk nests the same text.
    static constexpr std::size_t kKeptPerText = 4;

    // Looked up by the text as the caller has it, without a string made for each use.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using ByText = std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TextHash, std::equal_to<>>;

    std::mutex m_mutex;
    std::unordered_map<sqlite3*, ByText> m_idle;
};

} // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : db_(db) {
    stmt_ = StatementCache::Instance().Take(db, sql);
    if (stmt_ != nullptr) {
        return;
    }
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        Fail(db, rc);
    }
}

SqliteStatement::~SqliteStatement() {
    if (stmt_ != nullptr && !StatementCache::Instance().Give(db_, stmt_)) {
        sqlite3_finalize(stmt_);
    }
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) {
        Fail(db_, rc);
    }
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, const void* data, std::size_t size) {
    // An empty blob must stay a blob: a null pointer would bind SQL NULL.
    const int rc = size == 0 ? sqlite3_bind_zeroblob(stmt_, index, 0)
                             : sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        Fail(db_, rc);
    }
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, const std::vector<std::uint8_t>& bytes) {
    return BindBlob(index, bytes.data(), bytes.size());
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    Fail(db_, rc);
}

void SqliteStatement::Run() {
    while (Step()) {
    }
}

std::int64_t SqliteStatement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::vector<std::uint8_t> SqliteStatement::Blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    if (data == nullptr || size <= 0) {
        return {};
    }
    return std::vector<std::uint8_t>(data, data + size);
}

std::u16string SqliteStatement::WideBlob(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    if (data == nullptr || size <= 0) {
        return {};
    }
    std::u16string text(static_cast<std::size_t>(size) / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
    return text;
}

SqliteDatabase::SqliteDatabase(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(rc, message);
    }
    StatementCache::Instance().Open(db_);
}

SqliteDatabase::~SqliteDatabase() {
    StatementCache::Instance().Close(db_);
    sqlite3_close(db_);
}

void SqliteDatabase::Abandon() {
    static auto* abandoned = new std::vector<sqlite3*>;
    StatementCache::Instance().Abandon(db_);
    abandoned->push_back(db_);
    db_ = nullptr;
}

void SqliteExec(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Fail(db, rc);
    }
}

void SqliteDatabase::Exec(const char* sql) {
    SqliteExec(db_, sql);
}

PrefixDatabase::PrefixDatabase(std::string fileName, std::string what, Setup setup)
    : connection_(AddConnection(std::move(fileName), std::move(what), std::move(setup))) {}

DWORD PrefixDatabase::Run(SqliteAccess access, const Body& body) const {
    std::lock_guard<std::mutex> guard(connection_->lock);
    try {
        Connect(*connection_);
    } catch (const SqliteError& error) {
        connection_->problem = ProblemOf(*connection_, PrefixFile(connection_->fileName), error, true);
        // Opened again by the next use: the file may be mended or replaced meanwhile.
        connection_->db.reset();
        return ERROR_CANTOPEN;
    }
    SqliteDatabase& database = *connection_->db;
    try {
        // Through kept statements: every use of the database begins and ends a transaction, and
        // sqlite3_exec would parse the text again each time.
        SqliteStatement(database.get(), access == SqliteAccess::Read ? "BEGIN" : "BEGIN IMMEDIATE").Run();
        const DWORD error = body(database.get(), connection_->generation);
        if (error != ERROR_SUCCESS) {
            RollBack(database.get());
            connection_->problem.clear();
            return error;
        }
        SqliteStatement(database.get(), "COMMIT").Run();
        connection_->problem.clear();
        return ERROR_SUCCESS;
    } catch (const SqliteError& error) {
        RollBack(database.get());
        connection_->problem = ProblemOf(*connection_, connection_->path, error, false);
        return access == SqliteAccess::Read ? ERROR_CANTREAD : ERROR_CANTWRITE;
    } catch (...) {
        RollBack(database.get());
        throw;
    }
}

std::string PrefixDatabaseProblem() {
    std::lock_guard<std::mutex> guard(ConnectionsLock());
    for (PrefixConnection* connection : Connections()) {
        std::lock_guard<std::mutex> held(connection->lock);
        if (!connection->problem.empty()) {
            return connection->problem;
        }
    }
    return {};
}

} // namespace platform
