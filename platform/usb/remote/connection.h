// One process's connection to a served USB backend (remote/link.h). The host's threads send
// on it, and the server's answers complete the host's requests, a read's bytes copied from the
// transfer area the server passed at the hello. A thread that submits a request reads the answers
// itself for a moment (most come back within it), so that a request costs it one wake-up and
// wakes no other thread; a request still running after that moment, and every answer while no
// submitting thread reads, is the reader thread's, which otherwise sleeps until the link ends. The reader
// holds the connection until the socket ends, so nothing waits for it to stop: shutting the connection down
// is enough. When the server goes, every request still running completes with ERROR_DEVICE_NOT_CONNECTED and
// the gone handler runs once. A cancel returns once the server's backend has given the request back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event_fd.h"
#include "platform/core/unique_fd.h"
#include "platform/usb/backend.h"
#include "platform/usb/remote/message_stream.h"
#include "platform/usb/remote/protocol.h"
#include "platform/usb/remote/transfer_area.h"
#include "platform/winapi/types.h"

namespace platform {

class RemoteUsbConnection : public std::enable_shared_from_this<RemoteUsbConnection> {
public:
    // Connects and greets the server of the path: null when no process serves it.
    static std::shared_ptr<RemoteUsbConnection> Connect(std::u16string_view devicePath);

    RemoteUsbConnection(UniqueFd socket, usb_remote::TransferArea area);
    RemoteUsbConnection(const RemoteUsbConnection&) = delete;
    RemoteUsbConnection& operator=(const RemoteUsbConnection&) = delete;

    // Set before Start; runs on the reader thread once the server has gone.
    void SetGoneHandler(std::function<void()> handler);
    // Starts the reader. False when it could not: the connection is then gone already.
    bool Start();
    // Ends the connection; the reader finishes on its own.
    void Shutdown();

    // The backend's calls, forwarded.
    DWORD Open();
    void Close();
    void Submit(const std::shared_ptr<UsbRequest>& request);
    void Abort(const std::shared_ptr<UsbRequest>& request);
    // Returns once the server has answered the aborts of these requests (its backend gave them
    // back), the connection has gone, or kLinkTimeoutMs has passed.
    void AwaitAborted(const std::vector<std::shared_ptr<UsbRequest>>& requests);

private:
    template <class Record> bool Send(const Record& record);
    // Sends a submit with the count of bulk-in completions taken so far.
    bool SendSubmit(usb_remote::SubmitMessage submit);
    // The reader thread's loop.
    void Read();
    // Reads the answers on the submitting thread until the request is done or the moment is
    // over; afterwards the reader thread takes over what still runs.
    void ReadInline(const UsbRequest& request);
    // Receives and dispatches one message; false when the connection must end. Under m_readMutex.
    bool ReadOne();
    // Dispatches the messages read ahead whole, which no poll of the socket would announce: done
    // before the read lock goes, so that none waits while nobody reads. False as ReadOne.
    bool ReadHeld();
    // Whether the reader thread must watch for answers: something runs that no submitting thread
    // reads for. Under m_mutex.
    bool ReaderOwesAnswers() const;
    // Has the reader thread look again at what it must watch.
    void WakeReader();
    // False for a message the server has no business sending, or one that does not decode.
    bool Dispatch(usb_remote::MessageType type, std::span<const BYTE> record);
    // False for a read whose bytes lie outside the transfer area.
    bool Complete(const usb_remote::CompletionMessage& completion);
    void Die();

    UniqueFd m_socket;
    std::mutex m_sendMutex; // one message at a time on the socket
    // One thread at a time receives: the reader thread, or a submitting thread reading inline.
    std::mutex m_readMutex;
    // Set by WakeReader.
    EventFd m_wake{0, false};

    std::mutex m_mutex;
    std::condition_variable m_answered;
    bool m_bGone = false;
    // A submitting thread reads the answers now.
    bool m_bInlineReader = false;
    std::uint64_t m_nextId = 1;
    std::map<std::uint64_t, std::shared_ptr<UsbRequest>> m_running;
    std::map<std::uint64_t, std::optional<DWORD>> m_openAnswers;
    // Requests aborted whose abort the server has not answered yet, by id.
    std::map<std::uint64_t, const UsbRequest*> m_aborting;
    std::function<void()> m_onGone;
    // The receiving thread's room for the server's records, and the messages it read ahead.
    usb_remote::RecordBuffer m_record;
    usb_remote::MessageStream m_stream;
    const usb_remote::TransferArea m_area;
    // The bulk-in completions the reader has taken: every submit tells the server, which then
    // reuses their rooms.
    std::atomic<std::uint64_t> m_consumed{0};
};

} // namespace platform
