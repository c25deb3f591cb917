// The exclusive-use semaphore: one per device, shared by every process that opens the device, held
// while an object opens the device and while it is locked.
#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/BaseLLD.h"
#include "platform/advapi32/sddl.h"
#include "platform/kernel32/local_memory.h"
#include "support/log/LogLine.h"
#include "support/utilities/MessageWait.h"

namespace {

// Full access for LocalSystem and the Administrators, wait and release for authenticated users:
// the HAL service as a service and as a plain local server in the user's session share it.
constexpr WCHAR kSemaphoreAccess[] = u"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100002;;;AU)";

HANDLE OpenDeviceSemaphore(const std::u16string& strName) {
    return OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, strName.c_str());
}

HANDLE CreateSharedSemaphore(const std::u16string& strName) {
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kSemaphoreAccess, SDDL_REVISION_1, &pDescriptor,
                                                              nullptr)) {
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof(attributes);
    attributes.lpSecurityDescriptor = pDescriptor;
    attributes.bInheritHandle = FALSE;
    HANDLE hSemaphore = CreateSemaphoreW(&attributes, 1, 1, strName.c_str());
    const DWORD dwError = GetLastError();
    LocalFree(pDescriptor);
    SetLastError(dwError);
    return hSemaphore;
}

} // namespace

bool CKRNBaseLLD::MakeSemaphoreName(const std::u16string& strPrefix, const std::u16string& strDevicePath,
                                    std::u16string& strName, std::u16string& strInstance) {
    const std::size_t pid = strDevicePath.find(u"pid_");
    if (pid == std::u16string::npos) {
        return false;
    }
    strInstance.clear();
    const std::size_t first = strDevicePath.find(u'#', pid);
    if (first != std::u16string::npos) {
        const std::size_t next = strDevicePath.find(u'#', first + 1);
        strInstance = strDevicePath.substr(first + 1, next == std::u16string::npos ? std::u16string::npos
                                                                                   : next - first - 1);
    }
    strName = strPrefix + strInstance;
    return true;
}

LLDError CKRNBaseLLD::CreateDeviceSemaphore(const std::u16string& strPrefix) {
    std::u16string strName;
    std::u16string strInstance;
    if (!MakeSemaphoreName(strPrefix, m_strDevicePath, strName, strInstance)) {
        return LLD_OUT_OF_MEMORY;
    }
    // The instance part stands in for the serial number until the open reads the device's own;
    // a semaphore made again after a failed wait keeps the one the open read.
    if (m_strSerialNumber.empty()) {
        m_strSerialNumber = strInstance;
    }
    CloseDeviceSemaphore();
    m_hSemaphore = OpenDeviceSemaphore(strName);
    if (m_hSemaphore == nullptr &&
        (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
        m_hSemaphore = CreateSharedSemaphore(strName);
        if (m_hSemaphore == nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
            m_hSemaphore = OpenDeviceSemaphore(strName);
        }
    }
    if (m_hSemaphore == nullptr) {
        KRN_LOG_ERROR(*this, u"OpenScanner failed to create named semaphore - %s", strName.c_str());
        return LLD_OUT_OF_MEMORY;
    }
    return LLD_SUCCESS;
}

LLDError CKRNBaseLLD::ReserveDeviceSemaphore(DWORD dwTimeout) {
    if (m_hSemaphore == nullptr) {
        const LLDError lError = CreateDeviceSemaphore(m_strSemaphorePrefix);
        if (lError != LLD_SUCCESS) {
            return lError;
        }
    }
    const DWORD dwWait = WaitWithMessageLoop(m_hSemaphore, dwTimeout);
    if (dwWait == WAIT_OBJECT_0) {
        return LLD_SUCCESS;
    }
    const DWORD dwError = GetLastError();
    CloseDeviceSemaphore();
    if (dwWait == WAIT_TIMEOUT) {
        KRN_LOG_ERROR(*this, u"OpenScanner failed to reserve the semaphore because is in use");
        return LLD_IN_USE;
    }
    KRN_LOG_ERROR(*this, u"OpenScanner failed to reserve semaphore. GetLastError()=0x%X", dwError);
    return LLD_OUT_OF_MEMORY;
}

void CKRNBaseLLD::ReleaseDeviceSemaphore() {
    if (m_hSemaphore != nullptr) {
        ReleaseSemaphore(m_hSemaphore, 1, nullptr);
    }
}

void CKRNBaseLLD::CloseDeviceSemaphore() {
    if (m_hSemaphore != nullptr) {
        CloseHandle(m_hSemaphore);
        m_hSemaphore = nullptr;
    }
}
