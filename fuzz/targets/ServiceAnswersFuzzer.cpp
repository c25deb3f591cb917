// What a client of the HAL service reads, beside the chunks' metadata (chunk_metadata): the
// first byte chooses the text and how it is read, the rest is the text (UTF-16 when bit 2 is
// set, else UTF-8).
//  0: the HAL identity XML an imaging application opens the in-process HAL with, which then
//     makes the service object of the class the XML names (a stand-in service in this process);
//  1: the Operation text a Produce hands back, read as the scan program reads it after a Produce
//     that succeeded or (bit 3) failed;
//  2: the driver's Result beside a refused setting (the scan program's --direct path reads it),
//     or (bit 4) the three documents the scan program matches when the HAL answers that the
//     driver refused settings: those it sent, the driver's current and its supported settings,
//     split at the first two U+0000;
//  3: the supported-settings document the service answers, edited by the scan program's options
//     (chosen by the second byte).
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "hal/inproc/CKRNHALQL8872InProc.h"
#include "interfaces/KRNHAL.h"
#include "platform/ole32/class_factory.h"
#include "platform/ole32/com_object.h"
#include "platform/ole32/local_server_hook.h"
#include "platform/text/unicode.h"
#include "tools/krnscan/OperationResults.h"
#include "tools/krnscan/ScanOptions.h"
#include "tools/krnscan/ScanSettings.h"
#include "tools/krnscan/ScannerDriver.h"
#include "tools/krnscan/SettingChoices.h"

namespace {

// The remoting of IKRNHAL is registered once for the process and stays.
const fuzz::KeepsStateAcrossInputs kKeepsState;

// The service object the in-process HAL makes: it takes every call.
class StandInService : public platform::DispatchWithoutTypeInfo<IKRNHAL>, public platform::ComObjectRoot {
public:
    HRESULT STDMETHODCALLTYPE LockScanner(LONG, LONG* lpStatus, DWORD) override {
        *lpStatus = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnlockScanner(LONG* lpStatus) override {
        *lpStatus = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Control(LONG, BSTR, BSTR*, VARIANT*, VARIANT*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Read(BSTR, BSTR, LONG) override { return S_OK; }

protected:
    void* FindInterface(REFIID riid) override {
        return IsEqualIID(riid, IID_IKRNHAL) || IsEqualIID(riid, IID_IDispatch) ? static_cast<IKRNHAL*>(this)
                                                                                : nullptr;
    }
};

HRESULT MakeService(platform::ServerLocks*, IUnknown*, REFIID riid, void** ppv) {
    return platform::ComObject<StandInService>::CreateInstance(nullptr, nullptr, riid, ppv);
}

HRESULT ActivateService(REFCLSID, REFIID riid, void** ppv) {
    static platform::ServerLocks locks;
    return platform::ClassFactory::Create(&MakeService, &locks, riid, ppv);
}

void OpenInProcHal(const std::u16string& identity) {
    static const bool bInstalled = (platform::SetLocalServerActivator(&ActivateService), true);
    (void)bInstalled;
    IKRNHAL* pHAL = nullptr;
    if (FAILED(CKRNHALQL8872InProc::Create(nullptr, nullptr, IID_IKRNHAL, reinterpret_cast<void**>(&pHAL)))) {
        return;
    }
    BSTR strIn = SysAllocStringLen(identity.data(), static_cast<UINT>(identity.size()));
    BSTR strOut = nullptr;
    VARIANT vIn;
    VARIANT vOut;
    VariantInit(&vIn);
    VariantInit(&vOut);
    pHAL->Control(KRNHAL_CC_OPEN, strIn, &strOut, &vIn, &vOut);
    SysFreeString(strOut);
    VariantClear(&vOut);
    pHAL->Control(KRNHAL_CC_CLOSE, nullptr, &strOut, &vIn, &vOut);
    SysFreeString(strOut);
    VariantClear(&vOut);
    SysFreeString(strIn);
    pHAL->Release();
}

void EditSupported(const std::u16string& supported, std::uint8_t choice) {
    krnscan::ScanOptions options;
    constexpr krnscan::SideSource kSources[] = {krnscan::SideSource::Front, krnscan::SideSource::Back,
                                                krnscan::SideSource::Duplex, krnscan::SideSource::Duplex};
    constexpr krnscan::ColourMode kModes[] = {krnscan::ColourMode::Mono, krnscan::ColourMode::Gray,
                                              krnscan::ColourMode::Color, krnscan::ColourMode::Color};
    constexpr unsigned kResolutions[] = {0, 200, 300, 75};
    options.source = kSources[choice & 3];
    options.mode = kModes[(choice >> 2) & 3];
    options.resolution = kResolutions[(choice >> 4) & 3];
    options.jpeg = (choice & 0x40) != 0;
    options.given = {"--source", "--mode", "--jpeg"};
    std::string error;
    krnscan::ApplyScanOptions(supported, options, (choice & 0x80) != 0, &error);
}

// As the scan program does after the HAL's 12 for a current-settings document.
void MatchRefused(const std::u16string& text) {
    const std::size_t first = text.find(u'\0');
    const std::size_t second = first == std::u16string::npos ? first : text.find(u'\0', first + 1);
    const std::u16string sent = text.substr(0, first);
    const std::u16string current =
        first == std::u16string::npos ? std::u16string() : text.substr(first + 1, second - first - 1);
    const std::u16string supported =
        second == std::u16string::npos ? std::u16string() : text.substr(second + 1);
    const auto sentChoices = krnscan::SettingChoices::Read(sent);
    const auto taken = krnscan::SettingChoices::Read(current);
    const auto offered = krnscan::SettingChoices::Read(supported);
    if (sentChoices && taken) {
        krnscan::AdjustedSettingsText(krnscan::AdjustedSettings(*sentChoices, *taken));
        if (offered) {
            krnscan::WithOneChoiceMoved(sent, *taken, *offered);
        }
    }
}

} // namespace

// Every input makes and drops the answer's documents and buffers at once: filling each new
// block and cycling freed ones through a large quarantine cost more than the calls' own work. Both only help
// to find use of memory that is uninitialised or long freed (a smaller quarantine finds fewer late uses of
// freed memory); the address checks stay. Freed memory stays with the process instead of going back to the
// system, whose unmapping costs more than the input.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0:quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t kind = input.Byte();
    const std::uint8_t choice = (kind & 3) == 3 ? input.Byte() : 0;
    const auto rest = input.Rest();
    const std::u16string text =
        (kind & 4) != 0 ? fuzz::FuzzInput::Wide(rest)
                        : platform::Utf8ToUtf16(
                              std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
    switch (kind & 3) {
    case 0:
        OpenInProcHal(text);
        break;
    case 1:
        krnscan::ReadOperationResults(text, (kind & 8) != 0);
        break;
    case 2:
        if ((kind & 0x10) != 0) {
            MatchRefused(text);
        } else {
            krnscan::ParseResult(text);
        }
        break;
    default:
        EditSupported(text, choice);
        break;
    }
    return 0;
}
