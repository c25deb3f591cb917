// The narrow interface below the device file of a still-image USB device (device_file.h). The
// device file keeps everything Windows-shaped: handles, sharing, OVERLAPPED records, events,
// cancellation and the device's disappearance. A backend only plays the device: it moves bytes on
// the two bulk pipes and answers the pipe requests, one small class per kind of link (the
// scripted link of the tests, the simulated scanner, a link to another process).
#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/winapi/types.h"

struct OVERLAPPED;

namespace platform {

class Event;

// The pipes of a still-image device, numbered as the driver's pipe types.
enum class UsbPipe : DWORD { BulkIn = 1, BulkOut = 2 };

enum class UsbRequestKind { BulkIn, BulkOut, ResetPipe, CancelPipe };

// Where the first bytes of a bulk-in transfer go when they are not the caller's data (a header
// that frames it): the rest lands in the caller's buffer, so that the data is not copied again.
struct UsbReadHead {
    BYTE* bytes = nullptr;
    DWORD length = 0;
};

// A kind or pipe read from outside the process may be any number: these tell the ones there are.
constexpr bool IsKnownUsbRequestKind(UsbRequestKind kind) {
    return kind >= UsbRequestKind::BulkIn && kind <= UsbRequestKind::CancelPipe;
}
constexpr bool IsKnownUsbPipe(UsbPipe pipe) {
    return pipe == UsbPipe::BulkIn || pipe == UsbPipe::BulkOut;
}

// One request of the host. It completes exactly once: by its backend, or by the host when it is
// cancelled, its handle is closed or its device goes away, whichever comes first. Later
// completions are ignored, so a backend that answers late never touches memory that the caller
// has taken back. A backend may complete a request from any thread, also inside Submit.
class UsbRequest {
public:
    // Made by the device file. inBuffer (bulk-in) is the caller's buffer of length bytes; the
    // bytes of a bulk-out request are copied here. overlapped and event receive the completion.
    // With a head (bulk-in), the first head.length of the length bytes go there and the rest to
    // inBuffer, which then has room for length - head.length.
    UsbRequest(UsbRequestKind kind, UsbPipe pipe, BYTE* inBuffer, const BYTE* outData, DWORD length,
               OVERLAPPED* overlapped, std::shared_ptr<Event> event, UsbReadHead head = {});
    UsbRequest(const UsbRequest&) = delete;
    UsbRequest& operator=(const UsbRequest&) = delete;

    UsbRequestKind Kind() const { return m_kind; }
    // For the pipe requests, the pipe they act on.
    UsbPipe Pipe() const { return m_pipe; }
    // Bulk-in: the room for data. Bulk-out: the bytes to send. Pipe requests: 0.
    DWORD Length() const { return m_length; }
    const std::vector<BYTE>& OutData() const { return m_outData; }

    // Bulk-in: the device's bytes, of which at most Length() are taken (the read ends when the
    // buffer is full); error 0 for success or a Win32 error. True when this call completed it.
    bool Receive(const BYTE* data, DWORD size, DWORD error = 0);
    // Every request: completes with a Win32 error (0 for success) and, for bulk-out, the bytes the
    // device took (at most Length()). A bulk-in request finished this way received nothing.
    bool Finish(DWORD error, DWORD bytesTransferred = 0);

    bool IsDone() const;
    // Valid once done.
    DWORD Error() const;
    DWORD BytesTransferred() const;

private:
    bool Complete(DWORD error, const BYTE* data, DWORD bytes);

    const UsbRequestKind m_kind;
    const UsbPipe m_pipe;
    const DWORD m_length;
    std::vector<BYTE> m_outData;

    mutable std::mutex m_mutex;
    bool m_bDone = false;
    DWORD m_dwError = 0;
    DWORD m_dwBytes = 0;
    // Given back at completion: nothing of the caller's is kept past it.
    BYTE* m_pInBuffer;
    UsbReadHead m_head;
    OVERLAPPED* m_pOverlapped;
    std::shared_ptr<Event> m_event;
};

class UsbBackend {
public:
    virtual ~UsbBackend() = default;

    // A handle to the device is being opened: 0, or the Win32 error the open fails with
    // (ERROR_FILE_NOT_FOUND when the device is not there, ERROR_ACCESS_DENIED when it refuses).
    virtual DWORD Open() = 0;
    // One handle that Open admitted was closed; its requests have been completed already.
    virtual void Close() = 0;
    // Starts a request; the backend completes it now or later. A request of a kind the backend
    // does not know completes at once with ERROR_INVALID_PARAMETER.
    virtual void Submit(const std::shared_ptr<UsbRequest>& request) = 0;
    // The host gave up a request (cancel, close, device gone) and has completed it already: the
    // backend drops it.
    virtual void Abort(const std::shared_ptr<UsbRequest>& request) = 0;
    // After Abort of these requests: returns once the backend is done with them, so that what the
    // host sends next (a pipe reset) finds no transfer of theirs still under way; within a bound
    // of the backend's own. A backend that drops a request at once returns at once.
    virtual void AwaitAborted(const std::vector<std::shared_ptr<UsbRequest>>& requests) { (void)requests; }
};

// Makes a device interface path of this process open onto the backend. False when the path is
// empty, the backend null or the path attached already (paths compare without case).
bool AttachUsbBackend(std::u16string_view devicePath, std::shared_ptr<UsbBackend> backend);

// The device leaves: new opens of the path fail with ERROR_FILE_NOT_FOUND, its pending requests
// complete with ERROR_DEVICE_NOT_CONNECTED, and so does every later request on a handle still open.
// False when the path is not attached.
bool DetachUsbBackend(std::u16string_view devicePath);

} // namespace platform
