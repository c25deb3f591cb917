// One named shared buffer as this process holds it: the section's handle and one view of the
// whole section, mapped for the object's life. The section starts with a header that names the
// buffer and gives the size of its data, which follow at a fixed offset; the header is read once
// when the buffer is attached and checked against the size the platform reports for the section.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/winapi/types.h"

namespace rastermm {

class SharedSection {
public:
    ~SharedSection();
    SharedSection(const SharedSection&) = delete;
    SharedSection& operator=(const SharedSection&) = delete;

    // A new buffer of dataSize bytes named by MakeUniqueBufferName(baseName). Inside a call from
    // another process it also grants the caller's account. An HRESULT on failure.
    static HRESULT Create(std::u16string_view baseName, std::uint64_t dataSize,
                          std::unique_ptr<SharedSection>* section);
    // The existing buffer of that full name: the open's error as an HRESULT, or E_INVALIDARG
    // when the section does not hold a sound header naming it.
    static HRESULT Open(std::u16string_view name, std::unique_ptr<SharedSection>* section);

    const std::u16string& Name() const { return m_name; }
    std::uint8_t* Data() const { return m_view + kDataOffset; }
    std::uint64_t DataSize() const { return m_dataSize; }

    // Where the data begin in the section: one page, for the header.
    static constexpr std::uint64_t kDataOffset = 4096;

private:
    SharedSection(HANDLE mapping, std::uint8_t* view, std::u16string name, std::uint64_t dataSize);

    HANDLE m_mapping;
    std::uint8_t* m_view;
    std::u16string m_name;
    std::uint64_t m_dataSize;
};

} // namespace rastermm
