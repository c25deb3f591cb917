// CDevice: the device path and time-out, open and close, and Read, Write and DeviceIoControl, each an
// overlapped request waited for with its attempts and errors logged.
#include "lld/device/access/Device.h"

#include "lld/device/LowBits.h"
#include "lld/device/access/DeviceWait.h"
#include "support/log/LogLine.h"

namespace {

const WCHAR* TrueFalse(bool bValue) {
    return bValue ? u"TRUE" : u"FALSE";
}

const WCHAR* DirectionName(DWORD dwDirection) {
    switch (dwDirection) {
    case DEVICE_DIRECTION_READ:
        return u"Read";
    case DEVICE_DIRECTION_WRITE:
        return u"Write";
    default:
        return u"None";
    }
}

} // namespace

CDevice::CDevice() : CLogClient(u"Device Driver") {}

CDevice::~CDevice() = default;

// Setting the path already held returns before the hook runs, so an open handle survives repeated
// calls with the same name.
void CDevice::SetUniqueName(const std::u16string& strPath) {
    if (strPath == m_strDevicePath) {
        return;
    }
    KRN_LOG_DATA_INFO(*this, u"SetUniqueName called with %s", strPath.c_str());
    // Stored before the hook runs, because UniqueNameChanged reopens through Open, which reads
    // this member.
    m_strDevicePath = strPath;
    UniqueNameChanged();
}

std::u16string CDevice::GetUniqueName() const {
    return m_strDevicePath;
}

void CDevice::SetTimeout(DWORD dwMilliseconds) {
    KRN_LOG_DATA_INFO(*this, u"Timeout set to %d ms", dwMilliseconds);
    m_dwTimeout = dwMilliseconds;
}

// A handle already held is kept and the answer is true. When opening fails, m_hDevice stays
// INVALID_HANDLE_VALUE and the platform error is kept in m_dwLastError.
bool CDevice::Open() {
    KRN_LOG_INFO(*this, u"Device Open Entered");
    if (m_hDevice == INVALID_HANDLE_VALUE) {
        // The overlapped flag is what lets RunAttempts issue a request with an OVERLAPPED record
        // and wait for it with a limit instead of blocking inside the call.
        m_hDevice = CreateFileW(m_strDevicePath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_SYSTEM, nullptr);
        if (m_hDevice == INVALID_HANDLE_VALUE) {
            m_dwLastError = ::GetLastError();
            KRN_LOG_ERROR(*this, u"Device Open failed.\nDevice %s.\nGetLastError = 0x%08X",
                          m_strDevicePath.c_str(), m_dwLastError);
        }
    }
    KRN_LOG_INFO(*this, u"Device Open Exit Handle 0x%X", LowBits(m_hDevice));
    return m_hDevice != INVALID_HANDLE_VALUE;
}

void CDevice::Close() {
    KRN_LOG_INFO(*this, u"Close Device called");
    if (m_hDevice == INVALID_HANDLE_VALUE) {
        return;
    }
    KRN_LOG_INFO(*this, u"Closing Device Handle 0x%X", LowBits(m_hDevice));
    CloseHandle(m_hDevice);
    // Marks the device closed: Open tests this value before it creates a handle, and a second
    // Close returns early instead of closing a stale handle.
    m_hDevice = INVALID_HANDLE_VALUE;
}

void CDevice::UniqueNameChanged() {
    if (m_hDevice == INVALID_HANDLE_VALUE) {
        return;
    }
    KRN_LOG_INFO(*this, u"UniqueNameChanged Entered, closing and re-opening device");
    // Close must come first, since Open does nothing while a handle is held. If the new path
    // cannot be opened, the device is left closed.
    Close();
    Open();
    KRN_LOG_INFO(*this, u"UniqueNameChanged Exit");
}

DWORD CDevice::Read(void* pBuffer, DWORD dwSize, bool bRetry) {
    KRN_LOG_INFO(*this, u"Device Read Entered.");
    KRN_LOG_DATA_INFO(*this, u"Device Read Params: Bufffer = 0x%X, Size = %d", LowBits(pBuffer), dwSize);
    DWORD dwCount = 0;
    // The success flag is dropped here and the caller gets just the count, so a 0 can mean a
    // failed read as well as an empty one.
    RunAttempts(
        DEVICE_DIRECTION_READ, bRetry, &dwCount, u"Device Read failed, GetLastError = 0x%08X",
        [&](OVERLAPPED* pOverlapped) { return ReadFile(m_hDevice, pBuffer, dwSize, &dwCount, pOverlapped); });
    KRN_LOG_INFO(*this, u"Device Read Exit. Bytes Read %d", dwCount);
    return dwCount;
}

