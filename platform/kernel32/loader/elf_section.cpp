// Reading an ELF file's section headers and names, bounded, to find and read one section.
#include "platform/kernel32/loader/elf_section.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Bounds on what a well-formed module has: section headers and section names.
constexpr std::size_t kMaxSections = 4096;
// Limits the buffer that is allocated from the file's own sh_size, before the read checks that
// size against the file.
constexpr std::size_t kMaxSectionNamesBytes = 1024 * 1024;

// Owns the descriptor of one file opened for reading. It cannot be copied, since two destructors
// would then close the same descriptor.
class ElfFile {
public:
    explicit ElfFile(const std::string& hostPath) : m_fd(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        // If fstat fails, m_size stays 0 and Read refuses every request for one or more bytes. If
        // open failed, neither fstat nor close runs, so errno still holds the reason from open.
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0) {
            m_size = static_cast<std::uint64_t>(st.st_size);
        }
    }
    ~ElfFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }

    // Reads exactly size bytes at offset, which must lie inside the file.
    bool Read(std::uint64_t offset, std::size_t size, void* buffer) const {
        // Subtracting after the first test avoids an offset + size that could wrap. With a file of
        // 100 bytes, offset 96 and size 8, only 4 bytes remain and the read is refused.
        if (offset > m_size || size > m_size - offset) {
            return false;
        }
        std::size_t done = 0;
        while (done < size) {
            // pread may return fewer bytes than asked, so the loop continues at offset + done
            // until the whole range is there.
            const ssize_t n = ::pread(m_fd, static_cast<char*>(buffer) + done, size - done,
                                      static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // Zero means the file ended early, for example because it shrank after its size was
            // taken.
            if (n <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int m_fd;
    std::uint64_t m_size = 0;
};

bool ValidHeader(const Elf64_Ehdr& header) {
    // The entry size must equal Elf64_Shdr because the table is read straight into an array of
    // that type. The last test keeps the name table's index in range and also rejects a file with
    // no section headers.
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
           header.e_ident[EI_DATA] == ELFDATA2LSB && header.e_shentsize == sizeof(Elf64_Shdr) &&
           header.e_shnum <= kMaxSections && header.e_shstrndx < header.e_shnum;
}

bool NameAt(const std::vector<char>& names, std::uint32_t offset, std::string_view wanted) {
    if (offset >= names.size()) {
        return false;
    }
    const char* name = names.data() + offset;
    const std::size_t room = names.size() - offset;
    // The search for the terminator stops at the end of the table, so an unterminated last name is
    // compared by the bytes that are left.
    const void* end = std::memchr(name, 0, room);
    const std::size_t length =
        end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - name) : room;
    return std::string_view(name, length) == wanted;
}

} // namespace

ElfSectionResult ReadElfSection(const std::string& hostPath, std::string_view sectionName,
                                std::size_t maxBytes, std::string& content) {
    const ElfFile file(hostPath);
    if (!file.IsOpen()) {
        return ElfSectionResult::Unreadable;
    }
    Elf64_Ehdr header{};
    if (!file.Read(0, sizeof header, &header) || !ValidHeader(header)) {
        return ElfSectionResult::NotElf;
    }
    // ValidHeader has limited the count to 4096, so this allocation is at most 4096 * 64 bytes, or
    // 256 KiB.
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!file.Read(header.e_shoff, sections.size() * sizeof(Elf64_Shdr), sections.data())) {
        return ElfSectionResult::NotElf;
    }
    const Elf64_Shdr& namesSection = sections[header.e_shstrndx];
    if (namesSection.sh_size > kMaxSectionNamesBytes) {
        return ElfSectionResult::NotElf;
    }
    std::vector<char> names(namesSection.sh_size);
    if (!file.Read(namesSection.sh_offset, names.size(), names.data())) {
        return ElfSectionResult::NotElf;
    }
    for (const Elf64_Shdr& section : sections) {
        if (!NameAt(names, section.sh_name, sectionName)) {
            continue;
        }
        // A SHT_NOBITS section has a size but no bytes in the file. The first section with the
        // wanted name decides the result; later ones of that name are not tried.
        if (section.sh_type == SHT_NOBITS || section.sh_size > maxBytes) {
            return ElfSectionResult::NoSection;
        }
        // The content is resized before the read, so it is meaningful only when the result is
        // Found.
        content.resize(section.sh_size);
        return file.Read(section.sh_offset, content.size(), content.data()) ? ElfSectionResult::Found
                                                                            : ElfSectionResult::NotElf;
    }
    return ElfSectionResult::NoSection;
}

} // namespace platform
