// The process's handle table: HANDLE values name kernel objects. Values are small multiples of
// four, never 0 and never INVALID_HANDLE_VALUE, and are not reused within a process, so a stale
// handle fails instead of naming a newer object.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/core/kernel_object.h"
#include "platform/winapi/errors.h"
#include "platform/winapi/types.h"

namespace platform {

class HandleTable {
public:
    static HandleTable& Instance();

    // A new handle for the object; null (ERROR_NOT_ENOUGH_MEMORY) only when memory runs out.
    HANDLE Insert(std::shared_ptr<KernelObject> object);

    // The object, or null (last error ERROR_INVALID_HANDLE) for a handle that names none.
    std::shared_ptr<KernelObject> Lookup(HANDLE handle) const;

    // The object when it is a T, else null with ERROR_INVALID_HANDLE.
    template <class T> std::shared_ptr<T> LookupAs(HANDLE handle) const {
        std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(Lookup(handle));
        if (object == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
        }
        return object;
    }

    // Removes the handle and runs the object's close hook; false (ERROR_INVALID_HANDLE) for an
    // unknown handle.
    bool Close(HANDLE handle);

private:
    HandleTable() = default;

    mutable std::mutex m_mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> m_objects;
    std::uintptr_t m_next = 4;
};

} // namespace platform

BOOL CloseHandle(HANDLE hObject);
