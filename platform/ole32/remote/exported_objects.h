// The objects a local server has handed to its clients, by object number, with the references
// each client connection holds. An object is released (all its interface pointers, on the
// thread that uses this table: the server's main thread) once no connection holds it any more.
// Not locked: only the main thread touches it.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>

#include "platform/ole32/guid_order.h"
#include "platform/ole32/unknown.h"

namespace platform {

using ChannelId = std::uint64_t;

class ExportedObjects {
public:
    ExportedObjects() = default;
    ExportedObjects(const ExportedObjects&) = delete;
    ExportedObjects& operator=(const ExportedObjects&) = delete;

    // Hands the object, given as its interface riid, to the connection: one more reference of
    // the connection's. 0 when the object does not answer IUnknown.
    std::uint64_t Export(void* pointer, REFIID riid, ChannelId channel);

    // The object's interface pointer for riid (asked of the object once, then kept), or null.
    // *result is the object's answer to the question (E_NOINTERFACE, ...); RPC_E_DISCONNECTED
    // for an object the table does not hold, or that the connection holds no reference to.
    void* Interface(std::uint64_t object, REFIID riid, ChannelId channel, HRESULT* result);

    // The connection lets go of some of its references (never more than it holds).
    void Release(std::uint64_t object, ChannelId channel, std::uint64_t count);
    // The connection has closed: every reference it held goes.
    void ReleaseChannel(ChannelId channel);

    std::size_t Count() const { return m_objects.size(); }

private:
    struct Entry {
        IUnknown* identity = nullptr;
        std::map<IID, void*, GuidLess> interfaces;
        std::map<ChannelId, std::uint64_t> references;
    };

    void Drop(std::uint64_t object);

    std::unordered_map<std::uint64_t, Entry> m_objects;
    std::map<IUnknown*, std::uint64_t> m_byIdentity;
    std::uint64_t m_next = 1;
};

} // namespace platform
