// The device file's calls: CreateFileW on a device interface path, ReadFile, WriteFile and
// DeviceIoControl started as requests, GetOverlappedResult, and CancelIo.
#include "platform/usb/device_file.h"

#include <memory>
#include <string_view>

#include "platform/core/entry_guard.h"
#include "platform/core/fail.h"
#include "platform/core/handle_table.h"
#include "platform/kernel32/clock.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/text/unicode.h"
#include "platform/usb/device_file_object.h"
#include "platform/usb/device_node.h"
#include "platform/winapi/errors.h"
#include "platform/winapi/overlapped_status.h"
#include "platform/winapi/still_image.h"

namespace {

using platform::DeviceFile;
using platform::Fail;
using platform::UsbPipe;
using platform::UsbRequest;
using platform::UsbRequestKind;

bool IsDevicePath(std::u16string_view path) {
    return path.starts_with(u"\\\\?\\") || path.starts_with(u"\\\\.\\");
}

// GENERIC_ALL counts for reading here and for writing below. An access of 0 grants neither, and
// StartTransfer then refuses every transfer on the handle, while DeviceIoControl does not ask for
// either right.
bool HasReadAccess(DWORD access) {
    return (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
}

bool HasWriteAccess(DWORD access) {
    return (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA)) != 0;
}

// What every request needs before it can start: the handle's object, a record and its event.
struct RequestSetUp {
    // Shared ownership keeps both objects alive until the call ends, even when another thread
    // closes the handles meanwhile.
    std::shared_ptr<DeviceFile> file;
    std::shared_ptr<platform::Event> event;
};

// On false the last error is already set, by the lookup or here, so callers return FALSE without
// setting one of their own. An OVERLAPPED with an event is required, as no call in this file runs
// a request without one.
bool SetUpRequest(HANDLE hFile, LPOVERLAPPED lpOverlapped, RequestSetUp* setUp) {
    setUp->file = platform::HandleTable::Instance().LookupAs<DeviceFile>(hFile);
    if (setUp->file == nullptr) {
        return false; // ERROR_INVALID_HANDLE
    }
    if (lpOverlapped == nullptr || lpOverlapped->hEvent == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    setUp->event = platform::HandleTable::Instance().LookupAs<platform::Event>(lpOverlapped->hEvent);
    return setUp->event != nullptr;
}

// A zero-length transfer has nothing to move: it completes at once, through the event as any other.
BOOL CompleteEmpty(OVERLAPPED& overlapped, platform::Event& event) {
    // The record is marked before the event is set, so a thread woken by the event finds the
    // result in place.
    platform::MarkOverlappedDone(overlapped, 0, 0);
    event.Set();
    return TRUE;
}

// The common path of reads and writes. A transfer that started well returns FALSE with
// ERROR_IO_PENDING, and its result is collected with GetOverlappedResult; TRUE comes back only for
// a length of 0. length includes the bytes of the head.
BOOL StartTransfer(HANDLE hFile, UsbRequestKind kind, BYTE* inBuffer, const BYTE* outData, DWORD length,
                   LPDWORD lpCount, LPOVERLAPPED lpOverlapped, platform::UsbReadHead head = {}) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        // Cleared before any check, so the count reads 0 after a failure and also while the
        // transfer is pending.
        if (lpCount != nullptr) {
            *lpCount = 0;
        }
        RequestSetUp setUp;
        if (!SetUpRequest(hFile, lpOverlapped, &setUp)) {
            return FALSE;
        }
        const bool bIn = kind == UsbRequestKind::BulkIn;
        if (bIn ? !setUp.file->CanRead() : !setUp.file->CanWrite()) {
            return Fail(ERROR_ACCESS_DENIED);
        }
        // The caller's buffer is needed only for what the head does not take: with a length of 12
        // and a head of 12 it may be null, and so it may for an empty transfer.
        if (length > head.length && (bIn ? inBuffer == nullptr : outData == nullptr)) {
            return Fail(ERROR_NOACCESS);
        }
        if (head.length > 0 && head.bytes == nullptr) {
            return Fail(ERROR_NOACCESS);
        }
        // Comes after the access checks, so an empty transfer on a handle without the right still
        // fails. The backend never sees one.
        if (length == 0) {
            return CompleteEmpty(*lpOverlapped, *setUp.event);
        }
        const UsbPipe pipe = bIn ? UsbPipe::BulkIn : UsbPipe::BulkOut;
        if (setUp.file->Start(kind, pipe, inBuffer, outData, length, *lpOverlapped, setUp.event, head) ==
            nullptr) {
            return FALSE;
        }
        // The driver pends every bulk transfer, even one the device answered at once.
        return Fail(ERROR_IO_PENDING);
    });
}

} // namespace

