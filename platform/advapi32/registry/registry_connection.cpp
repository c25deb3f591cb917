#include "platform/advapi32/registry/registry_connection.h"

#include <pthread.h>
#include <sqlite3.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/winapi/errors.h"
#include "platform/core/prefix.h"
#include "platform/core/sqlite_connection.h"
#include "platform/text/unicode.h"

namespace platform {
namespace {

// How long a call waits for another process's write transaction before it gives up.
constexpr int kBusyTimeoutMs = 10000;

struct Connection {
    std::unique_ptr<SqliteDatabase> db;
    pid_t pid = 0;
    std::string path;
    std::uint64_t generation = 0;
};

// Never destroyed: modules may still touch the registry while the process's statics go away.
std::mutex& ConnectionLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

Connection& TheConnection() {
    static auto* connection = new Connection;
    return *connection;
}

// The lock is taken across fork, so that a child never starts with it held by a thread it does not have.
void LockForFork() {
    ConnectionLock().lock();
}
void UnlockAfterFork() {
    ConnectionLock().unlock();
}

void RegisterForkHandlers() {
    static std::once_flag once;
    std::call_once(once, [] { pthread_atfork(LockForFork, UnlockAfterFork, UnlockAfterFork); });
}

// The skeleton that the predefined keys stand on.
void CreateRootKeys(RegistryStore& store) {
    for (const std::u16string& tree : {std::u16string(kMachineTree), CurrentUserTree()}) {
        KeyId key = store.CreateRoot(tree);
        for (std::u16string_view name : {u"Software", u"Classes"}) {
            const KeyId child = store.FindChild(key, name);
            key = child != 0 ? child : store.CreateChild(key, name);
        }
    }
}

std::unique_ptr<SqliteDatabase> OpenDatabase(const std::string& path, std::uint64_t generation) {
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
        RegistryStore::CreateSchema(db->get());
        RegistryStore store(db->get(), generation);
        CreateRootKeys(store);
        db->Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db->get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return db;
}

// Opens the database when this process has none yet, is a fork of the one that opened it, or now
// names another prefix.
void Connect(Connection& connection) {
    const pid_t pid = ::getpid();
    const std::string path = PrefixFile("registry.db");
    if (connection.db != nullptr && connection.pid == pid && connection.path == path) {
        return;
    }
    if (connection.db != nullptr && connection.pid != pid) {
        connection.db->Abandon();
    }
    connection.db.reset();
    const std::uint64_t generation =
        connection.path == path ? connection.generation : connection.generation + 1;
    connection.db = OpenDatabase(path, generation);
    connection.pid = pid;
    connection.path = path;
    connection.generation = generation;
}

void RollBack(sqlite3* db) {
    if (sqlite3_get_autocommit(db) == 0) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

} // namespace

std::u16string CurrentUserTree() {
    return Utf8ToUtf16("USER\\" + std::to_string(::geteuid()));
}

DWORD RunRegistryTransaction(RegistryAccess access, const std::function<DWORD(RegistryStore&)>& body) {
    RegisterForkHandlers();
    std::lock_guard<std::mutex> guard(ConnectionLock());
    Connection& connection = TheConnection();
    try {
        Connect(connection);
    } catch (const SqliteError&) {
        return ERROR_CANTOPEN;
    }
    sqlite3* db = connection.db->get();
    const DWORD storeFailure = access == RegistryAccess::Read ? ERROR_CANTREAD : ERROR_CANTWRITE;
    try {
        connection.db->Exec(access == RegistryAccess::Read ? "BEGIN" : "BEGIN IMMEDIATE");
        RegistryStore store(db, connection.generation);
        const DWORD error = body(store);
        if (error != ERROR_SUCCESS) {
            RollBack(db);
            return error;
        }
        connection.db->Exec("COMMIT");
        return ERROR_SUCCESS;
    } catch (const SqliteError&) {
        RollBack(db);
        return storeFailure;
    } catch (...) {
        RollBack(db);
        throw;
    }
}

} // namespace platform
