// SharedSection: a new section under a fresh random name or an existing one opened by name, mapped whole, its
// header checked.
#include "hal/rastermm/SharedSection.h"

#include <cstring>

#include "hal/rastermm/BufferName.h"
#include "hal/rastermm/BufferSecurity.h"
#include "hal/rastermm/SectionHeader.h"
#include "interfaces/SharedMemoryRange.h"
#include "platform/kernel32/file/file_mappings.h"
#include "platform/ole32/com_errors.h"
#include "platform/win32.h"

namespace rastermm {
namespace {

// A fresh random name that is taken already is tried again this often.
constexpr int kNameAttempts = 4;

// A failed call that left no error code still has to report failure: HRESULT_FROM_WIN32(0) would
// be S_OK.
HRESULT LastErrorResult() {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// A length of 0 maps from the offset to the end of the section. The result is null on failure,
// with the reason in the last error.
std::uint8_t* MapWhole(HANDLE mapping) {
    return static_cast<std::uint8_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
}

} // namespace

SharedSection::SharedSection(HANDLE mapping, std::uint8_t* view, std::u16string name, std::uint64_t dataSize)
    : m_mapping(mapping), m_view(view), m_name(std::move(name)), m_dataSize(dataSize) {}

// Pointers obtained from Data() end with this object. Create and Open construct it only after both
// the handle and the view exist, so neither needs a null check.
SharedSection::~SharedSection() {
    UnmapViewOfFile(m_view);
    CloseHandle(m_mapping);
}

HRESULT SharedSection::Create(std::u16string_view baseName, std::uint64_t dataSize,
                              std::unique_ptr<SharedSection>* section) {
    // The section is the header page plus the data: 0x100000 data bytes need 0x101000. A sum that
    // does not fit 64 bits is refused here, before it could wrap into a small section.
    std::uint64_t sectionSize = 0;
    if (!IsValidBufferBaseName(baseName) || dataSize == 0 ||
        !krn_interfaces::CheckedEnd(kDataOffset, dataSize, &sectionSize)) {
        return E_INVALIDARG;
    }
    BufferSecurity security;
    if (!security.Ok()) {
        return E_OUTOFMEMORY;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::u16string name = MakeUniqueBufferName(baseName);
        HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, security.Attributes(), PAGE_READWRITE,
                                            static_cast<DWORD>(sectionSize >> 32),
                                            static_cast<DWORD>(sectionSize), name.c_str());
        if (mapping == nullptr) {
            return LastErrorResult();
        }
        // An existing name also yields a valid handle, and only the last error tells the two cases
        // apart. It must be read before another call can overwrite it.
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(mapping); // somebody else's: never use a buffer this call did not make
            continue;
        }
        std::uint8_t* view = MapWhole(mapping);
        if (view == nullptr) {
            // The error is taken before CloseHandle, which may change it.
            const HRESULT hr = LastErrorResult();
            CloseHandle(mapping);
            return hr;
        }
        const SectionHeader header = MakeSectionHeader(name, kDataOffset, dataSize);
        // The header takes 560 bytes, well within its page of 4096. The data behind it need no
        // clearing, since a new section backed by the paging file starts as zeros.
        std::memcpy(view, &header, sizeof header);
        section->reset(new SharedSection(mapping, view, std::move(name), dataSize));
        return S_OK;
    }
    return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
}

HRESULT SharedSection::Open(std::u16string_view name, std::unique_ptr<SharedSection>* section) {
    // The longest name accepted has 263 characters, because the header field must also hold the
    // terminator.
    if (name.empty() || name.size() >= kBufferNameCapacity) {
        return E_INVALIDARG;
    }
    const std::u16string text(name);
    HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, text.c_str());
    if (mapping == nullptr) {
        return LastErrorResult();
    }
    std::uint64_t sectionSize = 0;
    // This check comes before the header is read: copying 560 bytes out of a shorter section would
    // run past its end.
    if (!platform::GetSectionSize(mapping, &sectionSize) || sectionSize < kDataOffset) {
        CloseHandle(mapping);
        return E_INVALIDARG;
    }
    std::uint8_t* view = MapWhole(mapping);
    if (view == nullptr) {
        const HRESULT hr = LastErrorResult();
        CloseHandle(mapping);
        return hr;
    }
    SectionHeader header{};
    std::memcpy(&header, view, sizeof header); // once: the other side may change it meanwhile
    if (!SectionHeaderIsSound(header, sectionSize, kDataOffset, name)) {
        UnmapViewOfFile(view);
        CloseHandle(mapping);
        return E_INVALIDARG;
    }
    // The data size comes from the checked local copy, so later writes to the shared header cannot
    // change what DataSize() returns.
    section->reset(new SharedSection(mapping, view, text, header.dataSize));
    return S_OK;
}

} // namespace rastermm
