// NdrDllRegisterProxy and NdrDllUnregisterProxy: the interface keys of a module's proxy and stub written and
// removed.
#include "platform/ole32/remote/proxy_registration.h"

#include <string>
#include <vector>

#include "platform/advapi32/registry/registry.h"
#include "platform/advapi32/registry/registry_text.h"
#include "platform/core/entry_guard.h"
#include "platform/text/unicode.h"

namespace {

// Proxy files and interfaces a module lists; more is taken as a list without its terminator.
constexpr std::size_t kLongestList = 1024;

// ERROR_SUCCESS is 0 and maps to S_OK, so a status can be passed here without testing it first;
// ERROR_ACCESS_DENIED (5) becomes 0x80070005.
HRESULT FromStatus(LSTATUS status) {
    return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

// Flattens the per-file tables into one list in file order, so interfaces[0] is the first
// interface of the first file that has one. The vector holds pointers into the caller's tables,
// which must outlive it. False means a null or overlong list, a null identifier or no interface at
// all; the vector may then be partly filled.
bool CollectInterfaces(const ProxyFileInfo** pProxyFileList,
                       std::vector<const ProxyInterfaceInfo*>& interfaces) {
    if (pProxyFileList == nullptr) {
        return false;
    }
    for (std::size_t file = 0; pProxyFileList[file] != nullptr; ++file) {
        // Reached only for a non-null entry: a list of exactly 1024 files passes, because the null
        // at index 1024 ends the loop first, while a 1025th file is refused.
        if (file >= kLongestList) {
            return false;
        }
        const ProxyFileInfo* info = pProxyFileList[file];
        for (USHORT index = 0; index < info->TableSize; ++index) {
            const ProxyInterfaceInfo& entry = info->pInterfaces[index];
            if (entry.piid == nullptr) {
                return false;
            }
            interfaces.push_back(&entry);
        }
    }
    return !interfaces.empty();
}

LSTATUS WriteKey(const std::u16string& path, const char16_t* valueName, std::u16string_view value) {
    HKEY key = nullptr;
    // Opens the key if it exists and otherwise creates it with its missing parents, so a module
    // can be registered again over its old keys.
    LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    status = platform::WriteRegistryString(key, valueName, value);
    // Closed before the write's status is returned, so a failed write does not leak the handle.
    RegCloseKey(key);
    return status;
}

} // namespace

HRESULT NdrDllRegisterProxy(HMODULE hDll, const ProxyFileInfo** pProxyFileList, const CLSID* pclsid) {
    return platform::GuardHresult([&]() -> HRESULT {
        std::vector<const ProxyInterfaceInfo*> interfaces;
        if (!CollectInterfaces(pProxyFileList, interfaces)) {
            return E_INVALIDARG;
        }
        WCHAR modulePath[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameW(hDll, modulePath, MAX_PATH);
        // GetModuleFileNameW answers 0 on failure and the buffer size when the path was cut short,
        // so only a length below MAX_PATH is a whole path.
        if (length == 0 || length >= MAX_PATH) {
            return HRESULT_FROM_WIN32(length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER);
        }
        // CollectInterfaces has refused empty lists and null identifiers, so the fallback may
        // dereference both.
        const std::u16string proxyClass =
            platform::FormatGuid(pclsid != nullptr ? *pclsid : *interfaces[0]->piid);
        for (const ProxyInterfaceInfo* entry : interfaces) {
            const std::u16string key = u"Interface\\" + platform::FormatGuid(*entry->piid);
            // A null name has to be replaced here, because a u16string_view cannot be built from a
            // null pointer.
            LSTATUS status = WriteKey(key, nullptr, entry->name != nullptr ? entry->name : u"");
            if (status == ERROR_SUCCESS) {
                status = WriteKey(key + u"\\NumMethods", nullptr,
                                  platform::Utf8ToUtf16(std::to_string(entry->methodCount)));
            }
            if (status == ERROR_SUCCESS) {
                status = WriteKey(key + u"\\ProxyStubClsid32", nullptr, proxyClass);
            }
            if (status != ERROR_SUCCESS) {
                return FromStatus(status);
            }
        }
        const std::u16string classKey = u"CLSID\\" + proxyClass;
        LSTATUS status = WriteKey(classKey, nullptr, u"PSFactoryBuffer");
        if (status == ERROR_SUCCESS) {
            status =
                WriteKey(classKey + u"\\InprocServer32", nullptr, std::u16string_view(modulePath, length));
        }
        if (status == ERROR_SUCCESS) {
            status = WriteKey(classKey + u"\\InprocServer32", u"ThreadingModel", u"Both");
        }
        return FromStatus(status);
    });
}

HRESULT NdrDllUnregisterProxy(HMODULE, const ProxyFileInfo** pProxyFileList, const CLSID* pclsid) {
    return platform::GuardHresult([&]() -> HRESULT {
        std::vector<const ProxyInterfaceInfo*> interfaces;
        if (!CollectInterfaces(pProxyFileList, interfaces)) {
            return E_INVALIDARG;
        }
        HRESULT first = S_OK;
        const auto remove = [&first](const std::u16string& path) {
            const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
            // A failure does not stop the later deletions, and only the first one is kept: status
            // 5 followed by 1018 still returns 0x80070005.
            if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && SUCCEEDED(first)) {
                first = FromStatus(status);
            }
        };
        for (const ProxyInterfaceInfo* entry : interfaces) {
            remove(u"Interface\\" + platform::FormatGuid(*entry->piid));
        }
        // This must name the class that registration chose, so the caller passes the same pclsid
        // or, when that is null, a list with the same first interface.
        remove(u"CLSID\\" + platform::FormatGuid(pclsid != nullptr ? *pclsid : *interfaces[0]->piid));
        return first;
    });
}
