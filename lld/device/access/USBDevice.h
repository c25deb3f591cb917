// CUSBDevice: the scanner's device file as the still-image USB driver exposes it. It reads the USB
// ids from the device path, sends the driver's two pipe requests, repairs a general failure by
// resetting the pipe, and opens with a flush that empties what the device still had to send.
#pragma once

#include "lld/device/access/Device.h"

class CUSBDevice : public CDevice {
public:
    CUSBDevice();
    ~CUSBDevice() override;

    // The CDevice behaviour, then the ids are read from the new path.
    void UniqueNameChanged() override;
    // The CDevice rule, then a pipe reset for error 31 at the first attempt.
    bool IoErrorOccurred(DWORD dwError, LONG lAttempt, DWORD dwDirection) override;

    using CDevice::Open;
    // The open of the scanner object; with bFlush the device's pending output is read away.
    virtual bool Open(bool bFlush);

    // dwPipe is a pipe type: READ_DATA_PIPE or WRITE_DATA_PIPE. Sent without retries.
    bool ResetPipe(DWORD dwPipe);
    bool CancelPipeIo(DWORD dwPipe);

    DWORD GetVendorId() const { return m_dwVendorId; }
    DWORD GetProductId() const { return m_dwProductId; }

private:
    bool SendPipeRequest(DWORD dwControlCode, DWORD dwPipe);
    // True when the device ran dry; false when it kept sending.
    bool DrainDevice();

    // Before any path was set: 0, which no compatible device carries.
    DWORD m_dwVendorId = 0;
    DWORD m_dwProductId = 0;
};
