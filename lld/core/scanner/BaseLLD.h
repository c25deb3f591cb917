// CKRNBaseLLD: the base part of every scanner object of the driver core: the device path and the
// texts read from the driver key, the exclusive-use semaphore that keeps processes apart, the
// state of the life cycle, the background data of the last scan and the base class's own codes.
#pragma once

#include <memory>
#include <string>

#include "interfaces/ScanLLD.h"
#include "lld/core/scanner/ScannerState.h"
#include "lld/device/sense/LLDError.h"
#include "platform/win32.h"
#include "support/log/LogClient.h"

class CKRNBaseLLD : public CLogClient {
public:
    explicit CKRNBaseLLD(const std::u16string& strDevicePath);
    virtual ~CKRNBaseLLD();

    CKRNBaseLLD(const CKRNBaseLLD&) = delete;
    CKRNBaseLLD& operator=(const CKRNBaseLLD&) = delete;

    // The base class's codes (firmware version, background data); every other code 0x800A.
    virtual LLDError DoControlCode(DWORD dwControlCode, BSTR strIn, BSTR* pstrOut, void* pIn, SIZE_T stSizeIn,
                                   void* pOut, SIZE_T* pstSizeOut);
    virtual LLDError Read(BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut,
                          DWORD* pdwBoundary);

    // The named value of the driver key whose SymbolicName is the path; empty when none.
    static std::u16string FindDriverKey(const WCHAR* pszValueName, const std::u16string& strDevicePath);
    // Loads the module's XML resource uResourceId (see LoadXmlResource).
    static bool GetXMLfromResources(HINSTANCE hInstance, CComBSTR& bstrXML, UINT uResourceId);
    // "Global\QL8872LLD_5&1a2b3c4&0&1" for a path whose instance part is 5&1a2b3c4&0&1; false for a
    // path without "pid_".
    static bool MakeSemaphoreName(const std::u16string& strPrefix, const std::u16string& strDevicePath,
                                  std::u16string& strName, std::u16string& strInstance);

    LLDError CreateDeviceSemaphore(const std::u16string& strPrefix);
    LLDError ReserveDeviceSemaphore(DWORD dwTimeout);

    LLDError GetFirmwareVersion(BSTR* pstrOut);
    // *pstSize: in the capacity of pOut, out the background length (0 when nothing is stored).
    LLDError GetBackgroundData(void* pOut, SIZE_T* pstSize, BSTR* pstrOut);

    const std::u16string& GetDevicePath() const { return m_strDevicePath; }
    ScannerState GetState() const { return m_ulStatus; }

protected:
    // Gives the held count back (the handle stays).
    void ReleaseDeviceSemaphore();
    void CloseDeviceSemaphore();

    std::u16string m_strDevicePath;
    std::u16string m_strHALModel;
    HANDLE m_hSemaphore = nullptr;
    std::u16string m_strSemaphorePrefix = u"Global\\QL8872LLD_";
    DWORD m_dwBackgroundLength = 0;
    std::unique_ptr<BYTE[]> m_pBackground;
    CComBSTR m_bstrMetadata;
    std::u16string m_strDataSourceVersion = u"X, X, X, X";
    std::u16string m_strDriverVersion = u"X, X, X, X";
    std::u16string m_strFirmwareVersion;
    std::u16string m_strSerialNumber;
    ScannerState m_ulStatus = ScannerState::Closed;
    DWORD m_dwNextBoundary = kBoundaryJobEnd;
    DWORD m_dwLargestIndicator = 9;
    DWORD m_dwDeviceTimeout = 5000;
};
