// File mappings over memory: views and their errors, a section that outlives its handle while a
// view holds it, a named section shared with another process, and sections between users.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/kernel32/file/file_mappings.h"
#include "platform/kernel32/file/section.h"
#include "platform/winapi/errors.h"
#include "testing/platform/NamedObjectSupport.h"
#include "testing/platform/ServerPeer.h"

namespace {

using platform_tests::Attributes;
using platform_tests::Handle;
using platform_tests::ServerPeer;

// Exercises file mappings from creation to the last unmapping, both inside this process and
// against peer processes driven by text commands. The peers create, write, read and truncate
// sections under names that the tests also open, so data written on one side must show up on the
// other. Some tests go below the Windows calls and use a section's descriptor directly, to show
// that the limits hold in the kernel too. The offsets are multiples of the granularity below,
// except where a misaligned one is the point.
constexpr DWORD kGranularity = 65536;

// Creates a writable memory-backed section, unnamed when the name is null. The size is split into
// the two halves the call takes: 0x100000 becomes high 0 and low 0x100000.
Handle Section(const char16_t* name, std::uint64_t size) {
    return Handle(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                     static_cast<DWORD>(size >> 32), static_cast<DWORD>(size), name));
}

TEST(FileMappingTest, ViewsOfOneSectionShareTheMemory) {
    Handle section = Section(nullptr, 2 * kGranularity);
    ASSERT_TRUE(section);
    auto* whole = static_cast<char*>(MapViewOfFile(section.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    // A second view of 16 bytes that starts where the upper half of the first one does, so whole +
    // 65536 and upper are the same memory at two addresses.
    auto* upper = static_cast<char*>(MapViewOfFile(section.Get(), FILE_MAP_READ, 0, kGranularity, 16));
    ASSERT_NE(nullptr, whole);
    ASSERT_NE(nullptr, upper);
    // Seven bytes, so that the terminating zero is copied with the six letters and the string
    // comparison below ends there.
    std::memcpy(whole + kGranularity, "raster", 7);
    EXPECT_STREQ("raster", upper);

    EXPECT_TRUE(UnmapViewOfFile(upper + 3)) << "any address inside a view names it";
    // The first call removed the view from the table, so the same view cannot be unmapped twice.
    EXPECT_FALSE(UnmapViewOfFile(upper));
    EXPECT_EQ(ERROR_INVALID_ADDRESS, GetLastError());
    EXPECT_TRUE(UnmapViewOfFile(whole));
}

TEST(FileMappingTest, RequestsThatFail) {
    Handle section = Section(nullptr, 2 * kGranularity);
    ASSERT_TRUE(section);
    // Each row breaks one rule. 4096 is a whole page but no multiple of 65536; 65537 bytes from
    // offset 65536 is one more than remain; offset 131072 leaves nothing to map; and SECTION_QUERY
    // carries neither the read nor the write bit.
    const struct {
        const char* what;
        DWORD access;
        DWORD offset;
        SIZE_T bytes;
        DWORD error;
    } views[] = {
        {"unaligned offset", FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},
        {"past the end", FILE_MAP_READ, kGranularity, kGranularity + 1, ERROR_ACCESS_DENIED},
        {"offset at the end", FILE_MAP_READ, 2 * kGranularity, 0, ERROR_ACCESS_DENIED},
        {"no map access", SECTION_QUERY, 0, 0, ERROR_INVALID_PARAMETER},
    };
    for (const auto& view : views) {
        // Cleared for each row, so that an error left by the row before cannot pass for this one.
        SetLastError(0);
        EXPECT_EQ(nullptr, MapViewOfFile(section.Get(), view.access, 0, view.offset, view.bytes))
            << view.what;
        EXPECT_EQ(view.error, GetLastError()) << view.what;
    }
    EXPECT_EQ(nullptr, MapViewOfFile(nullptr, FILE_MAP_READ, 0, 0, 0));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());

    const struct {
        const char* what;
        HANDLE file;
        DWORD protect;
        DWORD low;
        DWORD error;
    } creates[] = {
        {"size 0", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
        {"read-only", INVALID_HANDLE_VALUE, 0x02, 4096, ERROR_INVALID_PARAMETER},
        {"backed by a file", reinterpret_cast<HANDLE>(8), PAGE_READWRITE, 4096, ERROR_NOT_SUPPORTED},
    };
    for (const auto& create : creates) {
        SetLastError(0);
        EXPECT_EQ(nullptr, CreateFileMappingW(create.file, nullptr, create.protect, 0, create.low, nullptr))
            << create.what;
        EXPECT_EQ(create.error, GetLastError()) << create.what;
    }
    // 0x40000000 in the high half asks for 2 to the power of 62 bytes, which exceeds any host's
    // physical memory, so the request is refused for its size.
    SetLastError(0);
    EXPECT_EQ(nullptr, CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0x40000000, 0,
                                          u"Local\\larger than the host"));
    EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, GetLastError());
    EXPECT_EQ(nullptr, OpenFileMappingW(FILE_MAP_READ, FALSE, u"Local\\no such section"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
}

TEST(FileMappingTest, NamedSectionLivesWhileAViewHoldsIt) {
    char* view = nullptr;
    {
        Handle section = Section(u"Local\\Meta", 0x100000);
        ASSERT_TRUE(section);
        // The name exists by now, so this opens the first section and the 16 is ignored; the
        // handle is valid although the error says ERROR_ALREADY_EXISTS.
        Handle again = Section(u"Local\\Meta", 16);
        ASSERT_TRUE(again);
        EXPECT_EQ(ERROR_ALREADY_EXISTS, again.Error());
        // A length of 0 maps the whole section. Were it only 16 bytes long, the write to its last
        // byte at 0x FFFFF below would fall outside.
        view = static_cast<char*>(MapViewOfFile(again.Get(), FILE_MAP_WRITE, 0, 0, 0));
        ASSERT_NE(nullptr, view);
        view[0x100000 - 1] = 'z'; // the first creation's size
    }
    // Both handles went with the scope above, so the view's reference is the only one left to keep
    // the name open.
    Handle reopened(OpenFileMappingW(FILE_MAP_READ, FALSE, u"Local\\Meta"));
    ASSERT_TRUE(reopened) << "the view keeps the section and its name";
    auto* read = static_cast<const char*>(MapViewOfFile(reopened.Get(), FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ('z', read[0x100000 - 1]);
    EXPECT_TRUE(UnmapViewOfFile(read));
    EXPECT_TRUE(UnmapViewOfFile(view));
}

TEST(FileMappingTest, ReadOnlyHolderCannotWrite) {
    Handle section = Section(u"Local\\read only", kGranularity);
    Handle reader(OpenFileMappingW(FILE_MAP_READ, FALSE, u"Local\\read only"));
    ASSERT_TRUE(section && reader);
    // The name was opened for reading only, so the write bit is missing from this holder's access
    // even though the section was created writable.
    EXPECT_EQ(nullptr, MapViewOfFile(reader.Get(), FILE_MAP_WRITE, 0, 0, 0));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());

    // Nor through the descriptor the server gave it.
    auto mapping = platform::HandleTable::Instance().LookupAs<platform::FileMapping>(reader.Get());
    ASSERT_NE(nullptr, mapping);
    // Calls mmap directly, past the access check in MapViewOfFile. A shared writable mapping needs
    // a descriptor open for writing, so the kernel itself has to refuse.
    void* forged = ::mmap(nullptr, kGranularity, PROT_READ | PROT_WRITE, MAP_SHARED,
                          mapping->GetSection()->Descriptor(), 0);
    EXPECT_EQ(MAP_FAILED, forged);
    if (forged != MAP_FAILED) {
        ::munmap(forged, kGranularity);
    }
}

TEST(FileMappingTest, AnotherProcessReadsWhatOneWrote) {
    ServerPeer peer;
    ASSERT_EQ("ok 0", peer.Run("map.create m 131072 - Local\\VBuffer 1"));
    ASSERT_EQ("ok", peer.Run("map.write m 65540 from-the-peer"));

    Handle mine(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"Local\\VBuffer 1"));
    ASSERT_TRUE(mine);
    // The view starts at 65536, so the peer's write at 65540 appears at view + 4, and the write at
    // view + 100 is read back by the peer at 65636.
    auto* view = static_cast<char*>(MapViewOfFile(mine.Get(), FILE_MAP_ALL_ACCESS, 0, kGranularity, 0));
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(0, std::memcmp(view + 4, "from-the-peer", 13));
    std::memcpy(view + 100, "from-the-test", 13);
    EXPECT_EQ("ok from-the-test", peer.Run("map.read m 65636 13"));
    EXPECT_TRUE(UnmapViewOfFile(view));

    std::uint32_t owner = 0;
    ASSERT_TRUE(platform::GetSectionOwnerUid(mine.Get(), &owner));
    // The peer created the section under the same user as this process, so the owner is this user.
    EXPECT_EQ(::getuid(), owner);
}

TEST(FileMappingTest, OrdinaryUserCannotOpenAnotherUsersSection) {
    // Root is needed to start peers under other user ids.
    KRN_REQUIRE_ROOT();
    // The service runs first, as root: a user may not start a server in a prefix it cannot write.
    Handle mine = Section(u"Local\\service buffer", kGranularity);
    ASSERT_TRUE(mine);
    platform_tests::OpenPrefixToOthers();
    ServerPeer client(ServerPeer::Options{platform_tests::kNobody, std::nullopt});
    ASSERT_EQ("ok 0", client.Run("map.create m 65536 - Local\\client buffer"));

    // The service (root) opens the client's buffer and learns whose it is.
    Handle service(OpenFileMappingW(FILE_MAP_WRITE, FALSE, u"Local\\client buffer"));
    ASSERT_TRUE(service);
    std::uint32_t owner = 0;
    ASSERT_TRUE(platform::GetSectionOwnerUid(service.Get(), &owner));
    EXPECT_EQ(platform_tests::kNobody, owner);

    // Another ordinary user may not, nor the client a section of root's.
    ServerPeer other(ServerPeer::Options{platform_tests::kNobody - 1, std::nullopt});
    EXPECT_EQ("fail 5", other.Run("map.open m 4 Local\\client buffer"));
    // Error 5 is ERROR_ACCESS_DENIED. Creating under a taken name opens the existing section, so
    // it must meet the same check as opening it; otherwise it would be a way round.
    EXPECT_EQ("fail 5", other.Run("map.create m 65536 - Local\\client buffer"));
    EXPECT_EQ("fail 5", client.Run("map.open m 4 Local\\service buffer"));

    // Unless the creator's security lets others in.
    Attributes shared(u"D:(A;;GA;;;SY)(A;;0x4;;;AU)");
    Handle open(CreateFileMappingW(INVALID_HANDLE_VALUE, &shared.value, PAGE_READWRITE, 0, kGranularity,
                                   u"Local\\readable by users"));
    ASSERT_TRUE(open);
    EXPECT_EQ("ok 0", other.Run("map.open r 4 Local\\readable by users"));
    EXPECT_EQ("fail 5", other.Run("map.write r 0 not-allowed"));
}

// A holder with write access could once truncate the memory and kill every writer with SIGBUS;
// the memory is sealed at its size now, for named and unnamed sections alike.
TEST(FileMappingTest, NoHolderCanResizeASection) {
    ServerPeer peer;
    ASSERT_EQ("ok 0", peer.Run("map.create m 131072 - Local\\sealed buffer"));
    Handle mine(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"Local\\sealed buffer"));
    ASSERT_TRUE(mine);
    auto* view = static_cast<char*>(MapViewOfFile(mine.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(nullptr, view);

    // Shrinking to 0 and growing to 262144 are tried apart because each is stopped by a seal of
    // its own; the kernel answers both with EPERM.
    EXPECT_EQ("fail errno " + std::to_string(EPERM), peer.Run("map.truncate m 0"));
    EXPECT_EQ("fail errno " + std::to_string(EPERM), peer.Run("map.truncate m 262144"));
    view[131071] = 'x'; // the last byte is still there: no SIGBUS
    EXPECT_EQ("ok x", peer.Run("map.read m 131071 1"));
    EXPECT_TRUE(UnmapViewOfFile(view));

    // An unnamed section holds its own descriptor instead of one from the server, so its seals are
    // checked separately, with ftruncate called on it directly.
    Handle unnamed = Section(nullptr, kGranularity);
    ASSERT_TRUE(unnamed);
    auto mapping = platform::HandleTable::Instance().LookupAs<platform::FileMapping>(unnamed.Get());
    ASSERT_NE(nullptr, mapping);
    EXPECT_NE(0, ::ftruncate(mapping->GetSection()->Descriptor(), 0));
    EXPECT_EQ(EPERM, errno);
}

} // namespace
