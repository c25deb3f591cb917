// The serving side of one client connection to a served USB backend (remote/link.h): a thread
// that reads the client's messages, plays them on the backend, and sends each request's completion
// back as soon as the backend has completed it. An abort is answered once the backend has given
// the request back, and the client's next messages wait for that. A bulk-in request is given a
// room of the connection's transfer area to be read into, and its completion only names the room.
// When the connection ends, for whatever reason, what the client left behind is undone on the
// backend: its running requests are aborted and its open handles closed.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/unique_fd.h"
#include "platform/usb/backend.h"
#include "platform/usb/remote/message_stream.h"
#include "platform/usb/remote/protocol.h"
#include "platform/usb/remote/transfer_area.h"
#include "platform/usb/remote/transfer_rooms.h"

namespace platform {

class Event;

class UsbRemoteSession {
public:
    // stopFd: readable once the server stops.
    UsbRemoteSession(UniqueFd socket, std::u16string devicePath, std::shared_ptr<UsbBackend> backend,
                     int stopFd);
    // Waits for the thread, which ends at the latest when the server's stop descriptor is set.
    ~UsbRemoteSession();
    UsbRemoteSession(const UsbRemoteSession&) = delete;
    UsbRemoteSession& operator=(const UsbRemoteSession&) = delete;

    // Starts the session's thread; false when it cannot.
    bool Start();
    // Serves the connection on the calling thread until it ends, in place of Start, for a caller
    // that has a thread to give it; false at once when it cannot, the connection then closed.
    bool Serve();
    bool IsFinished() const { return m_bFinished; }

private:
    struct Running {
        std::optional<std::uint64_t> room; // a bulk-in request's, in the transfer area
        std::shared_ptr<UsbRequest> request;
    };

    void Run();
    // Receives the message the socket announced and the others read ahead with it, and handles
    // them; false when the connection must end.
    bool HandleMessages();
    // False when the connection must end.
    bool Handle(usb_remote::MessageType type, std::span<const BYTE> record);
    bool Greet(const usb_remote::HelloMessage& hello);
    bool OpenClientHandle(const usb_remote::OpenMessage& open);
    void CloseClientHandle();
    bool Submit(const usb_remote::SubmitMessage& submit);
    // Answers once the backend is done with the request; false when the answer cannot be sent.
    bool Abort(std::uint64_t id);
    bool SendCompletions();
    // Sends the completion of a request that is done and forgets it; false when the send failed.
    bool SendCompletion(std::map<std::uint64_t, Running>::iterator running);
    // Answers a request that cannot be run with a completion that says why.
    bool Refuse(const usb_remote::SubmitMessage& submit, DWORD error);
    template <class Record> bool Answer(const Record& record);
    void UndoClient();

    UniqueFd m_socket;
    const std::u16string m_devicePath;
    const std::shared_ptr<UsbBackend> m_backend;
    const int m_stopFd;
    // Set by every request of this client when it completes.
    std::shared_ptr<Event> m_completed;

    // Touched by the session's thread only.
    bool m_bGreeted = false;
    std::size_t m_openHandles = 0;
    std::map<std::uint64_t, Running> m_running;
    usb_remote::TransferArea m_area;
    usb_remote::TransferRooms m_rooms{usb_remote::kTransferAreaBytes};
    usb_remote::RecordBuffer m_record;
    usb_remote::MessageStream m_stream;

    std::atomic<bool> m_bFinished{false};
    std::thread m_thread;
};

} // namespace platform
