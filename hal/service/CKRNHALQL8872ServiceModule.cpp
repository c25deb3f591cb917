// CKRNHALQL8872ServiceModule: its object map of the ten classes, the registration scripts of the application
// id and the classes, only the instance's class kept, and the class objects registered and revoked.
#include "hal/service/CKRNHALQL8872ServiceModule.h"

#include "hal/service/scanner/CKRNHALScannerObject.h"
#include "interfaces/KRNHALRemote.h"
#include "interfaces/KRNIdentifiers.h"
#include "platform/kernel32/loader/resources.h"
#include "platform/ole32/local_server.h"

namespace {

// Set by the constructor and cleared by the destructor. Class factories get CreateHALObject as a
// plain function pointer without a module argument, so it finds the module through this pointer.
CKRNHALQL8872ServiceModule* g_pModule = nullptr;

// The HAL COM objects count in the module's lock count, which the local server's shutdown watches.
HRESULT CreateHALObject(platform::ServerLocks* /*pClassObjectLocks*/, IUnknown* pOuter, REFIID riid,
                        void** ppv) {
    CKRNHALQL8872ServiceModule* pModule = CKRNHALQL8872ServiceModule::Instance();
    if (pModule == nullptr) {
        return E_UNEXPECTED;
    }
    // The class objects' lock count that comes in is ignored. The new object counts in
    // ObjectLocks() instead, so a live HAL object holds up the shutdown while an idle class object
    // does not.
    return kQZ_CLS_CKRNHALSCANNER_0::Create(pModule->ObjectLocks(), pOuter, riid, ppv);
}

} // namespace

CKRNHALQL8872ServiceModule::CKRNHALQL8872ServiceModule() {
    for (std::size_t i = 0; i < m_ObjectMap.size(); ++i) {
        // All ten classes share one creator, which is not told which class was asked for. Cookie 0
        // means "not registered", which RevokeClassObjects relies on.
        m_ObjectMap[i] = {&kKRNHALServiceClasses[i], &CreateHALObject, 0};
    }
    g_pModule = this;
    SetHALServiceModule(this);
}

CKRNHALQL8872ServiceModule::~CKRNHALQL8872ServiceModule() {
    SetHALServiceModule(nullptr);
    g_pModule = nullptr;
}

CKRNHALQL8872ServiceModule* CKRNHALQL8872ServiceModule::Instance() {
    return g_pModule;
}

void CKRNHALQL8872ServiceModule::AddCommonRGSReplacements(CRegObject& registrar) {
    registrar.AddReplacement(u"APPID", m_Identity.strAppId.c_str());
}

HRESULT CKRNHALQL8872ServiceModule::RunScript(WORD wScript, CRegObject& registrar, BOOL bRegister) {
    // The scripts are looked up in the module that contains this code, found from the address of
    // one of its functions.
    const HMODULE hModule = platform::ModuleFromAddress(reinterpret_cast<const void*>(&CreateHALObject));
    HRSRC hResource = FindResourceW(hModule, MAKEINTRESOURCEW(wScript), u"REGISTRY");
    if (hResource == nullptr) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    const auto* pBytes = static_cast<const char*>(LockResource(LoadResource(hModule, hResource)));
    const DWORD cbBytes = SizeofResource(hModule, hResource);
    if (pBytes == nullptr || cbBytes == 0) {
        return E_FAIL;
    }
    // Resource data need not end with a null, so the length comes from SizeofResource, and the
    // converted string supplies the terminator.
    const std::u16string strScript = platform::Utf8ToUtf16(std::string(pBytes, cbBytes));
    AddCommonRGSReplacements(registrar);
    registrar.SetPerUserRegistration(AtlPerUserRegistrationSwitch());
    // Unregistering runs the same script, so it needs the same replacement values to arrive at the
    // keys that registering wrote.
    return bRegister ? registrar.StringRegister(strScript.c_str())
                     : registrar.StringUnregister(strScript.c_str());
}

HRESULT CKRNHALQL8872ServiceModule::UpdateRegistryAppId(BOOL bRegister) {
    CRegObject registrar;
    registrar.AddReplacement(u"APPID", m_Identity.strAppId.c_str());
    registrar.AddReplacement(u"HAL_NAME", m_Identity.strHALName.c_str());
    return RunScript(IDR_APPID_SCRIPT, registrar, bRegister);
}

