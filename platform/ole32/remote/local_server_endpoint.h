// The serving half of a local server process: the endpoint (a Unix stream socket in the prefix)
// where its clients connect, one reader thread per client connection, and the main thread that
// runs every request. The main thread is the thread that made the endpoint (the first
// CoRegisterClassObject); requests reach it as posted messages to a message-only window of its
// own and run when it dispatches messages, one at a time, as in a single-threaded apartment. A
// request that waits while dispatching messages (WaitWithMessageLoop) lets the next ones run in
// the meantime. Object creation, every call and every release run there, the releases of a
// client whose connection closed included.
//
// Its threads: the accepting thread belongs to the endpoint, which ends and joins it when it
// stops; each reader thread holds the endpoint and its connection by shared ownership, and the
// stop shuts each connection down and waits (bounded) for its reader to end.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/event_fd.h"
#include "platform/core/unique_fd.h"
#include "platform/ole32/remote/channel_requests.h"
#include "platform/ole32/remote/exported_objects.h"
#include "platform/winapi/types.h"

namespace platform {

class LocalServerEndpoint : public std::enable_shared_from_this<LocalServerEndpoint> {
public:
    // The process's endpoint, made on the calling thread when there is none (the first time, or
    // the first time after a stop); null with *error set when it cannot be made.
    static std::shared_ptr<LocalServerEndpoint> ForProcess(HRESULT* error);

    // Stops the process's endpoint, when there is one: see platform::StopLocalServer.
    static void StopForProcess();

    // Ends the accepting thread; a stopped endpoint has ended it already.
    ~LocalServerEndpoint();
    LocalServerEndpoint(const LocalServerEndpoint&) = delete;
    LocalServerEndpoint& operator=(const LocalServerEndpoint&) = delete;

    const std::string& Path() const { return m_path; }
    DWORD MainThreadId() const { return m_mainThread; }

private:
    struct Channel {
        ChannelId id = 0;
        UniqueFd socket;
        std::mutex sendMutex;
        pid_t processId = 0;
        uid_t userId = 0;
    };

    struct Task {
        std::shared_ptr<Channel> channel;
        std::vector<std::uint8_t> frame; // empty: the connection has closed
    };

    LocalServerEndpoint() = default;
    HRESULT Start();
    void AcceptConnections();
    void Admit(UniqueFd socket);
    void ReadRequests(const std::shared_ptr<Channel>& channel);
    // The stop in its two halves: no more connections (quick), then the end of those there are.
    void StopListening();
    void EndConnections();
    // On the main thread, after the stop: what the closed connections left runs now.
    void RunClosings();
    bool Drained();
    // False when the queue is full (a closing connection always fits).
    bool Queue(Task task);
    void RunOne();
    void Serve(const std::shared_ptr<Channel>& channel, const std::vector<std::uint8_t>& frame);

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::string m_path;
    UniqueFd m_listener;
    EventFd m_stop{0, false};
    HWND m_window = nullptr;
    DWORD m_mainThread = 0;
    ChannelId m_nextChannel = 1; // the accepting thread's
    std::thread m_acceptThread;

    std::mutex m_channelsMutex;
    std::condition_variable m_readerEnded;
    std::map<ChannelId, std::shared_ptr<Channel>> m_channels; // those whose reader runs
    bool m_stopping = false;

    std::mutex m_queueMutex;
    std::deque<Task> m_tasks;
    std::size_t m_posted = 0; // run messages in the main thread's queue
    bool m_stopped = false;   // requests left in the queue are not run

    ExportedObjects m_exports; // the main thread's
    ChannelRequests m_requests{m_exports};
};

} // namespace platform
