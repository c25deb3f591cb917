// The process-wide table of sessions by instance ID, the entry the data source calls back
// through, and the session's memory callbacks.
#include "buttonhal/TWAINSessionTable.h"

#include <cstring>
#include <map>
#include <mutex>

#include "buttonhal/TWAINSession.h"
#include "platform/kernel32/global_memory.h"

namespace {

// Leads a data source's callback to its session: DSMEntry takes the ID from the destination
// identity, looks it up in a map under one mutex and passes the message to OnDataSourceMessage.
// The map and mutex are created on first use and shared by the whole process. The table holds
// plain pointers and deletes no session. The memory callbacks use neither map nor lock.
std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

std::map<int32_t, CTWAINSession*>& Table() {
    static std::map<int32_t, CTWAINSession*> table;
    return table;
}

} // namespace

namespace TWAINSessionTable {

// Relies on the map's ascending order: with 1, 2 and 4 taken, id climbs to 3 and stops at 4. The
// ID is not reserved until Insert.
int32_t LowestFreeId() {
    const std::lock_guard<std::mutex> guard(TableLock());
    int32_t id = 1;
    for (const auto& [taken, session] : Table()) {
        (void)session;
        if (taken > id || id == 0x7FFFFFFF) {
            break;
        }
        if (taken == id) {
            ++id;
        }
    }
    return id;
}

void Insert(int32_t id, CTWAINSession* pSession) {
    const std::lock_guard<std::mutex> guard(TableLock());
    Table()[id] = pSession;
}

// Waits for a running WithSession action. Once it returns, callbacks can no longer reach the
// session, so the caller may delete it.
CTWAINSession* Erase(int32_t id) {
    const std::lock_guard<std::mutex> guard(TableLock());
    const auto found = Table().find(id);
    if (found == Table().end()) {
        return nullptr;
    }
    CTWAINSession* pSession = found->second;
    Table().erase(found);
    return pSession;
}

CTWAINSession* Find(int32_t id) {
    const std::lock_guard<std::mutex> guard(TableLock());
    const auto found = Table().find(id);
    return found == Table().end() ? nullptr : found->second;
}

// The action must not call back into this table, because the mutex is not recursive.
bool WithSession(int32_t id, const std::function<void(CTWAINSession&)>& action) {
    const std::lock_guard<std::mutex> guard(TableLock());
    const auto found = Table().find(id);
    if (found == Table().end()) {
        return false;
    }
    action(*found->second);
    return true;
}

} // namespace TWAINSessionTable

TW_UINT16 CTWAINSession::DSMEntry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                  TW_UINT16 MSG, TW_MEMREF pData) {
    (void)DG;
    if (pOrigin == nullptr || pDest == nullptr) {
        return TWRC_FAILURE;
    }
    TW_UINT16 message = 0;
    if (DAT == DAT_NULL) {
        message = MSG;
    } else if (DAT == DAT_CALLBACK && MSG == MSG_INVOKE_CALLBACK && pData != nullptr) {
        TW_INT16 callbackMessage = 0;
        std::memcpy(&callbackMessage, static_cast<const uint8_t*>(pData) + offsetof(TW_CALLBACK, Message),
                    sizeof(callbackMessage));
        message = static_cast<TW_UINT16>(callbackMessage);
    } else {
        return TWRC_FAILURE;
    }
    // The answer is dropped, so a message for an unknown ID still returns TWRC_SUCCESS.
    TWAINSessionTable::WithSession(static_cast<int32_t>(pDest->Id), [message](CTWAINSession& session) {
        session.OnDataSourceMessage(message);
    });
    return TWRC_SUCCESS;
}

// Movable memory gives a handle, not an address, so the data source must call MemLock before using
// the block.
TW_HANDLE CTWAINSession::MemAllocate(TW_UINT32 size) {
    return size == 0 ? nullptr : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
}

void CTWAINSession::MemFree(TW_HANDLE handle) {
    if (handle != nullptr) {
        GlobalFree(handle);
    }
}

TW_MEMREF CTWAINSession::MemLock(TW_HANDLE handle) {
    return handle == nullptr ? nullptr : GlobalLock(handle);
}

void CTWAINSession::MemUnlock(TW_HANDLE handle) {
    if (handle != nullptr) {
        GlobalUnlock(handle);
    }
}
