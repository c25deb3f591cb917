// The process's one global interface table, creatable as CLSID_StdGlobalInterfaceTable without a
// registry entry.
#include "platform/ole32/global_interface_table.h"

#include <mutex>
#include <unordered_map>

#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/guid_strings.h"

namespace {

// Maps cookies to interface pointers for the whole process and makes that map reachable through
// ordinary COM activation. A static initializer registers a function that hands out a static class
// factory, and the factory's CreateInstance queries the single table instead of making an object.
// Registering stores one reference under a new cookie, fetching asks the stored pointer for the
// wanted interface, and revoking removes the entry and gives the reference back. One mutex guards
// the map and the cookie counter; the objects' QueryInterface and Release run outside it.
class GlobalInterfaceTable final : public IGlobalInterfaceTable {
public:
    static GlobalInterfaceTable& Instance() {
        // Never destroyed: entries may still be revoked while the process ends.
        static GlobalInterfaceTable* table = new GlobalInterfaceTable;
        return *table;
    }

    // The table lives for the whole process, so its references are not counted.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IGlobalInterfaceTable)) {
            *ppv = static_cast<IGlobalInterfaceTable*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE RegisterInterfaceInGlobal(IUnknown* pUnk, REFIID riid,
                                                        DWORD* pdwCookie) override {
        if (pdwCookie == nullptr) {
            return E_INVALIDARG;
        }
        *pdwCookie = 0;
        if (pUnk == nullptr) {
            return E_INVALIDARG;
        }
        if (!platform::ComUsableOnThisThread()) {
            return CO_E_NOTINITIALIZED;
        }
        IUnknown* held = nullptr;
        // Asked before the lock is taken, because this runs the object's own code, which may
        // itself use the table. The reference it returns becomes the table's.
        if (const HRESULT hr = pUnk->QueryInterface(riid, reinterpret_cast<void**>(&held)); FAILED(hr)) {
            return hr;
        }
        std::lock_guard lock(m_mutex);
        // Cookies are not reused, so a stale cookie never names a newer entry.
        if (++m_lastCookie == 0) {
            // Zero is what a failed registration leaves in *pdwCookie, so the counter steps over
            // it: after 0xFFFFFFFF comes 1.
            ++m_lastCookie;
        }
        m_entries[m_lastCookie] = Entry{held};
        *pdwCookie = m_lastCookie;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE RevokeInterfaceFromGlobal(DWORD dwCookie) override {
        IUnknown* held = nullptr;
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_entries.find(dwCookie);
            if (found == m_entries.end()) {
                return E_INVALIDARG;
            }
            held = found->second.object;
            m_entries.erase(found);
        }
        // Released outside the lock: the object's destruction may use the table.
        held->Release();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetInterfaceFromGlobal(DWORD dwCookie, REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_INVALIDARG;
        }
        *ppv = nullptr;
        if (!platform::ComUsableOnThisThread()) {
            return CO_E_NOTINITIALIZED;
        }
        IUnknown* held = nullptr;
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_entries.find(dwCookie);
            if (found == m_entries.end()) {
                return E_INVALIDARG;
            }
            held = found->second.object;
            // Taken while the lock is still held: otherwise a revoke on another thread could
            // release the last reference between the lookup and the QueryInterface below.
            held->AddRef();
        }
        const HRESULT hr = held->QueryInterface(riid, ppv);
        // Drops only the temporary reference. On success the caller owns the one that
        // QueryInterface added.
        held->Release();
        return hr;
    }

private:
    struct Entry {
        // Owns one reference, from the QueryInterface at registration until the Release at
        // revocation.
        IUnknown* object;
    };

    GlobalInterfaceTable() = default;

    std::mutex m_mutex;
    std::unordered_map<DWORD, Entry> m_entries;
    DWORD m_lastCookie = 0;
};

// The class object of CLSID_StdGlobalInterfaceTable: every instance is the one table.
class TableFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        *ppv = nullptr;
        if (pUnkOuter != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        // The table's own QueryInterface settles the result: a riid other than IUnknown or
        // IGlobalInterfaceTable gives E_NOINTERFACE and a null *ppv.
        return GlobalInterfaceTable::Instance().QueryInterface(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

HRESULT GetTableClassObject(REFCLSID, REFIID riid, LPVOID* ppv) {
    static TableFactory factory;
    return factory.QueryInterface(riid, ppv);
}

// Exists for its initializer, which makes the class known to activation during static
// initialization.
const bool g_registered = [] {
    platform::RegisterBuiltinClass(CLSID_StdGlobalInterfaceTable, &GetTableClassObject);
    return true;
}();

} // namespace
