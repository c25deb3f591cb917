// The abstract operations of a HAL scanner object, in the order the service relies on: the four
// IKRNHAL bodies, then the operations of the button thread, the session reactions and the
// service module's client tracking.
#pragma once

#include "platform/oleaut32/bstr.h"
#include "platform/oleaut32/variant.h"
#include "platform/winapi/guid.h"
#include "platform/winapi/types.h"

class IHALScannerParent;

class IKRNHALScannerBase {
public:
    virtual HRESULT raw_LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) = 0;
    virtual HRESULT raw_UnlockScanner(LONG* lpStatus) = 0;
    virtual HRESULT raw_Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                VARIANT* pvBufOut) = 0;
    virtual HRESULT raw_Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) = 0;
    virtual HRESULT SessionStateChanged(DWORD dwCode) = 0;
    virtual DWORD ButtonThread() = 0;
    virtual HRESULT CreateInConsoleSession(REFCLSID rclsid, REFIID riid, void** ppv) = 0;
    virtual bool IsFirmwareUpdateNeeded() = 0;
    virtual DWORD GetOwnerProcessId() = 0;
    virtual IHALScannerParent* GetParent() = 0;
    virtual bool IsCalibrationNeeded() = 0;
    virtual void EnableButtonPolling(int iEnable) = 0;
    virtual void DeviceEvent(DWORD dwEventType, const WCHAR* pszDeviceName, const GUID& classId) = 0;

protected:
    ~IKRNHALScannerBase() = default;
};
