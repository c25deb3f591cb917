// The bind context object and CreateBindCtx.
#include "platform/ole32/bind_context.h"

#include "platform/core/entry_guard.h"
#include "platform/ole32/com_object.h"

namespace {

class BindContext : public IBindCtx, public platform::ComObjectRoot {
protected:
    void* FindInterface(REFIID riid) override {
        return IsEqualIID(riid, IID_IBindCtx) ? static_cast<IBindCtx*>(this) : nullptr;
    }
};

} // namespace

HRESULT CreateBindCtx(DWORD reserved, LPBC* ppbc) {
    return platform::GuardHresult([&]() -> HRESULT {
        if (ppbc == nullptr) {
            return E_INVALIDARG;
        }
        *ppbc = nullptr;
        if (reserved != 0) {
            return E_INVALIDARG;
        }
        // libplatform's own object: no server module counts it.
        return platform::ComObject<BindContext>::CreateInstance(nullptr, nullptr, IID_IBindCtx,
                                                                reinterpret_cast<void**>(ppbc));
    });
}
