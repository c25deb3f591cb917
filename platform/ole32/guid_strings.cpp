// CLSIDFromString (a braced identifier or a ProgID), StringFromGUID2 and StringFromCLSID.
#include "platform/ole32/guid_strings.h"

#include <cstring>
#include <string>

#include "platform/advapi32/registry/registry.h"
#include "platform/advapi32/registry/registry_text.h"
#include "platform/core/entry_guard.h"
#include "platform/ole32/task_memory.h"
#include "platform/text/unicode.h"

namespace {

// A ProgID's class: the default value of HKCR\<ProgID>\CLSID.
HRESULT ClassOfProgId(std::u16string_view progId, CLSID& clsid) {
    HKEY key = nullptr;
    const std::u16string name(progId);
    // An empty name is refused first, because opening an empty subkey would succeed and give
    // HKEY_CLASSES_ROOT itself.
    if (name.empty() || RegOpenKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return CO_E_CLASSSTRING;
    }
    std::u16string text;
    const LSTATUS status = platform::ReadRegistryString(key, u"CLSID", nullptr, text);
    // Closed before the status is looked at, so the failure path does not leak the key.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return REGDB_E_CLASSNOTREG;
    }
    const std::optional<GUID> parsed = platform::ParseGuid(text);
    // A CLSID value that exists but does not parse counts the same as a missing one.
    if (!parsed) {
        return REGDB_E_CLASSNOTREG;
    }
    clsid = *parsed;
    return S_OK;
}

} // namespace

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
    return platform::GuardHresult([&]() -> HRESULT {
        if (pclsid == nullptr) {
            return E_INVALIDARG;
        }
        *pclsid = CLSID_NULL;
        if (lpsz == nullptr) {
            return S_OK;
        }
        const std::u16string_view text(lpsz, platform::WideLength(lpsz));
        if (!text.empty() && text.front() == u'{') {
            const std::optional<GUID> parsed = platform::ParseGuid(text);
            if (!parsed) {
                return CO_E_CLASSSTRING;
            }
            *pclsid = *parsed;
            return S_OK;
        }
        // Empty text also comes here and gives CO_E_CLASSSTRING. On failure the CLSID_NULL stored
        // above stays, since ClassOfProgId writes its output only after a successful parse.
        return ClassOfProgId(text, *pclsid);
    });
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    return platform::GuardAnswer(0, 0, [&]() -> int {
        const std::u16string text = platform::FormatGuid(rguid);
        // 32 digits, 4 hyphens and 2 braces make 38 characters, and the terminator makes 39. A
        // cchMax of 38 is therefore refused outright, not truncated.
        const int needed = static_cast<int>(text.size()) + 1;
        if (lpsz == nullptr || cchMax < needed) {
            return 0;
        }
        // Copies 39 * 2 = 78 bytes; the terminator comes along because c_str() ends with one.
        std::memcpy(lpsz, text.c_str(), static_cast<std::size_t>(needed) * sizeof(OLECHAR));
        return needed;
    });
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
    return platform::GuardHresult([&]() -> HRESULT {
        if (lplpsz == nullptr) {
            return E_INVALIDARG;
        }
        const std::u16string text = platform::FormatGuid(rclsid);
        const std::size_t bytes = (text.size() + 1) * sizeof(OLECHAR);
        auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        *lplpsz = copy;
        // *lplpsz is already null at this point, so a caller that ignores the error holds no stray
        // pointer.
        if (copy == nullptr) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(copy, text.c_str(), bytes);
        return S_OK;
    });
}
