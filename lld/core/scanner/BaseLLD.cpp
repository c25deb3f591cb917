// CKRNBaseLLD: construction from the device path and driver key, the XML resource loader and
// the base class's Read.
#include "lld/core/scanner/BaseLLD.h"

#include "interfaces/ScanLLDResults.h"
#include "lld/core/process/ModuleResources.h"
#include "lld/settings/model/XmlResources.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/kernel32/system_info.h"
#include "support/utilities/SystemInfo.h"

namespace {

// The module's own file name, without its folder; empty when it cannot be had.
std::u16string OwnFileName() {
    WCHAR szPath[MAX_PATH] = {};
    // Looking up the address of a function in this module finds the driver's own file; a null
    // module handle would name the program that loaded it.
    const HMODULE hModule = platform::ModuleFromAddress(reinterpret_cast<const void*>(&OwnFileName));
    const DWORD dwLength = GetModuleFileNameW(hModule, szPath, MAX_PATH);
    // A length of MAX_PATH means that the path was cut off, so it is treated like a failure.
    if (dwLength == 0 || dwLength >= MAX_PATH) {
        return {};
    }
    const std::u16string strPath(szPath, dwLength);
    const std::size_t slash = strPath.find_last_of(u"\\/");
    return slash == std::u16string::npos ? strPath : strPath.substr(slash + 1);
}

} // namespace

// Version texts that cannot be looked up keep their "X, X, X, X" default, since each is replaced
// only when a file name was found.
CKRNBaseLLD::CKRNBaseLLD(const std::u16string& strDevicePath)
    : CLogClient(u"KRN Base LLD"), m_strDevicePath(strDevicePath) {
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    // The native call reports the machine's real processor even to a 32-bit process, so the value
    // name follows the system and not the build of this module.
    const bool b64Bit = info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                        info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
    const std::u16string strDataSource =
        FindDriverKey(b64Bit ? u"TWAIN_64_PATH" : u"TWAIN_DS_PATH", m_strDevicePath);
    if (!strDataSource.empty()) {
        m_strDataSourceVersion = GetFileVersionString(strDataSource);
    }
    m_strHALModel = FindDriverKey(u"HAL_MODEL", m_strDevicePath);
    const std::u16string strOwnName = OwnFileName();
    if (!strOwnName.empty()) {
        m_strDriverVersion = GetFileVersionString(strOwnName);
    }
}

CKRNBaseLLD::~CKRNBaseLLD() {
    CloseDeviceSemaphore();
}

bool CKRNBaseLLD::GetXMLfromResources(HINSTANCE hInstance, CComBSTR& bstrXML, UINT uResourceId) {
    return LoadXmlResource(hInstance, bstrXML, uResourceId);
}

// A derived scanner has to override this to deliver image data; the base leaves all outputs
// untouched.
LLDError CKRNBaseLLD::Read(BYTE*, SIZE_T*, BSTR*, DWORD*) {
    return LLD_NOT_IMPLEMENTED;
}
