// The objects that the server owns on behalf of the processes of the prefix: events, semaphores
// and sections. An object lives while any holding of any client keeps it; its name goes with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/advapi32/object_security.h"
#include "platform/core/server_client/server_protocol.h"

namespace platform::server {

class ObjectDirectory;

class NamedObject : public std::enable_shared_from_this<NamedObject> {
public:
    NamedObject(protocol::ObjectKind kind, std::vector<AccessEntry> accessList, std::uint32_t ownerUid)
        : m_kind(kind), m_accessList(std::move(accessList)), m_ownerUid(ownerUid) {}
    virtual ~NamedObject();
    NamedObject(const NamedObject&) = delete;
    NamedObject& operator=(const NamedObject&) = delete;

    protocol::ObjectKind Kind() const { return m_kind; }
    const std::vector<AccessEntry>& AccessList() const { return m_accessList; }
    std::uint32_t OwnerUid() const { return m_ownerUid; }

private:
    friend class ObjectDirectory;

    const protocol::ObjectKind m_kind;
    const std::vector<AccessEntry> m_accessList;
    const std::uint32_t m_ownerUid;
    ObjectDirectory* m_directory = nullptr; // where the name is entered, while it is
    std::u16string m_key;
};

} // namespace platform::server