// Opens an attached device and creates nothing, hence OPEN_EXISTING alone. The steps are admission
// at the node, the backend's Open, then the handle table, and a failure takes back the steps
// before it. Failure is INVALID_HANDLE_VALUE, although the table itself reports it as null.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD, HANDLE) {
    return platform::GuardLastError(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
        if (lpFileName == nullptr || dwCreationDisposition != OPEN_EXISTING) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        const std::u16string_view path(lpFileName, platform::WideLength(lpFileName));
        if (!IsDevicePath(path)) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return INVALID_HANDLE_VALUE;
        }
        std::shared_ptr<platform::UsbDeviceNode> node = platform::FindUsbDevice(path);
        if (node == nullptr) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        const bool bRead = HasReadAccess(dwDesiredAccess);
        const bool bWrite = HasWriteAccess(dwDesiredAccess);
        auto file = std::make_shared<DeviceFile>(node, bRead, bWrite);
        // Admission comes first, so an open refused here never reaches the backend. When the
        // backend refuses instead, the admission must be given back, or the node would go on
        // counting a handle that nobody holds.
        DWORD error = node->AdmitHandle(file.get(), bRead, bWrite, dwShareMode);
        if (error == 0) {
            error = node->Backend().Open();
            if (error != 0) {
                node->ReleaseHandle(file.get());
            }
        }
        if (error != 0) {
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
        HANDLE handle = platform::HandleTable::Instance().Insert(file);
        // Without a handle the caller can never close the file, so it is closed here, after both
        // the node and the backend have accepted it.
        if (handle == nullptr) {
            file->OnClose();
            return INVALID_HANDLE_VALUE;
        }
        return handle;
    });
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
    return StartTransfer(hFile, UsbRequestKind::BulkIn, static_cast<BYTE*>(lpBuffer), nullptr,
                         nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
}

