// The adapter core behind IHardwareInterface: dispatches the button application's scan commands
// to the TWAIN scan wrapper, and binds the object to an installed scanner of the model through
// the setup API and the device's driver key (DeviceBinding.cpp, FriendlyNameList.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "buttonhal/TWAINwrap.h"
#include "interfaces/HardwareInterfaceRecords.h"
#include "platform/atl/ccombstr.h"
#include "support/log/LogClient.h"

class CPL4KRNHAL : public CLogClient {
public:
    CPL4KRNHAL();
    virtual ~CPL4KRNHAL();

    virtual uint32_t Initialize(_PLSCANINFO* pInfo);
    virtual uint32_t Uninitialize(_PLSCANINFO* pInfo);
    virtual uint32_t GetADFStatus();
    virtual uint32_t Config(_PLSCANINFO* pInfo);
    virtual uint32_t Start(_PLSCANINFO* pInfo);
    virtual uint32_t Read(_PLSCANINFO* pInfo, uint8_t* pBuffer, uint32_t size, uint32_t* pStatus);
    virtual uint32_t Finish(_PLSCANINFO* pInfo);
    virtual uint32_t Cancel();
    virtual uint32_t CustomizeEvent(const char* pszEventName, _PLSCANINFO* pInfo);

    // The command dispatch: the status word of the command; always S_OK.
    HRESULT ScanCommand(_PLSCANCOMMAND cmd, _PLSCANINFO* pInfo, _PLSTATUS* pStatus);
    // The scan dispatch: PLSCAN_CONFIG, PLSCAN_START, PLSCAN_SCAN and PLSCAN_FINISH.
    HRESULT Scan(_PLSCANCOMMAND cmd, _PLSCANINFO* pInfo, LONG size, BYTE* pBuf, LONG* pWritten);

    // Finds the first installed, started scanner of the model (of the selected unit, when the
    // model supports several) and reads its driver key; status 1 when found. E_FAIL only when
    // the device set cannot be taken.
    HRESULT BindDevice(LONG* pStatus);
    // Reads the friendly name alone (bFriendlyName) or the data-source path and the two class
    // identifiers from the driver key at strKeyPath; true when every value of the mode was read.
    bool ReadDriverKey(const std::u16string& strKeyPath, bool bFriendlyName);
    // The bus's device path in lower case with the USB device interface class made the imaging one.
    static std::u16string RewriteDevicePath(std::u16string strPath);
    // The friendly name becomes the ":"-joined names of every installed unit of the model, and
    // each numbered unit gets its copy of the application's profile.
    void PutListInFriendlyName();

protected:
    uint32_t m_ulLastStatus = 0;
    int32_t m_nFriendlyNumber = 0;
    std::u16string m_strBaseFriendlyName;
    CComBSTR m_bstrFriendlyName;
    CComBSTR m_bstrCapabilities;
    CComBSTR m_bstrErrorMessage;
    std::u16string m_strHardwareId;
    std::u16string m_strDevicePath;
    std::u16string m_strDataSourcePath;
    std::u16string m_strInprocClsid;
    std::u16string m_strServiceClsid;
    _PLSCANINFO m_DefaultInfo{};
    int32_t m_nMinWidth = 350;
    int32_t m_nMinHeight = 250;
    bool m_bEndOfPage = false;
    uint32_t m_ulScanFailure = 0;
    CTWAINwrap* m_pWrap = nullptr;

private:
    // ReadDriverKey up to 6 times, 500 ms apart: a newly arrived device's key may not be filled yet.
    bool ReadDriverKeyWithRetries(const std::u16string& strKeyPath, bool bFriendlyName);

    // Values read by the last ReadDriverKey.
    std::u16string m_strReadFriendlyName;
};
