// CUSBDevice: the USB ids read from the path, the pipe requests, the repair of a general failure, and the
// drain of what the device still sends at open.
#include "lld/device/access/USBDevice.h"

#include <algorithm>
#include <string_view>

#include "platform/text/unicode.h"
#include "support/log/LogLine.h"

namespace {

constexpr DWORD kFlushTimeoutMs = 100;
constexpr DWORD kFlushReadSize = 1024;
// A device that still sends after this many reads in a row, or for this long, is streaming
// without end. Half a minute reads a full device buffer at bulk speed; a device that trickles a
// byte now and then would otherwise keep the open for a day.
constexpr DWORD kMaxFlushReads = 0x100000;
constexpr ULONGLONG kMaxFlushMs = 30000;
// The most of that half minute one read that brought data counts for: a device with nothing to
// send ends the read within its time-out, so a read that came back later, or a pause between
// two reads, was the host's own (a loaded machine that ran the flush late), not the device's.
constexpr ULONGLONG kMaxFlushMsPerRead = kFlushTimeoutMs;

// The hexadecimal number right after the first occurrence of the marker (case-sensitive); the
// value is left alone when there is no marker or no digit after it. Too many digits saturate.
void ReadHexAfter(std::u16string_view path, std::u16string_view marker, DWORD* pdwValue) {
    const std::size_t at = path.find(marker);
    if (at == std::u16string_view::npos) {
        return;
    }
    std::size_t pos = at + marker.size();
    if (pos >= path.size() || platform::HexDigitValue(path[pos]) < 0) {
        return;
    }
    ULONGLONG value = 0;
    for (; pos < path.size() && platform::HexDigitValue(path[pos]) >= 0; ++pos) {
        value = value * 16 + static_cast<ULONGLONG>(platform::HexDigitValue(path[pos]));
        if (value > 0xFFFFFFFFull) {
            value = 0xFFFFFFFFull;
        }
    }
    *pdwValue = static_cast<DWORD>(value);
}

} // namespace

CUSBDevice::CUSBDevice() {
    AdoptFeatureName(u"USB Device");
}

CUSBDevice::~CUSBDevice() = default;

void CUSBDevice::UniqueNameChanged() {
    CDevice::UniqueNameChanged();
    const std::u16string strPath = GetUniqueName();
    ReadHexAfter(strPath, u"vid_", &m_dwVendorId);
    ReadHexAfter(strPath, u"pid_", &m_dwProductId);
    KRN_LOG_INFO(*this, u"Detected VID = 0x%04X, PID = 0x%04X", m_dwVendorId, m_dwProductId);
}

bool CUSBDevice::IoErrorOccurred(DWORD dwError, LONG lAttempt, DWORD dwDirection) {
    if (CDevice::IoErrorOccurred(dwError, lAttempt, dwDirection)) {
        return true;
    }
    if (lAttempt > 0 || dwError != ERROR_GEN_FAILURE) {
        return false;
    }
    KRN_LOG_INFO(*this, u"Try something here");
    return ResetPipe(dwDirection == DEVICE_DIRECTION_WRITE ? WRITE_DATA_PIPE : READ_DATA_PIPE);
}

bool CUSBDevice::ResetPipe(DWORD dwPipe) {
    KRN_LOG_INFO(*this, u"Executing Reset on Pipe %d", dwPipe);
    return SendPipeRequest(IOCTL_RESET_PIPE, dwPipe);
}

bool CUSBDevice::CancelPipeIo(DWORD dwPipe) {
    KRN_LOG_INFO(*this, u"Executing Cancel IO on Pipe %d", dwPipe);
    return SendPipeRequest(IOCTL_CANCEL_IO, dwPipe);
}

bool CUSBDevice::SendPipeRequest(DWORD dwControlCode, DWORD dwPipe) {
    DWORD dwPipeType = dwPipe;
    DWORD dwReturned = 0;
    return CDevice::DeviceIoControl(dwControlCode, &dwPipeType, sizeof(dwPipeType), nullptr, 0, &dwReturned,
                                    false);
}

bool CUSBDevice::Open(bool bFlush) {
    if (!CDevice::Open() || !bFlush) {
        return GetHandle() != INVALID_HANDLE_VALUE;
    }
    ResetPipe(WRITE_DATA_PIPE);
    ResetPipe(READ_DATA_PIPE);
    SetTimeout(kFlushTimeoutMs);
    const bool bDrained = DrainDevice();
    ResetPipe(WRITE_DATA_PIPE);
    ResetPipe(READ_DATA_PIPE);
    SetTimeout(DEVICE_DEFAULT_TIMEOUT_MS);
    if (!bDrained) {
        Close();
        return false;
    }
    return true;
}

bool CUSBDevice::DrainDevice() {
    BYTE scratch[kFlushReadSize];
    ULONGLONG ullSending = 0;
    ULONGLONG ullLast = GetTickCount64();
    for (DWORD dwReads = 0; dwReads < kMaxFlushReads; ++dwReads) {
        if (Read(scratch, sizeof(scratch), false) == 0) {
            return true;
        }
        const ULONGLONG ullNow = GetTickCount64();
        ullSending += std::min(ullNow - ullLast, kMaxFlushMsPerRead);
        ullLast = ullNow;
        if (ullSending >= kMaxFlushMs) {
            break;
        }
    }
    KRN_LOG_ERROR(*this, u"Flushing open failed because the device kept sending");
    return false;
}
