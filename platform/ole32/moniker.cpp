// MkParseDisplayName for a console-session class name.
#include "platform/ole32/moniker.h"

#include <optional>
#include <string_view>

#include "platform/core/entry_guard.h"
#include "platform/ole32/moniker_display_name.h"
#include "platform/ole32/moniker_session_class.h"
#include "platform/text/unicode.h"

// Turns a display name into a moniker: clear the outputs, check the arguments, let
// ParseConsoleSessionClassName extract the class identifier, then create a SessionClassMoniker
// around it. The class is not looked up here; that waits until BindToObject.
HRESULT MkParseDisplayName(LPBC pbc, LPCOLESTR szUserName, ULONG* pchEaten, LPMONIKER* ppmk) {
    return platform::GuardHresult([&]() -> HRESULT {
        if (pchEaten != nullptr) {
            *pchEaten = 0;
        }
        if (ppmk == nullptr) {
            return E_INVALIDARG;
        }
        *ppmk = nullptr;
        if (pbc == nullptr || szUserName == nullptr || pchEaten == nullptr) {
            return E_INVALIDARG;
        }
        const std::u16string_view name(szUserName, platform::WideLength(szUserName));
        const std::optional<CLSID> clsid = platform::ParseConsoleSessionClassName(name);
        if (!clsid) {
            return MK_E_SYNTAX;
        }
        // libplatform's own object: no server module counts it.
        const HRESULT hr = platform::ComObject<platform::SessionClassMoniker>::CreateInstance(
            nullptr, nullptr, IID_IMoniker, reinterpret_cast<void**>(ppmk), *clsid);
        // The parser takes a whole name or nothing, so the count is the full length:
        // "Session:Console!clsid:" (22) plus a bare 36-character identifier gives 58.
        if (SUCCEEDED(hr)) {
            *pchEaten = static_cast<ULONG>(name.size());
        }
        return hr;
    });
}
