// What the handle and the views of one file mapping share: the memory's descriptor and, for a
// named section, the server's holding. Whoever holds the last reference lets both go.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/kernel_object.h"
#include "platform/core/server_client/server_holding.h"
#include "platform/core/unique_fd.h"
#include "platform/winapi/access_rights.h"

namespace platform {

class Section {
public:
    // An unnamed section of this process.
    Section(UniqueFd memory, std::uint64_t size, std::uint32_t ownerUid, ACCESS_MASK access)
        : m_memory(std::move(memory)), m_size(size), m_ownerUid(ownerUid), m_access(access) {}
    // A named section that the server owns.
    explicit Section(std::unique_ptr<ServerHolding> holding)
        : m_holding(std::move(holding)), m_size(m_holding->Info().size),
          m_ownerUid(m_holding->Info().ownerUid), m_access(m_holding->Info().access) {}

    int Descriptor() const { return m_holding != nullptr ? m_holding->Descriptor() : m_memory.Get(); }
    std::uint64_t Size() const { return m_size; }
    std::uint32_t OwnerUid() const { return m_ownerUid; }
    ACCESS_MASK Access() const { return m_access; }

private:
    std::unique_ptr<ServerHolding> m_holding;
    UniqueFd m_memory;
    const std::uint64_t m_size;
    const std::uint32_t m_ownerUid;
    const ACCESS_MASK m_access;
};

// The kernel object behind a file-mapping handle; it cannot be waited on.
class FileMapping final : public KernelObject {
public:
    explicit FileMapping(std::shared_ptr<Section> section) : m_section(std::move(section)) {}
    const std::shared_ptr<Section>& GetSection() const { return m_section; }

private:
    std::shared_ptr<Section> m_section;
};

} // namespace platform
