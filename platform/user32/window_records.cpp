// The table of window records, and the calls that read and set a window's parent, controls, rectangles,
// position, visibility and enabled state by them.
#include "platform/user32/window_records.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/core/entry_guard.h"
#include "platform/kernel32/process/threads.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

constexpr DWORD kControlIdNotFound = 1421; // ERROR_CONTROL_ID_NOT_FOUND

struct WindowRecord {
    HWND parent;
    int controlId;
    RECT rect; // in the parent's client coordinates
    bool visible;
    bool enabled;
    WNDPROC procedure;
    DWORD ownerThreadId;
    WindowRecordListener listener;
    void* listenerContext;
};

class RecordTable {
public:
    static RecordTable& Instance() {
        static RecordTable* table = new RecordTable; // records may outlive main's statics
        return *table;
    }

    std::mutex& Mutex() { return m_mutex; }

    HWND Insert(const WindowRecord& record) {
        const std::uintptr_t value = m_next++;
        m_records.emplace(value, record);
        return reinterpret_cast<HWND>(value);
    }

    WindowRecord* Find(HWND window) {
        auto it = m_records.find(reinterpret_cast<std::uintptr_t>(window));
        return it == m_records.end() ? nullptr : &it->second;
    }

    HWND Child(HWND parent, int controlId) const {
        for (const auto& [value, record] : m_records) {
            if (record.parent == parent && record.controlId == controlId) {
                return reinterpret_cast<HWND>(value);
            }
        }
        return nullptr;
    }

    void RemoveTree(HWND window) {
        std::vector<HWND> pending{window};
        while (!pending.empty()) {
            HWND current = pending.back();
            pending.pop_back();
            m_records.erase(reinterpret_cast<std::uintptr_t>(current));
            for (const auto& [value, record] : m_records) {
                if (record.parent == current) {
                    pending.push_back(reinterpret_cast<HWND>(value));
                }
            }
        }
    }

