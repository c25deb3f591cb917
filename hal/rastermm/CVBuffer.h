// VBuffer: a named shared buffer, made by Create or attached to by name. Pointers that MapView
// hands out point into the one view the buffer keeps mapped.
#pragma once

#include <memory>

#include "hal/rastermm/SharedSection.h"
#include "interfaces/RasterMemoryManager.h"
#include "platform/ole32/com_object.h"

namespace rastermm {

class CVBuffer : public IVBuffer, public IMMName, public platform::ComObjectRoot {
public:
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* pbstrName) override;
    HRESULT STDMETHODCALLTYPE put_Name(BSTR bstrName) override;
    // The COM class template's static Create (the class factory's creator) hides this one in
    // ComObject<CVBuffer>; callers reach it through IVBuffer, where nothing hides it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
    HRESULT STDMETHODCALLTYPE Create(ULONGLONG ullSize, BSTR bstrName) override;
#pragma GCC diagnostic pop
    HRESULT STDMETHODCALLTYPE MapView(ULONGLONG ullOffset, ULONGLONG ullSize, BYTE** ppView) override;
    HRESULT STDMETHODCALLTYPE UnmapView(BYTE* pView) override;
    HRESULT STDMETHODCALLTYPE get_Size(ULONGLONG* pullSize) override;

protected:
    void* FindInterface(REFIID riid) override;

private:
    std::unique_ptr<SharedSection> m_section;
};

} // namespace rastermm
