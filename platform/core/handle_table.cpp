// HandleTable: inserting objects under new values, looking them up and closing them; CloseHandle.
#include "platform/core/handle_table.h"

#include <utility>

#include "platform/core/entry_guard.h"

namespace platform {

HandleTable& HandleTable::Instance() {
    // Never destroyed: threads that outlive main's return may still close handles.
    static HandleTable* table = new HandleTable;
    return *table;
}

HANDLE HandleTable::Insert(std::shared_ptr<KernelObject> object) {
    return GuardLastError(HANDLE{}, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::uintptr_t value = m_next;
        m_objects.emplace(value, std::move(object));
        m_next += 4;
        return reinterpret_cast<HANDLE>(value);
    });
}

std::shared_ptr<KernelObject> HandleTable::Lookup(HANDLE handle) const {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found != m_objects.end()) {
            return found->second;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

bool HandleTable::Close(HANDLE handle) {
    std::shared_ptr<KernelObject> object;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == m_objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        object = std::move(found->second);
        m_objects.erase(found);
    }
    // Outside the lock: a close hook may talk to the server or close other handles.
    object->OnClose();
    return true;
}

} // namespace platform

BOOL CloseHandle(HANDLE hObject) {
    return platform::GuardLastError(
        FALSE, [&]() -> BOOL { return platform::HandleTable::Instance().Close(hObject) ? TRUE : FALSE; });
}