// Works as Read does, but the returned count spans both buffers: with a 12-byte head and 100 bytes
// behind it, a full transfer returns 112, of which 100 are in pBuffer.
DWORD CDevice::ReadWithHead(void* pHead, DWORD dwHeadSize, void* pBuffer, DWORD dwSize, bool bRetry) {
    KRN_LOG_INFO(*this, u"Device Read Entered.");
    KRN_LOG_DATA_INFO(*this, u"Device Read Params: Bufffer = 0x%X, Size = %d", LowBits(pHead),
                      dwHeadSize + dwSize);
    DWORD dwCount = 0;
    RunAttempts(DEVICE_DIRECTION_READ, bRetry, &dwCount, u"Device Read failed, GetLastError = 0x%08X",
                [&](OVERLAPPED* pOverlapped) {
                    return ReadFileWithHead(m_hDevice, pHead, dwHeadSize, pBuffer, dwSize, &dwCount,
                                            pOverlapped);
                });
    KRN_LOG_INFO(*this, u"Device Read Exit. Bytes Read %d", dwCount);
    return dwCount;
}

DWORD CDevice::Write(const void* pBuffer, DWORD dwSize, bool bRetry) {
    KRN_LOG_INFO(*this, u"Device Write Entered.");
    KRN_LOG_DATA_INFO(*this, u"Device Write Params: Buffer = 0x%X, Size = %d", LowBits(pBuffer), dwSize);
    DWORD dwCount = 0;
    RunAttempts(DEVICE_DIRECTION_WRITE, bRetry, &dwCount, u"Device Write failed, GetLastError = 0x%08X",
                [&](OVERLAPPED* pOverlapped) {
                    return WriteFile(m_hDevice, pBuffer, dwSize, &dwCount, pOverlapped);
                });
    KRN_LOG_INFO(*this, u"Device Write Exit. Bytes Written %d", dwCount);
    return dwCount;
}

bool CDevice::DeviceIoControl(DWORD dwControlCode, void* pInBuffer, DWORD dwInSize, void* pOutBuffer,
                              DWORD dwOutSize, DWORD* pdwBytesReturned, bool bRetry) {
    KRN_LOG_INFO(*this, u"DeviceIoControl Entered.");
    KRN_LOG_DATA_INFO(*this,
                      u"DeviceIoControl Params: CC=0x%X, InBuff=0x%X, Size=%d, OutBuff=0x%X, Size=%d, "
                      u"ptrBytesReturned 0x%X",
                      dwControlCode, LowBits(pInBuffer), dwInSize, LowBits(pOutBuffer), dwOutSize,
                      LowBits(pdwBytesReturned));
    // The direction goes no further than the IoErrorOccurred hook and its log line. A request with
    // both an input and an output buffer counts as a read.
    const DWORD dwDirection = pOutBuffer != nullptr ? DEVICE_DIRECTION_READ : DEVICE_DIRECTION_WRITE;
    const bool bSucceeded =
        RunAttempts(dwDirection, bRetry, pdwBytesReturned, u"DeviceIoControl failed, GetLastError = 0x%08X",
                    [&](OVERLAPPED* pOverlapped) {
                        // The leading :: is needed because the member function of the same name
                        // hides the platform call.
                        return ::DeviceIoControl(m_hDevice, dwControlCode, pInBuffer, dwInSize, pOutBuffer,
                                                 dwOutSize, pdwBytesReturned, pOverlapped);
                    });
    KRN_LOG_INFO(*this, u"DeviceIoControl Exit. Bytes Returned %d",
                 pdwBytesReturned != nullptr ? *pdwBytesReturned : 0);
    return bSucceeded;
}

// Runs one transfer as a loop of attempts, each with its own event and OVERLAPPED record. A
// request may finish at once or stay pending and be finished by WaitOverlappedResult. With bRetry
// set, a failed attempt is put to IoErrorOccurred, whose answer decides on another round. Example:
// attempt 0 fails with ERROR_DEVICE_NOT_CONNECTED, the hook reopens the device and returns true;
// if attempt 1 fails too, CDevice's own hook returns false and the transfer ends as failed.
bool CDevice::RunAttempts(DWORD dwDirection, bool bRetry, DWORD* pdwCount, const WCHAR* pszFailedLine,
                          const IssueRequest& issue) {
    bool bSucceeded = false;
    LONG lAttempt = 0;
    for (;;) {
        // Cleared for each attempt, so an error that a retry overcame is not reported after the
        // transfer.
        m_dwLastError = 0;
        bSucceeded = false;
        // Manual-reset and initially unsignalled: the signal has to outlast the wait, so that the
        // result can still be collected afterwards.
        HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (hEvent != nullptr) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = hEvent;
            // The callbacks read m_hDevice when they are called, so an attempt after a
            // reconnection uses the new handle.
            if (issue(&overlapped)) {
                bSucceeded = true;
            } else {
                // Read straight after the failed call, before logging or another platform call can
                // replace it. ERROR_IO_PENDING is no failure: the request is under way and has to
                // be waited for.
                m_dwLastError = ::GetLastError();
                if (m_dwLastError == ERROR_IO_PENDING &&
                    WaitOverlappedResult(&overlapped, m_dwTimeout, pdwCount)) {
                    // Until here the member still holds ERROR_IO_PENDING, which the test below the
                    // block would take for a failure.
                    m_dwLastError = 0;
                    bSucceeded = true;
                } else {
                    KRN_LOG_ERROR(*this, pszFailedLine, m_dwLastError);
                }
            }
            CloseHandle(hEvent);
        }
        if (m_dwLastError == 0 || !bRetry) {
            break;
        }
        // The hook is virtual, so a derived class can set its own retry rule. It sees the attempt
        // number before the increment, 0 for the first failure.
        const bool bAgain = IoErrorOccurred(m_dwLastError, lAttempt, dwDirection);
        ++lAttempt;
        if (!bAgain) {
            break;
        }
    }
    return bSucceeded;
}

