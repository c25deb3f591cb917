// CDevice: the device file of the low-level driver. It opens a device interface path for
// overlapped I/O and offers three transfers on it, each run on the caller's thread, waited for
// with a time-out, cancelled when it does not complete in time, and repeated when the
// IoErrorOccurred hook asks for it (after repairing the connection if it can).
#pragma once

#include <functional>
#include <string>

#include "platform/win32.h"
#include "support/log/LogClient.h"

// The directions reported to IoErrorOccurred.
constexpr DWORD DEVICE_DIRECTION_READ = 1;
constexpr DWORD DEVICE_DIRECTION_WRITE = 2;

constexpr DWORD DEVICE_DEFAULT_TIMEOUT_MS = 10000;

class CDevice : public CLogClient {
public:
    CDevice();
    // Does not close the handle: the owner closes the device first.
    virtual ~CDevice();

    // True when the request completed successfully. pdwBytesReturned may be null.
    virtual bool DeviceIoControl(DWORD dwControlCode, void* pInBuffer, DWORD dwInSize, void* pOutBuffer,
                                 DWORD dwOutSize, DWORD* pdwBytesReturned, bool bRetry);
    // The bytes the platform reported for the last attempt (0 after a time-out).
    virtual DWORD Read(void* pBuffer, DWORD dwSize, bool bRetry);
    virtual DWORD Write(const void* pBuffer, DWORD dwSize, bool bRetry);
    // Whether a handle is held afterwards; an open device is not opened again.
    virtual bool Open();
    virtual void Close();
    // Closes and reopens an open device on the new path.
    virtual void UniqueNameChanged();
    // True asks the transfer for another attempt. lAttempt counts from 0.
    virtual bool IoErrorOccurred(DWORD dwError, LONG lAttempt, DWORD dwDirection);

    void SetUniqueName(const std::u16string& strPath);
    std::u16string GetUniqueName() const;
    bool WaitOverlappedResult(OVERLAPPED* pOverlapped, DWORD dwTimeout, DWORD* pdwBytesTransferred);
    // Read's transfer as one read whose first dwHeadSize bytes land in pHead and the rest (up to
    // dwSize) in pBuffer, so that data behind a header needs no copy; the count is of both. Not
    // virtual: it adds nothing to the virtual operations, whose set and order are fixed.
    DWORD ReadWithHead(void* pHead, DWORD dwHeadSize, void* pBuffer, DWORD dwSize, bool bRetry);

    // The limit of each request wait; INFINITE waits without one. Logged under the data feature.
    void SetTimeout(DWORD dwMilliseconds);
    DWORD GetTimeout() const { return m_dwTimeout; }
    // The platform error of the current or last attempt (0 = none).
    DWORD GetLastDeviceError() const { return m_dwLastError; }
    HANDLE GetHandle() const { return m_hDevice; }

private:
    // Issues one request with the attempt's record: the platform call of the transfer.
    using IssueRequest = std::function<BOOL(OVERLAPPED* pOverlapped)>;

    // The attempts of one transfer; true when the last one succeeded.
    bool RunAttempts(DWORD dwDirection, bool bRetry, DWORD* pdwCount, const WCHAR* pszFailedLine,
                     const IssueRequest& issue);

    std::u16string m_strDevicePath;
    DWORD m_dwTimeout = DEVICE_DEFAULT_TIMEOUT_MS;
    HANDLE m_hDevice = INVALID_HANDLE_VALUE;
    DWORD m_dwLastError = 0;
};