HRESULT CKRNHALQL8872ServiceModule::UpdateRegistry(BOOL bRegister) {
    // LocalServer32 is a command line: the path is quoted, so that a folder with blanks cannot be
    // read as a shorter program path.
    const std::u16string strModule =
        m_Identity.strModulePath.empty() ? u"" : u"\"" + m_Identity.strModulePath + u"\"";
    CRegObject registrar;
    registrar.AddReplacement(u"SHORT_NAME", m_Identity.strShortName.c_str());
    registrar.AddReplacement(u"INSTANCE_NUMBER", m_Identity.strInstanceNumber.c_str());
    registrar.AddReplacement(u"APPID", m_Identity.strAppId.c_str());
    registrar.AddReplacement(u"HAL_CLSID", m_Identity.strCLSID.c_str());
    registrar.AddReplacement(u"TLB_ID", m_Identity.strTypeLibId.c_str());
    registrar.AddReplacement(u"MODULE", strModule.c_str());
    registrar.AddReplacement(u"KRN_HAL_CATEGORY_ID", m_Identity.strCategoryId.c_str());
    return RunScript(IDR_CLASS_SCRIPT, registrar, bRegister);
}

HRESULT CKRNHALQL8872ServiceModule::UpdateObjectMapRegistry(BOOL bRegister) {
    // Every entry's callback writes this instance's class, so only its class is registered.
    for (std::size_t i = 0; i < m_ObjectMap.size(); ++i) {
        const HRESULT hr = UpdateRegistry(bRegister);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

void CKRNHALQL8872ServiceModule::KeepOnlyInstanceClass(const CLSID& clsid) {
    for (ObjectMapEntry& entry : m_ObjectMap) {
        if (!IsEqualGUID(*entry.pClsid, clsid)) {
            // Clearing is final: nothing puts a creator back. It has to come before
            // RegisterClassObjects, which passes over cleared entries. If clsid is none of the
            // ten, ClassObjectCount gives 0 and RegisterClassObjects succeeds without offering a
            // class.
            entry.pfnCreate = nullptr;
        }
    }
}

int CKRNHALQL8872ServiceModule::ClassObjectCount() const {
    int iCount = 0;
    for (const ObjectMapEntry& entry : m_ObjectMap) {
        iCount += entry.pfnCreate != nullptr ? 1 : 0;
    }
    return iCount;
}

HRESULT CKRNHALQL8872ServiceModule::RegisterClassObjects() {
    // Remoting comes first because a class object registered below is open to other processes at
    // once, without a separate resume step.
    if (!krn_interfaces::RegisterKRNHALRemoting()) {
        return E_FAIL;
    }
    for (ObjectMapEntry& entry : m_ObjectMap) {
        if (entry.pfnCreate == nullptr) {
            continue;
        }
        IClassFactory* pFactory = nullptr;
        HRESULT hr = platform::ClassFactory::Create(entry.pfnCreate, &m_ClassObjectLocks, IID_IClassFactory,
                                                    reinterpret_cast<void**>(&pFactory));
        if (SUCCEEDED(hr)) {
            hr = CoRegisterClassObject(*entry.pClsid, pFactory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                       &entry.dwCookie);
            // COM holds its own reference while the class object is registered, so this one is
            // dropped whether or not the registration succeeded.
            pFactory->Release();
        }
        if (FAILED(hr)) {
            // All or nothing: if a later entry fails, the ones registered before it are revoked
            // through their cookies.
            RevokeClassObjects();
            return hr;
        }
    }
    return S_OK;
}

void CKRNHALQL8872ServiceModule::RevokeClassObjects() {
    for (ObjectMapEntry& entry : m_ObjectMap) {
        // The cookie decides, not the creator, so an entry whose creator was cleared after
        // registration is still revoked. Resetting it to 0 makes a second call do nothing.
        if (entry.dwCookie != 0) {
            CoRevokeClassObject(entry.dwCookie);
            entry.dwCookie = 0;
        }
    }
}
