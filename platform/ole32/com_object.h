// Reference counting and identity for the objects of in-process servers, plain or aggregated.
//
// A class derives from the interfaces it implements and from ComObjectRoot, and answers its own
// interfaces in FindInterface; ComObject<T> supplies the IUnknown methods of all of them. Every
// object has an inner IUnknown that owns its reference count. Alone, the object is its own
// controlling unknown; aggregated, every interface's IUnknown methods go to the outer object and
// only the inner IUnknown (handed to the outer object at creation) counts the object's life.
//
//     class CCounter : public ICounter, public platform::ComObjectRoot {
//         void* FindInterface(REFIID riid) override { ... return static_cast<ICounter*>(this); }
//     };
//     platform::ComObject<CCounter>::CreateInstance(&locks, outer, riid, ppv);
#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "platform/ole32/guid_strings.h"
#include "platform/ole32/server_locks.h"
#include "platform/ole32/unknown.h"

namespace platform {

class ComObjectRoot {
public:
    ComObjectRoot(const ComObjectRoot&) = delete;
    ComObjectRoot& operator=(const ComObjectRoot&) = delete;

protected:
    ComObjectRoot();
    virtual ~ComObjectRoot();

    // The object's interface for riid (IID_IUnknown is answered by the root), without a
    // reference taken, or null.
    virtual void* FindInterface(REFIID riid) = 0;

    // The controlling unknown: the outer object when aggregated, else the inner IUnknown.
    IUnknown* ControllingUnknown() const { return m_controlling; }

    // The IUnknown methods of the object's interfaces.
    HRESULT OuterQueryInterface(REFIID riid, void** ppv) { return m_controlling->QueryInterface(riid, ppv); }
    ULONG OuterAddRef() { return m_controlling->AddRef(); }
    ULONG OuterRelease() { return m_controlling->Release(); }

private:
    template <class T> friend class ComObject;

    class InnerUnknown final : public IUnknown {
    public:
        explicit InnerUnknown(ComObjectRoot& owner) : m_owner(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;

    private:
        ComObjectRoot& m_owner;
        std::atomic<ULONG> m_references{0};
    };

    // Set once by ComObject before the object is handed out.
    void Attach(ServerLocks* locks, IUnknown* outer);
    IUnknown* Inner() { return &m_inner; }

    InnerUnknown m_inner{*this};
    IUnknown* m_controlling = &m_inner;
    ServerLocks* m_locks = nullptr;
};

template <class T> class ComObject final : public T {
public:
    template <class... Args> explicit ComObject(Args&&... args) : T(std::forward<Args>(args)...) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        return this->OuterQueryInterface(riid, ppvObject);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return this->OuterAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return this->OuterRelease(); }

    // Makes an instance and answers riid from it. With an outer object only IID_IUnknown may be
    // asked for (CLASS_E_NOAGGREGATION otherwise), and the answer is the inner IUnknown. When T
    // has HRESULT FinalConstruct(), a failure there destroys the object and is returned.
    template <class... Args>
    static HRESULT CreateInstance(ServerLocks* locks, IUnknown* outer, REFIID riid, void** ppv,
                                  Args&&... args) {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        *ppv = nullptr;
        if (outer != nullptr && !IsEqualIID(riid, IID_IUnknown)) {
            return CLASS_E_NOAGGREGATION;
        }
        auto* object = new (std::nothrow) ComObject(std::forward<Args>(args)...);
        if (object == nullptr) {
            return E_OUTOFMEMORY;
        }
        object->Attach(locks, outer);
        IUnknown* inner = object->Inner();
        // One reference keeps the object alive through FinalConstruct and the query.
        inner->AddRef();
        if constexpr (requires(T & t) { t.FinalConstruct(); }) {
            if (const HRESULT hr = object->FinalConstruct(); FAILED(hr)) {
                inner->Release();
                return hr;
            }
        }
        const HRESULT hr = inner->QueryInterface(riid, ppv);
        inner->Release();
        return hr;
    }

    // The creator of a default-constructible class, for ClassFactory.
    static HRESULT Create(ServerLocks* locks, IUnknown* outer, REFIID riid, void** ppv) {
        return CreateInstance(locks, outer, riid, ppv);
    }
};

} // namespace platform
