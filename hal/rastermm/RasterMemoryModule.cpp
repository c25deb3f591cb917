// The module's entry points: the class objects of VBuffer, RasterBlocks and RasterBlock, its
// unload check and its self-registration.
#include "hal/rastermm/RasterMemoryModule.h"

#include "hal/rastermm/CRasterBlock.h"
#include "hal/rastermm/CRasterBlocks.h"
#include "hal/rastermm/CVBuffer.h"
#include "platform/atl/module_registration.h"
#include "platform/atl/registrar.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/ole32/class_factory.h"
#include "platform/winapi/module_export.h"

namespace {

// Publishes three COM classes from one library. A class object request is matched by CLSID and
// answered with a factory built around that class's Create function. All three factories get the
// same ModuleLocks object, and DllCanUnloadNow decides from its count alone. Registering and
// unregistering run one script through RunScript, told apart by a flag, so both work on the same
// keys.
constexpr char16_t kScript[] = uR"(HKCR
{
    NoRemove CLSID
    {
        ForceRemove '%VBUFFER%' = s 'VBuffer Class'
        {
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
        }
        ForceRemove '%RASTERBLOCKS%' = s 'RasterBlocks Class'
        {
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
        }
        ForceRemove '%RASTERBLOCK%' = s 'RasterBlock Class'
        {
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
        }
    }
}
)";

// The function's own address identifies the module to register, so the path comes from this
// library and not from the program that loaded it. Each class placeholder in the script needs its
// pair in the list here, and a new class also needs a branch in DllGetClassObject.
HRESULT RunScript(bool doRegister) {
    const HMODULE self = platform::ModuleFromAddress(reinterpret_cast<const void*>(&RunScript));
    return platform::RunModuleScript(self, kScript,
                                     {{u"VBUFFER", CLSID_VBuffer},
                                      {u"RASTERBLOCKS", CLSID_RasterBlocks},
                                      {u"RASTERBLOCK", CLSID_RasterBlock}},
                                     doRegister, AtlPerUserRegistrationSwitch());
}

} // namespace

KRN_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    using platform::ComObject;
    if (IsEqualCLSID(rclsid, CLSID_RasterBlocks)) {
        return platform::GetModuleClassObject(rclsid, CLSID_RasterBlocks,
                                              &ComObject<rastermm::CRasterBlocks>::Create,
                                              &rastermm::ModuleLocks(), riid, ppv);
    }
    if (IsEqualCLSID(rclsid, CLSID_RasterBlock)) {
        return platform::GetModuleClassObject(rclsid, CLSID_RasterBlock,
                                              &ComObject<rastermm::CRasterBlock>::Create,
                                              &rastermm::ModuleLocks(), riid, ppv);
    }
    // Any CLSID other than the two tested above arrives here, not just VBuffer's. Both ids are
    // passed on, so a mismatch is left for GetModuleClassObject to judge.
    return platform::GetModuleClassObject(rclsid, CLSID_VBuffer, &ComObject<rastermm::CVBuffer>::Create,
                                          &rastermm::ModuleLocks(), riid, ppv);
}

KRN_EXPORT HRESULT DllCanUnloadNow() {
    return rastermm::ModuleLocks().Count() == 0 ? S_OK : S_FALSE;
}

KRN_EXPORT HRESULT DllRegisterServer() {
    return RunScript(true);
}

KRN_EXPORT HRESULT DllUnregisterServer() {
    return RunScript(false);
}
