// A client process's connection to one local server's endpoint, shared by every proxy to that
// server. Any thread may send a request; one reader thread hands each answer to the thread that
// waits for it, so calls from several threads are in flight at once. When the server goes (its
// process died, or it closed the connection), every waiting call and every later one answers
// HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE); the wait for an answer has no other limit, as a
// call may legitimately wait long in the server (a lock wait).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/unique_fd.h"
#include "platform/ole32/remote/channel_frame.h"

namespace platform {

class RemoteObject;

class ChannelConnection {
public:
    // The process's live connection to the endpoint (a host socket path), made when there is
    // none or the last one broke. Null with *error HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE)
    // when nothing listens there.
    static std::shared_ptr<ChannelConnection> ToEndpoint(const std::string& endpoint, HRESULT* error);

    explicit ChannelConnection(UniqueFd socket);
    // A connection whose answers the caller reads on a thread it gives (ReadAnswers), in place of
    // the reader thread the connection starts; that call must have returned before the
    // connection is destroyed.
    struct CallerReads {};
    ChannelConnection(UniqueFd socket, CallerReads);
    ~ChannelConnection();
    ChannelConnection(const ChannelConnection&) = delete;
    ChannelConnection& operator=(const ChannelConnection&) = delete;

    // One request and its answer: S_OK and the answer's body, the server's RPC failure, or the
    // connection's.
    HRESULT Request(ChannelKind kind, std::uint64_t object, const GUID& iid, std::uint32_t slot,
                    const std::vector<std::uint8_t>& body, std::vector<std::uint8_t>* answer);
    // A request without an answer (a release); lost quietly when the connection is broken.
    void Notify(ChannelKind kind, std::uint64_t object, const std::vector<std::uint8_t>& body);

    bool Broken();

    // Hands each answer to the call that waits for it until the connection ends, then breaks it.
    void ReadAnswers();

    // The proxies of this connection's remote objects, by object number (RemoteObject's).
    std::mutex& ObjectsMutex() { return m_objectsMutex; }
    std::unordered_map<std::uint64_t, RemoteObject*>& Objects() { return m_objects; }

private:
    struct PendingCall {
        bool answered = false;
        HRESULT status = S_OK;
        std::vector<std::uint8_t> body;
    };

    void Break();

    UniqueFd m_socket;
    std::mutex m_sendMutex;

    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::unordered_map<std::uint64_t, PendingCall*> m_pending;
    std::uint64_t m_nextCall = 1;
    bool m_broken = false;

    std::mutex m_objectsMutex;
    std::unordered_map<std::uint64_t, RemoteObject*> m_objects;

    std::thread m_reader;
};

} // namespace platform