// Waits for a pending request and collects its byte count. On a time-out or a failed request it
// stores the cause in m_dwLastError, cancels, and returns only once the request has ended, because
// the OVERLAPPED record lives on the caller's stack.
bool CDevice::WaitOverlappedResult(OVERLAPPED* pOverlapped, DWORD dwTimeout, DWORD* pdwBytesTransferred) {
    KRN_LOG_INFO(*this, u"WaitOverlappedResult Entered.");
    KRN_LOG_DATA_INFO(*this, u"WaitOverlappedResult Params: Timeout = %d ms, dwBytesXfer Pointer = 0x%X",
                      dwTimeout, LowBits(pdwBytesTransferred));
    const DWORD dwWait = WaitForDeviceRequest(pOverlapped->hEvent, dwTimeout);
    KRN_LOG_INFO(*this, u"WaitObject result 0x%08X", dwWait);
    bool bResult = false;
    bool bCancelled = false;
    if (dwWait != WAIT_OBJECT_0) {
        if (dwWait == WAIT_TIMEOUT) {
            m_dwLastError = WAIT_TIMEOUT;
        }
        // CancelIo reaches requests issued by the calling thread, which fits here because
        // RunAttempts issues and waits on the same thread.
        CancelIo(m_hDevice);
        // Cancelling only asks for the end of the request; the flag makes the code below wait
        // until it has really ended.
        bCancelled = true;
    } else if (GetOverlappedResult(m_hDevice, pOverlapped, pdwBytesTransferred, FALSE)) {
        ResetEvent(pOverlapped->hEvent);
        bResult = true;
    } else {
        // Saved before CancelIo, which may change the thread's last error.
        m_dwLastError = ::GetLastError();
        CancelIo(m_hDevice);
        bCancelled = true;
    }
    if (bCancelled) {
        // Collected before the attempt ends, so that neither the record nor the caller's buffer is
        // touched afterwards. Its count is not the caller's: a request that ended this way moved
        // nothing the caller may use.
        DWORD dwIgnored = 0;
        GetOverlappedResult(m_hDevice, pOverlapped, &dwIgnored, TRUE);
    }
    KRN_LOG_INFO(*this, u"WaitOverlappedResult Exit [%s]", TrueFalse(bResult));
    return bResult;
}

// Repairs a lost connection by closing and reopening the device, and asks for another attempt only
// if that worked. Other errors, a time-out among them, return false and so end the transfer.
bool CDevice::IoErrorOccurred(DWORD dwError, LONG lAttempt, DWORD dwDirection) {
    KRN_LOG_ERROR(*this, u"IoErrorOccurred Entered");
    KRN_LOG_DATA_ERROR(*this, u"Params: Error = 0x%08X, Retry = %d, Direction = %s", dwError, lAttempt,
                       DirectionName(dwDirection));
    bool bAgain = false;
    const bool bDisconnection = dwError == ERROR_ACCESS_DENIED || dwError == ERROR_DEVICE_NOT_CONNECTED;
    // Only the first failure, attempt 0, may start a recovery; this keeps a device that goes on
    // failing from being reopened without end.
    if (m_hDevice != INVALID_HANDLE_VALUE && lAttempt <= 0 && bDisconnection) {
        KRN_LOG_WARN(*this, u"Attempting recovery from possible device disconnection");
        Close();
        // The qualified name calls this class's Open even when a derived class overrides it,
        // whereas Close above goes through the virtual call.
        bAgain = CDevice::Open();
        if (bAgain) {
            KRN_LOG_WARN(*this, u"Recovered from device disconnection");
        } else {
            KRN_LOG_ERROR(*this, u"Failed to recover from device disconnection");
        }
    }
    KRN_LOG_ERROR(*this, u"IoErrorOccurred Exit [%s]", TrueFalse(bAgain));
    return bAgain;
}
