// LockWindowUpdate and the count of each window's invalidations.
#include "platform/user32/window_updates.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/core/entry_guard.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

struct UpdateState {
    std::mutex mutex;
    HWND locked = nullptr;
    std::unordered_map<std::uintptr_t, unsigned> invalidations;
};

UpdateState& State() {
    static UpdateState* state = new UpdateState;
    return *state;
}

} // namespace

HWND LockedWindow() {
    UpdateState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.locked;
}

unsigned WindowInvalidations(HWND window) {
    UpdateState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto it = state.invalidations.find(reinterpret_cast<std::uintptr_t>(window));
    return it == state.invalidations.end() ? 0 : it->second;
}

} // namespace platform

BOOL LockWindowUpdate(HWND hWndLock) {
    if (hWndLock != nullptr && !IsWindow(hWndLock)) {
        return FALSE;
    }
    platform::UpdateState& state = platform::State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (hWndLock == nullptr) {
        state.locked = nullptr;
        return TRUE;
    }
    if (state.locked != nullptr) {
        return FALSE;
    }
    state.locked = hWndLock;
    return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL) {
    if (!IsWindow(hWnd)) {
        return FALSE;
    }
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        platform::UpdateState& state = platform::State();
        std::lock_guard<std::mutex> lock(state.mutex);
        ++state.invalidations[reinterpret_cast<std::uintptr_t>(hWnd)];
        return TRUE;
    });
}
