#include "platform/named_objects.h"

#include "platform/errors.h"

namespace platform {

HANDLE CreateNamedEvent(std::u16string_view, bool, bool) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

HANDLE CreateNamedSemaphore(std::u16string_view, LONG, LONG) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

} // namespace platform
