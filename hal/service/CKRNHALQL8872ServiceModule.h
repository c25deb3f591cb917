// The HAL service's module singleton: the class library's service module and the HAL's service
// module, with the object map of the ten HAL COM classes (of which only the instance's keeps its
// creator) and the two registration scripts, carried as REGISTRY resources 101 (AppID) and 102
// (class).
#pragma once

#include <array>

#include "hal/service/CKRNHALServiceModuleT.h"
#include "platform/atl/registrar.h"
#include "platform/ole32/class_factory.h"

inline constexpr WORD IDR_APPID_SCRIPT = 101;
inline constexpr WORD IDR_CLASS_SCRIPT = 102;

class CKRNHALQL8872ServiceModule : public CKRNHALServiceModuleT {
public:
    CKRNHALQL8872ServiceModule();
    ~CKRNHALQL8872ServiceModule();

    // The module of this process, null before construction and after destruction.
    static CKRNHALQL8872ServiceModule* Instance();

    const WCHAR* GetAppIdText() const { return m_Identity.strAppId.c_str(); }
    // Script 101 with APPID and HAL_NAME.
    HRESULT UpdateRegistryAppId(BOOL bRegister);
    // Script 102 with this instance's values: the registration callback of every object-map entry.
    HRESULT UpdateRegistry(BOOL bRegister);
    // Runs every object-map entry's registration callback.
    HRESULT UpdateObjectMapRegistry(BOOL bRegister);
    void AddCommonRGSReplacements(CRegObject& registrar);
    // Clears the class-object creator of every entry but the instance's.
    void KeepOnlyInstanceClass(const CLSID& clsid);
    // Registers the class objects that keep a creator: local server, multiple use.
    HRESULT RegisterClassObjects();
    void RevokeClassObjects();
    // How many object-map entries keep their creator.
    int ClassObjectCount() const;

private:
    struct ObjectMapEntry {
        const CLSID* pClsid;
        platform::InstanceCreator pfnCreate;
        DWORD dwCookie;
    };

    HRESULT RunScript(WORD wScript, CRegObject& registrar, BOOL bRegister);

    std::array<ObjectMapEntry, 10> m_ObjectMap;
    // Class objects do not keep a local server alive: only live objects count for its shutdown.
    platform::ServerLocks m_ClassObjectLocks;
};