    // The screen position of the window's client origin; the depth of the tree is bounded by the
    // number of records, so a damaged parent chain cannot loop forever.
    bool ScreenOrigin(HWND window, POINT* origin) {
        POINT point{0, 0};
        HWND current = window;
        for (std::size_t steps = 0; current != nullptr; ++steps) {
            const WindowRecord* record = Find(current);
            if (record == nullptr || steps > m_records.size()) {
                return false;
            }
            point.x += record->rect.left;
            point.y += record->rect.top;
            current = record->parent;
        }
        *origin = point;
        return true;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::uintptr_t, WindowRecord> m_records;
    // Far from the message-only windows' values, never reused.
    std::uintptr_t m_next = 0x40000000;
};

bool ScreenOriginOf(HWND window, POINT* origin) {
    if (window == nullptr) {
        *origin = POINT{0, 0};
        return true;
    }
    RecordTable& table = RecordTable::Instance();
    std::lock_guard<std::mutex> lock(table.Mutex());
    if (table.ScreenOrigin(window, origin)) {
        return true;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

// Runs body on the window's record under the table's lock; FALSE without one.
template <typename Body> BOOL WithRecord(HWND window, Body&& body) {
    RecordTable& table = RecordTable::Instance();
    std::lock_guard<std::mutex> lock(table.Mutex());
    WindowRecord* record = window != nullptr ? table.Find(window) : nullptr;
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    body(*record);
    return TRUE;
}

} // namespace

HWND CreateWindowRecord(HWND parent, int controlId, const RECT& rect, bool visible, WNDPROC procedure) {
    return GuardLastError(static_cast<HWND>(nullptr), [&]() -> HWND {
        RecordTable& table = RecordTable::Instance();
        std::lock_guard<std::mutex> lock(table.Mutex());
        if (parent != nullptr && table.Find(parent) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        return table.Insert(WindowRecord{parent, controlId, rect, visible, true, procedure,
                                         GetCurrentThreadId(), nullptr, nullptr});
    });
}

BOOL DestroyWindowRecord(HWND window) {
    return GuardLastError(FALSE, [&]() -> BOOL {
        RecordTable& table = RecordTable::Instance();
        std::lock_guard<std::mutex> lock(table.Mutex());
        if (window == nullptr || table.Find(window) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        table.RemoveTree(window);
        return TRUE;
    });
}

BOOL SetWindowRecordListener(HWND window, WindowRecordListener listener, void* context) {
    return WithRecord(window, [&](WindowRecord& record) {
        record.listener = listener;
        record.listenerContext = context;
    });
}

} // namespace platform

using platform::WindowRecord;

HWND GetParent(HWND hWnd) {
    HWND parent = nullptr;
    platform::WithRecord(hWnd, [&](const WindowRecord& record) { parent = record.parent; });
    return parent;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    platform::RecordTable& table = platform::RecordTable::Instance();
    std::lock_guard<std::mutex> lock(table.Mutex());
    if (hDlg == nullptr || table.Find(hDlg) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND child = table.Child(hDlg, nIDDlgItem);
    if (child == nullptr) {
        SetLastError(platform::kControlIdNotFound);
    }
    return child;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    if (lpRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT rect{};
    HWND parent = nullptr;
    if (!platform::WithRecord(hWnd, [&](const WindowRecord& record) {
            rect = record.rect;
            parent = record.parent;
        })) {
        return FALSE;
    }
    POINT origin{};
    if (!platform::ScreenOriginOf(parent, &origin)) {
        return FALSE;
    }
    *lpRect = RECT{rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
    if (lpRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return platform::WithRecord(hWnd, [&](const WindowRecord& record) {
        *lpRect = RECT{0, 0, record.rect.right - record.rect.left, record.rect.bottom - record.rect.top};
    });
}

BOOL SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags) {
    if (cx < 0 || cy < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    platform::WindowRecordListener listener = nullptr;
    void* context = nullptr;
    if (!platform::WithRecord(hWnd, [&](WindowRecord& record) {
            RECT& rect = record.rect;
            const LONG width = (uFlags & SWP_NOSIZE) != 0 ? rect.right - rect.left : cx;
            const LONG height = (uFlags & SWP_NOSIZE) != 0 ? rect.bottom - rect.top : cy;
            if ((uFlags & SWP_NOMOVE) == 0) {
                rect.left = X;
                rect.top = Y;
            }
            rect.right = rect.left + width;
            rect.bottom = rect.top + height;
            if ((uFlags & SWP_SHOWWINDOW) != 0) {
                record.visible = true;
            } else if ((uFlags & SWP_HIDEWINDOW) != 0) {
                record.visible = false;
            }
            listener = record.listener;
            context = record.listenerContext;
        })) {
        return FALSE;
    }
    // Outside the table's lock: the listener reads the record back.
    if (listener != nullptr) {
        listener(context, hWnd);
    }
    return TRUE;
}

int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    POINT from{};
    POINT to{};
    if (!platform::ScreenOriginOf(hWndFrom, &from) || !platform::ScreenOriginOf(hWndTo, &to)) {
        return 0;
    }
    const LONG dx = from.x - to.x;
    const LONG dy = from.y - to.y;
    for (UINT i = 0; lpPoints != nullptr && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<int>((static_cast<DWORD>(dx) & 0xFFFF) | ((static_cast<DWORD>(dy) & 0xFFFF) << 16));
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    POINT origin{};
    if (hWnd == nullptr || lpPoint == nullptr || !platform::ScreenOriginOf(hWnd, &origin)) {
        return FALSE;
    }
    lpPoint->x -= origin.x;
    lpPoint->y -= origin.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    POINT origin{};
    if (hWnd == nullptr || lpPoint == nullptr || !platform::ScreenOriginOf(hWnd, &origin)) {
        return FALSE;
    }
    lpPoint->x += origin.x;
    lpPoint->y += origin.y;
    return TRUE;
}

BOOL IsWindow(HWND hWnd) {
    return platform::WithRecord(hWnd, [](const WindowRecord&) {});
}

BOOL IsWindowVisible(HWND hWnd) {
    bool visible = false;
    platform::WithRecord(hWnd, [&](const WindowRecord& record) { visible = record.visible; });
    return visible ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    bool wasDisabled = false;
    platform::WithRecord(hWnd, [&](WindowRecord& record) {
        wasDisabled = !record.enabled;
        record.enabled = bEnable != FALSE;
    });
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
    bool enabled = false;
    platform::WithRecord(hWnd, [&](const WindowRecord& record) { enabled = record.enabled; });
    return enabled ? TRUE : FALSE;
}

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC procedure = nullptr;
    DWORD owner = 0;
    if (!platform::WithRecord(hWnd, [&](const WindowRecord& record) {
            procedure = record.procedure;
            owner = record.ownerThreadId;
        })) {
        return 0;
    }
    if (procedure == nullptr || owner != GetCurrentThreadId()) {
        return 0;
    }
    return procedure(hWnd, Msg, wParam, lParam);
}
