// The configuration panel's pages filled from the documents the HAL answers them with: the
// scanner-information document (KRNHAL_CC_INFO) and the supported-settings document
// (KRNHAL_CC_GET_SUPPORTED), which every page reads its controls from. The first byte says
// whether the texts are UTF-8 or (bit 0) UTF-16 and which fill runs (bits 1 to 3: the
// configuration page, the ruler units, the document-handling page, the image page, the
// driver-settings page, or all of them); then the information document as a chunk, and the rest
// is the supported-settings document. The pages are made once for the process, on Qt's
// offscreen platform, and filled again for every input as the panel refills them when the
// scanner's settings change.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "interfaces/KRNHAL.h"
#include "platform/ole32/com_object.h"
#include "platform/text/unicode.h"
#include "testing/qt/OffscreenApplication.h"
#include "ui/cfgpanel/pages/NHScannerQTModule.h"

namespace {

// The Qt application and the pages live for the whole process.
const fuzz::KeepsStateAcrossInputs kKeepsState;

// A HAL that answers the pages with the input's documents and takes every other call.
class DocumentHAL : public platform::DispatchWithoutTypeInfo<IKRNHAL>, public platform::ComObjectRoot {
public:
    std::u16string strInfo;
    std::u16string strSupported;

    HRESULT STDMETHODCALLTYPE LockScanner(LONG, LONG* lpStatus, DWORD) override {
        *lpStatus = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnlockScanner(LONG* lpStatus) override {
        *lpStatus = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Control(LONG lCC, BSTR, BSTR* strXMLOut, VARIANT*, VARIANT*) override {
        const std::u16string* pText = lCC == KRNHAL_CC_GET_SUPPORTED ? &strSupported
                                      : lCC == KRNHAL_CC_INFO        ? &strInfo
                                                                     : nullptr;
        if (pText != nullptr && strXMLOut != nullptr) {
            *strXMLOut = SysAllocStringLen(pText->data(), static_cast<UINT>(pText->size()));
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Read(BSTR, BSTR, LONG) override { return E_NOTIMPL; }

protected:
    void* FindInterface(REFIID riid) override {
        return IsEqualIID(riid, IID_IKRNHAL) || IsEqualIID(riid, IID_IDispatch) ? static_cast<IKRNHAL*>(this)
                                                                                : nullptr;
    }
};

// The module with the HAL attached as the panel's host attaches it, without the fills and the
// maintenance tick that setModule_Instance starts.
class PanelPages : public NHScannerQTModule {
public:
    PanelPages() = default;
    explicit PanelPages(int iPageIndex) : NHScannerQTModule(nullptr, nullptr, nullptr, iPageIndex, nullptr) {}
    using CNHScannerQTModuleBase::AttachHAL;
};

struct Pages {
    DocumentHAL* pHAL = nullptr;
    // The plug-in's configuration, document-handling and image pages, and the property sheet's
    // driver-settings page.
    std::unique_ptr<PanelPages> pPlugIn;
    std::unique_ptr<PanelPages> pDrivers;
    // A box a fill might raise runs its own event loop, where this closes it: no input waits.
    QTimer boxCloser;

    Pages() {
        testing_support::OffscreenApplication("fuzz_panel_pages");
        IKRNHAL* pObject = nullptr;
        platform::ComObject<DocumentHAL>::CreateInstance(nullptr, nullptr, IID_IKRNHAL,
                                                         reinterpret_cast<void**>(&pObject));
        pHAL = static_cast<DocumentHAL*>(pObject);
        pPlugIn = std::make_unique<PanelPages>();
        pDrivers = std::make_unique<PanelPages>(1);
        pPlugIn->AttachHAL(pObject);
        pDrivers->AttachHAL(pObject);
        boxCloser.setInterval(0);
        QObject::connect(&boxCloser, &QTimer::timeout, [] {
            for (QWidget* pWidget : QApplication::topLevelWidgets()) {
                if (auto* pBox = qobject_cast<QMessageBox*>(pWidget); pBox != nullptr && pBox->isVisible()) {
                    pBox->done(QMessageBox::Ok);
                }
            }
        });
        boxCloser.start();
    }
};

Pages& ThePages() {
    // Made once and never destroyed: Qt's objects outlive no application at the process's end.
    static Pages* pPages = new Pages();
    return *pPages;
}

std::u16string TextOf(std::span<const std::uint8_t> bytes, bool bWide) {
    return bWide ? fuzz::FuzzInput::Wide(bytes)
                 : platform::Utf8ToUtf16(
                       std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace

// Every fill parses the whole supported document again into nodes and texts made and dropped at
// once: filling each new block and cycling freed ones through a large quarantine cost more than
// the pages' own work. Both only help to find use of memory that is
// uninitialised or long freed (a smaller quarantine finds fewer late uses of freed memory); the
// address checks stay. Freed memory stays with the process instead of going back to the system,
// whose unmapping costs more than the input.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0:quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Pages& pages = ThePages();
    fuzz::FuzzInput input(data, size);
    const int iFlags = input.Byte();
    const bool bWide = (iFlags & 1) != 0;
    pages.pHAL->strInfo = TextOf(input.Chunk(), bWide);
    pages.pHAL->strSupported = TextOf(input.Rest(), bWide);

    // One fill, or (5) all of them in turn as a change of the scanner's settings refills them;
    // each reads the whole document again.
    PanelPages& plugIn = *pages.pPlugIn;
    const int iFill = (iFlags >> 1) % 6;
    if (iFill == 0 || iFill == 5) {
        plugIn.GetScannerInfo();
    }
    if (iFill == 1 || iFill == 5) {
        plugIn.UpdateUnits();
    }
    if (iFill == 2 || iFill == 5) {
        plugIn.UpdateDocSettings();
    }
    if (iFill == 3 || iFill == 5) {
        plugIn.UpdateImgSettings();
    }
    if (iFill == 4 || iFill == 5) {
        pages.pDrivers->LoadDriversPage();
    }
    return 0;
}

// Fontconfig, under Qt's font database, keeps caches it never frees; they are not the panel's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