BOOL ReadFileWithHead(HANDLE hFile, LPVOID lpHead, DWORD nHeadBytes, LPVOID lpBuffer,
                      DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    // The sum of both lengths must fit a DWORD. With a head of 12, a read of 0xFFFFFFFC bytes
    // would wrap to a length of 8, less than the head itself. The count is cleared here because
    // StartTransfer is not reached.
    if (nNumberOfBytesToRead > 0xFFFFFFFFu - nHeadBytes) {
        if (lpNumberOfBytesRead != nullptr) {
            *lpNumberOfBytesRead = 0;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return StartTransfer(hFile, UsbRequestKind::BulkIn, static_cast<BYTE*>(lpBuffer), nullptr,
                         nHeadBytes + nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped,
                         {static_cast<BYTE*>(lpHead), nHeadBytes});
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
    return StartTransfer(hFile, UsbRequestKind::BulkOut, nullptr, static_cast<const BYTE*>(lpBuffer),
                         nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
}

// Resets or cancels one pipe, named by the DWORD in the input buffer. Unlike a transfer, a request
// that the backend finishes inside Start reports its result at once, as TRUE or as its error;
// otherwise the call ends with ERROR_IO_PENDING.
BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize, LPVOID,
                     DWORD, LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        if (lpBytesReturned != nullptr) {
            *lpBytesReturned = 0;
        }
        RequestSetUp setUp;
        if (!SetUpRequest(hDevice, lpOverlapped, &setUp)) {
            return FALSE;
        }
        if (dwIoControlCode != IOCTL_RESET_PIPE && dwIoControlCode != IOCTL_CANCEL_IO) {
            return Fail(ERROR_INVALID_FUNCTION);
        }
        if (lpInBuffer == nullptr || nInBufferSize < sizeof(DWORD)) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        const DWORD pipeType = *static_cast<const DWORD*>(lpInBuffer);
        // Checked before the cast, so that pipe holds one of the enumerators, which are numbered
        // like the driver's pipe types.
        if (pipeType != READ_DATA_PIPE && pipeType != WRITE_DATA_PIPE) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        const UsbPipe pipe = static_cast<UsbPipe>(pipeType);
        UsbRequestKind kind = UsbRequestKind::ResetPipe;
        if (dwIoControlCode == IOCTL_CANCEL_IO) {
            kind = UsbRequestKind::CancelPipe;
            // The host's own transfers on the pipe are cancelled before the backend is asked to
            // cancel the pipe. They stay cancelled even when the request below cannot be started.
            setUp.file->CancelPipeTransfers(pipe);
        }
        std::shared_ptr<UsbRequest> request =
            setUp.file->Start(kind, pipe, nullptr, nullptr, 0, *lpOverlapped, setUp.event);
        if (request == nullptr) {
            return FALSE;
        }
        // Error and BytesTransferred are valid only once the request is done. One that completes
        // just after this test is still rightly reported as pending, as its result arrives through
        // the record and the event.
        if (!request->IsDone()) {
            return Fail(ERROR_IO_PENDING);
        }
        if (request->Error() != 0) {
            return Fail(request->Error());
        }
        if (lpBytesReturned != nullptr) {
            *lpBytesReturned = request->BytesTransferred();
        }
        return TRUE;
    });
}

// Works from the record alone and ignores the handle, so it can still collect a result after the
// handle was closed.
BOOL GetOverlappedResult(HANDLE, LPOVERLAPPED lpOverlapped, LPDWORD lpNumberOfBytesTransferred, BOOL bWait) {
    if (lpOverlapped == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // The record decides, not the event: a wake-up only leads to another look at it. A finished
    // record therefore gives its result even without an event, which is needed only to wait.
    while (platform::IsOverlappedPending(*lpOverlapped)) {
        if (bWait == FALSE) {
            return Fail(ERROR_IO_INCOMPLETE);
        }
        if (lpOverlapped->hEvent == nullptr) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        if (WaitForSingleObject(lpOverlapped->hEvent, INFINITE) == WAIT_FAILED) {
            return FALSE;
        }
        if (platform::IsOverlappedPending(*lpOverlapped)) {
            Sleep(1); // someone else set the caller's event; the request is still running
        }
    }
    // Written before the error is looked at, so a failed transfer still reports the bytes recorded
    // for it.
    if (lpNumberOfBytesTransferred != nullptr) {
        *lpNumberOfBytesTransferred = static_cast<DWORD>(lpOverlapped->InternalHigh);
    }
    const DWORD error = platform::OverlappedError(*lpOverlapped);
    if (error != 0) {
        return Fail(error);
    }
    return TRUE;
}

BOOL CancelIo(HANDLE hFile) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        std::shared_ptr<DeviceFile> file = platform::HandleTable::Instance().LookupAs<DeviceFile>(hFile);
        if (file == nullptr) {
            return FALSE;
        }
        // Covers the requests of the calling thread on this file, whereas IOCTL_CANCEL_IO goes by
        // pipe. The call returns TRUE whether or not there was anything to cancel.
        file->CancelCallingThreadRequests();
        return TRUE;
    });
}
