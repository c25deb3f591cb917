// The table of open key handles, safe across fork, the predefined keys, and the rights a handle is granted.
#include "platform/advapi32/registry/registry_handles.h"

#include <pthread.h>

#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

// The composite rights carry Windows' numbers.
static_assert(KEY_READ == 0x00020019 && KEY_WRITE == 0x00020006 && KEY_ALL_ACCESS == 0x000F003F);

// Asks for every right the caller may have; here a key grants all of them.
constexpr REGSAM kMaximumAllowed = 0x02000000;

class HandleTable {
public:
    HandleTable() {
        // A child must not start with the lock held by a thread that fork did not copy.
        pthread_atfork(LockForFork, UnlockAfterFork, UnlockAfterFork);
    }

    std::optional<KeyHandle> Find(std::uintptr_t value) {
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = handles_.find(value);
        if (found == handles_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    std::uintptr_t Add(const KeyHandle& handle) {
        std::lock_guard<std::mutex> guard(lock_);
        // Values are never reused: a closed handle stays invalid instead of naming a later key.
        next_ += 4;
        handles_.emplace(next_, handle);
        return next_;
    }

    bool Remove(std::uintptr_t value) {
        std::lock_guard<std::mutex> guard(lock_);
        return handles_.erase(value) != 0;
    }

private:
    static void LockForFork();
    static void UnlockAfterFork();

    std::mutex lock_;
    std::unordered_map<std::uintptr_t, KeyHandle> handles_;
    std::uintptr_t next_ = 0x1000;
};

// Never destroyed, like the connection: late users during process exit still find it.
HandleTable& Table() {
    static auto* table = new HandleTable;
    return *table;
}

void HandleTable::LockForFork() {
    Table().lock_.lock();
}

void HandleTable::UnlockAfterFork() {
    Table().lock_.unlock();
}

PredefinedKey Predefined(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) {
        return PredefinedKey::ClassesRoot;
    }
    if (key == HKEY_CURRENT_USER) {
        return PredefinedKey::CurrentUser;
    }
    if (key == HKEY_LOCAL_MACHINE) {
        return PredefinedKey::LocalMachine;
    }
    return PredefinedKey::None;
}

} // namespace

std::optional<KeyHandle> LookUpKeyHandle(HKEY key) {
    if (const PredefinedKey predefined = Predefined(key); predefined != PredefinedKey::None) {
        KeyHandle handle;
        handle.ref.predefined = predefined;
        handle.access = KEY_ALL_ACCESS;
        return handle;
    }
    if (key == nullptr) {
        return std::nullopt;
    }
    return Table().Find(reinterpret_cast<std::uintptr_t>(key));
}

HKEY AddKeyHandle(const KeyHandle& handle) {
    return reinterpret_cast<HKEY>(Table().Add(handle));
}

bool RemoveKeyHandle(HKEY key) {
    return Table().Remove(reinterpret_cast<std::uintptr_t>(key));
}

REGSAM GrantedAccess(REGSAM desired) {
    REGSAM granted = desired & KEY_ALL_ACCESS;
    if ((desired & (GENERIC_ALL | kMaximumAllowed)) != 0) {
        granted |= KEY_ALL_ACCESS;
    }
    if ((desired & GENERIC_READ) != 0) {
        granted |= KEY_READ;
    }
    if ((desired & GENERIC_WRITE) != 0) {
        granted |= KEY_WRITE;
    }
    if ((desired & GENERIC_EXECUTE) != 0) {
        granted |= KEY_EXECUTE;
    }
    return granted;
}

} // namespace platform
