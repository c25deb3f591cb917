// The raster memory manager in one process: buffers made and attached by name, raster blocks
// over them, and buffers that somebody else wrote badly, refused on attach and on map.
#include <gtest/gtest.h>

#include <cstring>

#include "hal/rastermm/BufferName.h"
#include "hal/rastermm/RasterBlocksLayout.h"
#include "hal/rastermm/RasterMemoryModule.h"
#include "hal/rastermm/SectionHeader.h"
#include "hal/rastermm/SharedSection.h"
#include "hal/rastermm/tests/RasterMemoryFixture.h"
#include "interfaces/ScanLLD.h"
#include "platform/kernel32/file/file_mappings.h"
#include "platform/win32.h"

namespace {

using rastermm_tests::Make;
using rastermm_tests::NameOf;
using rastermm_tests::RasterMemoryTest;
using rastermm_tests::Text;

// Exercises buffers and raster blocks inside one process, first as a caller would use them and
// then against shared memory that was altered. The early tests cover names, ranges, moving between
// blocks and descriptor fields. Later ones either write a section with a chosen header and attach
// to it by name, or format a layout in a real buffer, spoil one value and lay blocks over it.
// HostileLayoutTest holds the buffer and a raw pointer to its data for that second kind, so its
// tests can write to the same bytes the blocks read.
TEST_F(RasterMemoryTest, TwoBuffersAskedForByOneNameAreTwoBuffers) {
    IVBuffer* first = Make<IVBuffer>(CLSID_VBuffer);
    IVBuffer* second = Make<IVBuffer>(CLSID_VBuffer);
    ASSERT_EQ(first->Create(0x100000, Text(u"Meta")), S_OK);
    ASSERT_EQ(second->Create(0x100000, Text(u"Meta")), S_OK);
    const std::u16string name = NameOf(first);
    EXPECT_EQ(name.rfind(u"Global\\Meta.", 0), 0u);
    EXPECT_NE(name, NameOf(second));

    ULONGLONG size = 0;
    ASSERT_EQ(first->get_Size(&size), S_OK);
    EXPECT_EQ(size, 0x100000u);
    BYTE* view = nullptr;
    ASSERT_EQ(first->MapView(0, size, &view), S_OK);
    // The first and last bytes are written, so a view shorter than the buffer would show up at its
    // far end.
    view[0] = 0x5A;
    view[size - 1] = 0xA5;
    EXPECT_EQ(first->UnmapView(view), S_OK);
    BYTE* other = nullptr;
    ASSERT_EQ(second->MapView(0, 1, &other), S_OK);
    EXPECT_EQ(other[0], 0) << "the second buffer is not the first";

    // A buffer attached by name sees the same bytes, through its own view.
    IVBuffer* attached = Make<IVBuffer>(CLSID_VBuffer);
    ASSERT_EQ(attached->put_Name(Text(name)), S_OK);
    EXPECT_EQ(NameOf(attached), name);
    BYTE* seen = nullptr;
    // A view of the last byte alone: offset 0xFFFFF, length 1, ending exactly at the buffer's size
    // of 0x100000.
    ASSERT_EQ(attached->MapView(size - 1, 1, &seen), S_OK);
    EXPECT_EQ(*seen, 0xA5);

    // Every view is a pointer into the one view the buffer keeps mapped.
    BYTE* later = nullptr;
    ASSERT_EQ(first->MapView(100, 16, &later), S_OK);
    EXPECT_EQ(later, view + 100);

    // Views within the buffer only.
    BYTE* none = reinterpret_cast<BYTE*>(1);
    // The pointer starts out non-null, so the next check proves that a refused call clears it. A
    // start equal to the size leaves no room even for one byte.
    EXPECT_EQ(first->MapView(size, 1, &none), E_INVALIDARG);
    EXPECT_EQ(none, nullptr);
    // 1 plus the largest 64-bit value wraps to 0, which a plain comparison of the sum with the
    // size would accept.
    EXPECT_EQ(first->MapView(1, ~0ULL, &none), E_INVALIDARG) << "a size that wraps";
    EXPECT_EQ(first->UnmapView(view + size + 1), E_INVALIDARG);

    attached->Release();
    second->Release();
    first->Release();
}

TEST_F(RasterMemoryTest, BadNamesAndMissingBuffersAreRefused) {
    IVBuffer* buffer = Make<IVBuffer>(CLSID_VBuffer);
    EXPECT_EQ(buffer->Create(16, Text(u"")), E_INVALIDARG);
    EXPECT_EQ(buffer->Create(16, Text(u"a\\b")), E_INVALIDARG);
    // A null BSTR is refused just like the empty name above.
    EXPECT_EQ(buffer->Create(16, nullptr), E_INVALIDARG);
    EXPECT_EQ(buffer->Create(0, Text(u"Meta")), E_INVALIDARG);
    EXPECT_EQ(buffer->Create(16, Text(std::u16string(rastermm::kMaxBufferBaseName + 1, u'x'))), E_INVALIDARG);
    // The name is well formed, so the attempt gets as far as opening the section, and the error
    // from there comes back unchanged.
    EXPECT_EQ(buffer->put_Name(Text(u"Global\\NoSuchBuffer")), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    ULONGLONG size = 1;
    // After all these refusals the object still has no buffer, so asking for its size is a call
    // out of order and not a size of 0.
    EXPECT_EQ(buffer->get_Size(&size), E_UNEXPECTED);
    buffer->Release();
}

TEST_F(RasterMemoryTest, BlocksMoveToTheLastAndNoFurther) {
    IRasterBlocks* blocks = Make<IRasterBlocks>(CLSID_RasterBlocks);
    EXPECT_EQ(blocks->MoveFirst(), E_UNEXPECTED) << "no buffer yet";
    EXPECT_EQ(blocks->AllocateBlocks(0, 4), E_INVALIDARG);
    EXPECT_EQ(blocks->AllocateBlocks(262144, 0), E_INVALIDARG);
    // Half the 64-bit range times 4 does not fit 64 bits, so the total has to be refused instead
    // of wrapping.
    EXPECT_EQ(blocks->AllocateBlocks(~0ULL / 2, 4), E_INVALIDARG);
    ASSERT_EQ(blocks->AllocateBlocks(262144, 1048576 / 262144), S_OK);
    ULONGLONG blockSize = 0;
    ULONGLONG count = 0;
    ASSERT_EQ(blocks->get_BlockSize(&blockSize), S_OK);
    ASSERT_EQ(blocks->get_BlockCount(&count), S_OK);
    EXPECT_EQ(blockSize, 262144u);
    EXPECT_EQ(count, 4u);

    ASSERT_EQ(blocks->MoveFirst(), S_OK);
    // Three moves lead from block 0 to block 3, the last of four. The two calls after the loop
    // show that trying to go further can be repeated and leaves the position alone.
    for (int moved = 0; moved < 3; ++moved) {
        EXPECT_EQ(blocks->MoveNext(), S_OK);
    }
    EXPECT_EQ(blocks->MoveNext(), S_FALSE);
    EXPECT_EQ(blocks->MoveNext(), S_FALSE);
    EXPECT_EQ(blocks->put_BytesUsed(blockSize), S_OK) << "the last block is still current";

    // Maps and counts within the block only.
    BYTE* region = nullptr;
    // 16 bytes from 262128 end exactly at the block's size of 262144. One byte more, below, is
    // refused even though further bytes of the buffer may follow.
    EXPECT_EQ(blocks->MapBlock(blockSize - 16, 16, &region), S_OK);
    EXPECT_EQ(blocks->UnmapBlock(region), S_OK);
    EXPECT_EQ(blocks->MapBlock(blockSize - 16, 17, &region), E_INVALIDARG);
    // 16 plus this length wraps to 7, a sum that would seem to lie within the block.
    EXPECT_EQ(blocks->MapBlock(16, ~0ULL - 8, &region), E_INVALIDARG);
    EXPECT_EQ(blocks->put_BytesUsed(blockSize + 1), E_INVALIDARG);

    // The buffer answers its name through the name interface, and the blocks lie in its one view.
    IUnknown* shared = nullptr;
    ASSERT_EQ(blocks->get_SharedBuffer(&shared), S_OK);
    IVBuffer* buffer = nullptr;
    ASSERT_EQ(shared->QueryInterface(IID_IVBuffer, reinterpret_cast<void**>(&buffer)), S_OK);
    ULONGLONG bufferSize = 0;
    BYTE* whole = nullptr;
    ASSERT_EQ(buffer->get_Size(&bufferSize), S_OK);
    ASSERT_EQ(buffer->MapView(0, bufferSize, &whole), S_OK);
    ASSERT_EQ(blocks->MapBlock(0, blockSize, &region), S_OK);
    // Compares addresses from two interfaces: the block must lie inside the view that the buffer
    // itself hands out, which holds only if both use one mapping.
    EXPECT_GE(region, whole);
    EXPECT_LE(region + blockSize, whole + bufferSize);
    buffer->Release();
    IMMName* named = nullptr;
    ASSERT_EQ(shared->QueryInterface(IID_IMMName, reinterpret_cast<void**>(&named)), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(named->get_Name(&name), S_OK);
    EXPECT_EQ(std::u16string(name).rfind(u"Global\\RasterBlocks.", 0), 0u);
    SysFreeString(name);
    named->Release();
    shared->Release();
    blocks->Release();
}

TEST_F(RasterMemoryTest, DescriptorsCopyAndTheBlocksBoundaryIsItsOwn) {
    IRasterBlock* descriptor = Make<IRasterBlock>(CLSID_RasterBlock);
    ASSERT_EQ(descriptor->put_Side(kSideBoth), S_OK);
    ASSERT_EQ(descriptor->put_SessionBoundary(kBoundarySheetEnd), S_OK);
    // A negative line count is stored as it is, and must survive the copy below.
    ASSERT_EQ(descriptor->put_NumberOfLines(-1), S_OK);
    IRasterBlocks* blocks = Make<IRasterBlocks>(CLSID_RasterBlocks);
    ASSERT_EQ(blocks->AllocateBlocks(4096, 2), S_OK);
    IRasterBlock* current = nullptr;
    // This descriptor stands for the current block of the blocks object. The one made above
    // belongs to no buffer and only serves as the source of the copy.
    ASSERT_EQ(blocks->QueryInterface(IID_IRasterBlock, reinterpret_cast<void**>(&current)), S_OK);
    ASSERT_EQ(current->CopyFrom(descriptor), S_OK);
    // Set after CopyFrom, so if the two boundaries shared one place, the descriptor would read 6
    // below instead of 3.
    ASSERT_EQ(blocks->put_SessionBoundary(kBoundaryJobEnd), S_OK);
    LONG value = 0;
    EXPECT_EQ(current->get_Side(&value), S_OK);
    EXPECT_EQ(value, kSideBoth);
    EXPECT_EQ(current->get_NumberOfLines(&value), S_OK);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(current->get_SessionBoundary(&value), S_OK);
    EXPECT_EQ(value, 3) << "the descriptor's boundary";
    EXPECT_EQ(blocks->get_SessionBoundary(&value), S_OK);
    EXPECT_EQ(value, 6) << "the blocks' boundary";
    // The next block has a descriptor of its own.
    ASSERT_EQ(blocks->MoveNext(), S_OK);
    // The same interface pointer now answers for block 1, whose fields are still the zeros written
    // when the layout was formatted.
    EXPECT_EQ(current->get_Side(&value), S_OK);
    EXPECT_EQ(value, 0);
    current->Release();
    blocks->Release();
    descriptor->Release();
}

// A section of that name written by somebody else: the bytes given, from its start.
HANDLE ForgedSection(const std::u16string& name, std::uint64_t size, const void* bytes, std::size_t count) {
    // Only the low half of the size is passed, so size must stay below 4 GiB. The count copied
    // below must not exceed it.
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        static_cast<DWORD>(size), name.c_str());
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
    std::memcpy(view, bytes, count);
    UnmapViewOfFile(view);
    // The open handle keeps the section and its name in existence after the view is gone, so the
    // caller closes it only after the attach was tried.
    return mapping;
}

TEST_F(RasterMemoryTest, HostileSectionHeadersAreRefusedOnAttach) {
    // One header page and one page of data, 8192 bytes in all. A data size of 4096 therefore fits
    // exactly.
    constexpr std::uint64_t kSection = rastermm::SharedSection::kDataOffset + 4096;
    struct Case {
        const char* what;
        std::uint64_t sectionSize;
        std::uint64_t dataSize;
        bool terminate;
        bool otherName;
    };
    // Each case has one thing wrong. A data size of 4097 would end at 8193, one byte past the
    // section. The wrapping size added to 4096 gives 3995, which looks as if it were inside. The
    // last two cases use a size that fits, so only the name can be the reason for refusal.
    const Case cases[] = {
        {"data past the section", kSection, 4097, true, false},
        {"data size that wraps", kSection, ~0ULL - 100, true, false},
        {"section smaller than its header page", 512, 16, true, false},
        {"unterminated name", kSection, 4096, false, false},
        {"header naming another buffer", kSection, 4096, true, true},
    };
    int index = 0;
    for (const Case& item : cases) {
        // Each case gets a name of its own, ending in a, b, c and so on, so no attempt can meet
        // the section of the case before.
        const std::u16string name =
            u"Global\\Forged." + std::u16string(1, static_cast<char16_t>(u'a' + index++));
        rastermm::SectionHeader header = rastermm::MakeSectionHeader(
            item.otherName ? u"Global\\Other" : name, rastermm::SharedSection::kDataOffset, item.dataSize);
        if (!item.terminate) {
            // Fills the whole field, terminator included, so a search for the end of the name
            // finds none.
            std::fill(std::begin(header.name), std::end(header.name), u'x');
        }
        // The header has 560 bytes, so for the section of 512 bytes the copy is cut to the
        // section's size.
        HANDLE forged = ForgedSection(name, item.sectionSize, &header,
                                      std::min<std::uint64_t>(sizeof header, item.sectionSize));
        IVBuffer* buffer = Make<IVBuffer>(CLSID_VBuffer);
        EXPECT_EQ(buffer->put_Name(Text(name)), E_INVALIDARG) << item.what;
        buffer->Release();
        CloseHandle(forged);
    }
}

// Raster blocks whose layout in the buffer was rewritten before they are laid over it.
class HostileLayoutTest : public RasterMemoryTest {
protected:
    void SetUp() override {
        RasterMemoryTest::SetUp();
        m_buffer = Make<IVBuffer>(CLSID_VBuffer);
        ASSERT_EQ(m_buffer->Create(kDataSize, Text(u"Layout")), S_OK);
        // The view pointer is kept for the whole test and is valid until the buffer is released in
        // TearDown.
        ASSERT_EQ(m_buffer->MapView(0, kDataSize, &m_data), S_OK);
        // The layout is written straight into the data, without a blocks object. Three blocks of
        // 1024 bytes take 3072 of the 8192, leaving room for the header and the table.
        rastermm::FormatRasterLayout(m_data, kBlockSize, kBlocks);
    }
    void TearDown() override {
        m_buffer->Release();
        RasterMemoryTest::TearDown();
    }

public:
    // Public because the spoil functions below are lambdas that reach the fixture through a plain
    // HostileLayoutTest reference, where protected members are out of reach.
    rastermm::RasterBlocksHeader& Header() {
        return *reinterpret_cast<rastermm::RasterBlocksHeader*>(m_data);
    }
    // The table is located through the header's current tableOffset, so once a case has changed
    // that field, Entry no longer points at the real table.
    rastermm::RasterBlockEntry& Entry(std::size_t i) {
        return reinterpret_cast<rastermm::RasterBlockEntry*>(m_data + Header().tableOffset)[i];
    }

protected:
    // A new blocks object is used each time, so the layout is read and checked afresh and nothing
    // is remembered from the last case.
    HRESULT LayOver() {
        IRasterBlocks* blocks = Make<IRasterBlocks>(CLSID_RasterBlocks);
        const HRESULT hr = blocks->putref_SharedBuffer(m_buffer);
        blocks->Release();
        return hr;
    }

    static constexpr std::uint64_t kBlockSize = 1024;
    static constexpr std::uint64_t kBlocks = 3;
    static constexpr std::uint64_t kDataSize = 8192;
    IVBuffer* m_buffer = nullptr;
    BYTE* m_data = nullptr;
};

TEST_F(HostileLayoutTest, UnsoundLayoutsAreRefused) {
    // Proves that the untouched layout is accepted; otherwise the refusals below could have some
    // other cause.
    ASSERT_EQ(LayOver(), S_OK) << "the layout as made";
    const rastermm::RasterBlocksHeader header = Header();
    const rastermm::RasterBlockEntry second = Entry(1);
    struct Case {
        const char* what;
        void (*spoil)(HostileLayoutTest&);
    };
    // Each function changes one value of a sound layout. A block at 8192 - 100 would end at 9116,
    // past the buffer. The wrapping block offset plus 1024 comes to 923, which looks small enough
    // to pass. The overlapping block starts one byte after its neighbour does.
    const Case cases[] = {
        {"no blocks", [](HostileLayoutTest& t) { t.Header().blockCount = 0; }},
        {"more blocks than the table holds", [](HostileLayoutTest& t) { t.Header().blockCount = 1000; }},
        {"block size past the buffer", [](HostileLayoutTest& t) { t.Header().blockSize = kDataSize; }},
        {"block past the buffer", [](HostileLayoutTest& t) { t.Entry(2).dataOffset = kDataSize - 100; }},
        {"block offset that wraps", [](HostileLayoutTest& t) { t.Entry(2).dataOffset = ~0ULL - 100; }},
        {"overlapping blocks",
         [](HostileLayoutTest& t) { t.Entry(1).dataOffset = t.Entry(0).dataOffset + 1; }},
        {"block over the table",
         [](HostileLayoutTest& t) { t.Entry(0).dataOffset = t.Header().tableOffset; }},
        {"table past the buffer", [](HostileLayoutTest& t) { t.Header().tableOffset = kDataSize - 8; }},
        {"table offset that wraps", [](HostileLayoutTest& t) { t.Header().tableOffset = ~0ULL - 7; }},
        {"misaligned table", [](HostileLayoutTest& t) { t.Header().tableOffset += 4; }},
        {"not a layout", [](HostileLayoutTest& t) { t.Header().magic[0] = 'X'; }},
    };
    for (const Case& item : cases) {
        item.spoil(*this);
        EXPECT_EQ(LayOver(), rastermm::kUnsoundBuffer) << item.what;
        // The header goes back first, because Entry finds the table through it: after the wrapped
        // table offset, writing the entry first would land outside the table.
        Header() = header;
        Entry(1) = second;
        rastermm::FormatRasterLayout(m_data, kBlockSize, kBlocks);
    }
}

TEST_F(HostileLayoutTest, ChangesAfterAttachingCannotMoveTheBlocks) {
    IRasterBlocks* blocks = Make<IRasterBlocks>(CLSID_RasterBlocks);
    ASSERT_EQ(blocks->putref_SharedBuffer(m_buffer), S_OK);
    // No MoveFirst is needed: laying the blocks over the buffer makes block 0 current, so one move
    // reaches block 1, whose entry is changed below.
    ASSERT_EQ(blocks->MoveNext(), S_OK);
    // Remembered now, since the entry is about to be overwritten and the check needs the place
    // where the block was found.
    const std::uint64_t offset = Entry(1).dataOffset;
    // The table and the header are rewritten once the blocks were laid over them.
    Entry(1).dataOffset = ~0ULL - 10;
    // Would allow a mapping of any length if the block size were still read from shared memory.
    Header().blockSize = ~0ULL;
    BYTE* region = nullptr;
    ASSERT_EQ(blocks->MapBlock(0, kBlockSize, &region), S_OK);
    EXPECT_EQ(region, m_data + offset) << "the block stays where it was found";
    // The limit is still the 1024 read when the blocks were attached, so 1025 bytes are refused
    // despite the huge size now in the header.
    EXPECT_EQ(blocks->MapBlock(0, kBlockSize + 1, &region), E_INVALIDARG);
    // A filled-byte count past the block is not believed.
    Entry(1).bytesUsed = kBlockSize + 1;
    // Starts at 7 so that the 0 expected below can only come from the call. The count is read from
    // shared memory each time, so it is compared with the block size on every read and not just on
    // attach.
    ULONGLONG used = 7;
    EXPECT_EQ(blocks->get_BytesUsed(&used), rastermm::kUnsoundBuffer);
    EXPECT_EQ(used, 0u);
    blocks->Release();
}

} // namespace
