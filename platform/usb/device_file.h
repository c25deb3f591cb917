// Device files: CreateFileW on a device interface path gives a handle to the device attached there
// (backend.h), and overlapped ReadFile, WriteFile and DeviceIoControl run on it as on the
// still-image USB driver: bulk transfers go pending (ERROR_IO_PENDING) and complete through the
// event of their OVERLAPPED record; CancelIo completes the calling thread's pending requests
// with ERROR_OPERATION_ABORTED at once, so that neither the record nor the buffer is touched
// after it has returned, and returns once the device has given them back (within a bound), so
// that a pipe reset sent next finds the pipe idle.
//
// Only what the system uses is here: no ordinary files, overlapped requests only (each with an
// event), and the driver's two pipe requests (still_image.h).
#pragma once

#include "platform/winapi/access_rights.h"
#include "platform/winapi/overlapped.h"
#include "platform/winapi/types.h"

constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

// A device interface path that names no attached device fails with ERROR_FILE_NOT_FOUND, one whose
// access or sharing conflicts with a handle already open with ERROR_SHARING_VIOLATION, one that the
// device refuses with the device's error (ERROR_ACCESS_DENIED). Other paths: ERROR_NOT_SUPPORTED.
// dwCreationDisposition must be OPEN_EXISTING.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

// The count, when given, is set to 0 first. A handle without read (write) access fails with
// ERROR_ACCESS_DENIED, a closed one with ERROR_INVALID_HANDLE, a device that has gone with
// ERROR_DEVICE_NOT_CONNECTED; otherwise the request goes pending. A zero-length request completes
// at once without reaching the device.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped);
// The platform's own, for a driver whose device frames its data behind a header: one bulk-in
// transfer of nHeadBytes + nNumberOfBytesToRead bytes, as ReadFile, whose first nHeadBytes land
// in lpHead and the rest in lpBuffer, so that the data reaches its place without another copy.
// The count is the bytes of both. A sum beyond a DWORD fails with ERROR_INVALID_PARAMETER.
BOOL ReadFileWithHead(HANDLE hFile, LPVOID lpHead, DWORD nHeadBytes, LPVOID lpBuffer,
                      DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped);

// IOCTL_RESET_PIPE and IOCTL_CANCEL_IO with a 4-byte pipe type as input; any other code fails with
// ERROR_INVALID_FUNCTION, a missing or unknown pipe type with ERROR_INVALID_PARAMETER. Answers at
// once when the device does, else goes pending. Cancelling a pipe first completes every pending
// transfer of that pipe, on every handle of the device, with ERROR_OPERATION_ABORTED.
BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                     LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                     LPOVERLAPPED lpOverlapped);

// Without bWait a request still running fails with ERROR_IO_INCOMPLETE; with it the call waits for
// the request's event. The count pointer may be null.
BOOL GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped, LPDWORD lpNumberOfBytesTransferred,
                         BOOL bWait);

// The requests that the calling thread issued on the handle.
BOOL CancelIo(HANDLE hFile);
