// The client's raster and metadata buffers made, reset and read back, and the delivered sides assembled and
// checked against the pattern.
#include "hal/service/tests/ClientRasterBlocks.h"

#include <cstring>

#include "interfaces/ScanLLD.h"
#include "platform/ole32/activation.h"
#include "platform/oleaut32/bstr.h"
#include "platform/text/unicode.h"
#include "sim/image/TestPattern.h"

namespace testing_raster {
namespace {

using DescriptorProperty = HRESULT (STDMETHODCALLTYPE IRasterBlock::*)(LONG*);

// The order here is the index order of DeliveredBlock::properties: get_Compression fills entry 0,
// get_Page entry 9 and get_SideOrder entry 24. Moving a row moves the values a test finds by
// position.
const DescriptorProperty kDescriptorProperties[] = {
    &IRasterBlock::get_Compression,  &IRasterBlock::get_Pixels,
    &IRasterBlock::get_Interleave,   &IRasterBlock::get_Alignment,
    &IRasterBlock::get_LineOrder,    &IRasterBlock::get_PixelOrder,
    &IRasterBlock::get_PixelGender,  &IRasterBlock::get_BitOrder,
    &IRasterBlock::get_BytesPerLine, &IRasterBlock::get_Page,
    &IRasterBlock::get_Image,        &IRasterBlock::get_Side,
    &IRasterBlock::get_LineOffset,   &IRasterBlock::get_NumberOfLines,
    &IRasterBlock::get_Left,         &IRasterBlock::get_Top,
    &IRasterBlock::get_Width,        &IRasterBlock::get_Length,
    &IRasterBlock::get_XResolution,  &IRasterBlock::get_YResolution,
    &IRasterBlock::get_ErrorCode,    &IRasterBlock::get_SessionBoundary,
    &IRasterBlock::get_BitsPerPixel, &IRasterBlock::get_LinesPerSide,
    &IRasterBlock::get_SideOrder,
};

// The object's name through its IMMName interface, or an empty string when the interface, the name
// or the call fails. Make turns the empty string into its own failure.
std::u16string NameOf(IUnknown* object) {
    IMMName* named = nullptr;
    BSTR name = nullptr;
    std::u16string text;
    if (SUCCEEDED(object->QueryInterface(IID_IMMName, reinterpret_cast<void**>(&named))) &&
        SUCCEEDED(named->get_Name(&name)) && name != nullptr) {
        // The length comes from the BSTR itself, so the copy does not depend on a terminator.
        text.assign(name, SysStringLen(name));
    }
    // Reached on the failing paths too: SysFreeString takes a null string.
    SysFreeString(name);
    if (named != nullptr) {
        named->Release();
    }
    return text;
}

} // namespace

// Width and length are in thousandths of an inch: 8500 by 11000 is 8.5 by 11 inches, which at 100
// dpi gives 850 pixels a line and 1100 lines a side.
testing_support::ScanSettingsChoice DuplexGreyLetter() {
    testing_support::ScanSettingsChoice choice;
    choice.sides = testing_support::ScanSettingsChoice::Sides::Duplex;
    choice.strStream = u"Gray";
    choice.iResolution = 100;
    choice.iWidth = 8500;
    choice.iLength = 11000;
    return choice;
}

// Has to succeed before the other methods are called, since they use the pointers set here without
// a check. The names it keeps are what a client passes to Read for the two buffers.
bool ClientRasterBuffers::Make(ULONGLONG blockSize, ULONGLONG blockCount, ULONGLONG metaSize,
                               std::string* error) {
    if (SUCCEEDED(m_blocks.CreateInstance(CLSID_RasterBlocks)) &&
        SUCCEEDED(m_blocks->AllocateBlocks(blockSize, blockCount))) {
        // The descriptor of the current block is another interface of the same object.
        m_descriptor = m_blocks;
    }
    // One test covers both steps above: the descriptor is assigned only after creation and
    // allocation have succeeded.
    if (m_descriptor == nullptr) {
        *error = "the raster blocks cannot be made";
        return false;
    }
    IUnknown* shared = nullptr;
    if (FAILED(m_blocks->get_SharedBuffer(&shared))) {
        *error = "the raster blocks have no buffer";
        return false;
    }
    // The name is read while this reference is still held; the string is a copy and outlives the
    // Release.
    m_rasterName = NameOf(shared);
    shared->Release();
    BSTR base = SysAllocString(u"Meta");
    const bool made =
        SUCCEEDED(m_meta.CreateInstance(CLSID_VBuffer)) && SUCCEEDED(m_meta->Create(metaSize, base));
    SysFreeString(base);
    if (!made) {
        *error = "the metadata buffer cannot be made";
        return false;
    }
    // The name is asked of the buffer after Create, not assumed to be the base text passed in.
    m_metaName = NameOf(m_meta);
    if (m_rasterName.empty() || m_metaName.empty()) {
        *error = "the buffers have no names";
        return false;
    }
    return true;
}

// Has to run before a Read whose blocks Filled will collect: a boundary left over from an earlier
// Read would make an old block count as new.
void ClientRasterBuffers::Reset() {
    if (m_blocks->MoveFirst() != S_OK) {
        return;
    }
    do {
        m_blocks->put_BytesUsed(0);
        m_descriptor->put_SessionBoundary(0);
        m_descriptor->put_ErrorCode(0);
    } while (m_blocks->MoveNext() == S_OK);
    // Goes back to the first block, as the loop has left the position at the end. The boundary
    // cleared next is the one BlocksBoundary reports, set apart from the descriptors' boundaries
    // cleared in the loop.
    m_blocks->MoveFirst();
    m_blocks->put_SessionBoundary(0);
}

// Overwrites the blocks with zeros, so it belongs before a Read and not between a Read and Filled.
// A block that cannot be mapped is passed over.
void ClientRasterBuffers::Touch() {
    ULONGLONG size = 0;
    if (m_blocks->MoveFirst() != S_OK || FAILED(m_blocks->get_BlockSize(&size))) {
        return;
    }
    do {
        BYTE* data = nullptr;
        if (SUCCEEDED(m_blocks->MapBlock(0, size, &data)) && data != nullptr) {
            std::memset(data, 0, size);
            m_blocks->UnmapBlock(data);
        }
    } while (m_blocks->MoveNext() == S_OK);
    m_blocks->MoveFirst();
}

// Stops at the first block with boundary 0 and leaves the position there, so filled blocks have to
// be contiguous from the first one.
std::vector<DeliveredBlock> ClientRasterBuffers::Filled() {
    std::vector<DeliveredBlock> filled;
    if (m_blocks->MoveFirst() != S_OK) {
        return filled;
    }
    do {
        DeliveredBlock block;
        m_descriptor->get_SessionBoundary(&block.boundary);
        if (block.boundary == 0) {
            break;
        }
        ULONGLONG used = 0;
        BYTE* data = nullptr;
        // A block with a boundary but no mapped bytes is still returned, with empty bytes;
        // SideAssembly::Add then rejects it if its descriptor claims any lines.
        if (SUCCEEDED(m_blocks->get_BytesUsed(&used)) && used != 0 &&
            SUCCEEDED(m_blocks->MapBlock(0, used, &data)) && data != nullptr) {
            block.bytes.assign(data, data + used);
            m_blocks->UnmapBlock(data);
        }
        m_descriptor->get_Side(&block.side);
        m_descriptor->get_Page(&block.page);
        m_descriptor->get_LineOffset(&block.lineOffset);
        m_descriptor->get_NumberOfLines(&block.lines);
        m_descriptor->get_BytesPerLine(&block.bytesPerLine);
        m_descriptor->get_BitsPerPixel(&block.bitsPerPixel);
        m_descriptor->get_Width(&block.width);
        m_descriptor->get_Length(&block.length);
        m_descriptor->get_Left(&block.left);
        m_descriptor->get_Top(&block.top);
        m_descriptor->get_XResolution(&block.xResolution);
        m_descriptor->get_YResolution(&block.yResolution);
        m_descriptor->get_ErrorCode(&block.errorCode);
        // A getter that fails without writing leaves 0, and that is still pushed, so later
        // properties keep their positions.
        for (const DescriptorProperty get : kDescriptorProperties) {
            LONG value = 0;
            (static_cast<IRasterBlock*>(m_descriptor)->*get)(&value);
            block.properties.push_back(value);
        }
        filled.push_back(std::move(block));
    } while (m_blocks->MoveNext() == S_OK);
    return filled;
}

LONG ClientRasterBuffers::BlocksBoundary() {
    LONG boundary = 0;
    m_blocks->get_SessionBoundary(&boundary);
    return boundary;
}

// Moves the current block to the first one, which matters to a caller in the middle of a walk.
LONG ClientRasterBuffers::FirstBlockErrorCode() {
    LONG code = 0;
    m_blocks->MoveFirst();
    m_descriptor->get_ErrorCode(&code);
    return code;
}

bool ClientRasterBuffers::MetaData(krn_interfaces::MetaDataContents* contents) {
    ULONGLONG size = 0;
    BYTE* view = nullptr;
    if (FAILED(m_meta->get_Size(&size)) || FAILED(m_meta->MapView(0, size, &view)) || view == nullptr) {
        return false;
    }
    // The header is judged while the view is mapped; the result is kept so that the view is
    // released whether or not the header is sound.
    const bool sound = krn_interfaces::ReadMetaData(view, size, contents);
    m_meta->UnmapView(view);
    return sound;
}

// The open side is kept between calls, so one side may span several Reads. On failure, the blocks
// before the bad one have already been added.
bool SideAssembly::Add(const std::vector<DeliveredBlock>& blocks, std::string* error) {
    for (const DeliveredBlock& block : blocks) {
        const std::string where = "sheet " + std::to_string(block.page) +
                                  (block.side == kSideBack ? " back" : " front") + " at line " +
                                  std::to_string(block.lineOffset);
        if (block.errorCode != 0 || (block.side != kSideFront && block.side != kSideBack)) {
            *error = where + ": error code " + std::to_string(block.errorCode) + ", side " +
                     std::to_string(block.side);
            return false;
        }
        // Checked only while a side is open; after a finished side, a block of another page or
        // side may follow.
        if (m_open && (block.page != m_last.page || block.side != m_last.side)) {
            *error = where + ": the side before it did not end";
            return false;
        }
        // A block has to start at the line where the last one stopped: after 400 lines the next
        // offset is 400. With 850 bytes a line, 300 lines need exactly 255000 bytes. The product
        // is taken in 64 bits so that large LONG values do not overflow.
        if (block.lineOffset != m_lines || block.bytesPerLine <= 0 ||
            static_cast<std::uint64_t>(block.lines) * static_cast<std::uint64_t>(block.bytesPerLine) !=
                block.bytes.size()) {
            *error = where + ": " + std::to_string(block.lines) + " lines of " +
                     std::to_string(block.bytesPerLine) + " bytes in " + std::to_string(block.bytes.size()) +
                     " bytes, after " + std::to_string(m_lines) + " lines";
            return false;
        }
        m_open = true;
        m_bytes.insert(m_bytes.end(), block.bytes.begin(), block.bytes.end());
        m_lines += block.lines;
        m_last = block;
        // Boundaries above the side's end close the side as well. Finish reads m_last, so this
        // block is stored there first.
        if (block.boundary >= kBoundarySideEnd && !Finish(error)) {
            return false;
        }
    }
    return true;
}

// Builds the expected image from the last block's descriptor and compares the gathered bytes with
// it. Only a match clears the state for the next side; a mismatch leaves the side open.
bool SideAssembly::Finish(std::string* error) {
    sim::PatternSpec spec;
    spec.sheet = static_cast<unsigned>(m_last.page);
    spec.back = m_last.side == kSideBack;
    spec.pixelsPerLine = static_cast<DWORD>(m_last.width);
    spec.lines = static_cast<DWORD>(m_last.length);
    spec.bitsPerPixel = static_cast<BYTE>(m_last.bitsPerPixel);
    spec.composition = m_last.bitsPerPixel == 24 ? 5 : m_last.bitsPerPixel == 8 ? 2 : 0;
    spec.xRes = static_cast<WORD>(m_last.xResolution);
    spec.yRes = static_cast<WORD>(m_last.yResolution);
    spec.left = static_cast<DWORD>(m_last.left);
    spec.top = static_cast<DWORD>(m_last.top);
    const std::string side = std::to_string(spec.sheet) + (spec.back ? "B" : "F");
    const sim::Bytes expected = sim::PatternImage(spec);
    // The sizes are compared before memcmp, which keeps the comparison within both buffers.
    if (m_last.length != m_lines || expected.size() != m_bytes.size() ||
        std::memcmp(expected.data(), m_bytes.data(), m_bytes.size()) != 0) {
        *error = "side " + side + " of " + std::to_string(m_lines) + " lines (" +
                 std::to_string(m_bytes.size()) + " bytes) is not the pattern's " +
                 std::to_string(m_last.length) + " lines (" + std::to_string(expected.size()) + " bytes)";
        return false;
    }
    m_order.push_back(side);
    ++m_finished;
    m_open = false;
    m_lines = 0;
    m_bytes.clear();
    return true;
}

// Counts the plain text, not parsed elements: "<Result/><Result/>" matches at 0 and 9 and gives 2.
// A closing "</Result>" does not match, but a longer tag name starting with Result would.
unsigned CountResults(const std::u16string& text) {
    unsigned count = 0;
    for (std::size_t at = text.find(u"<Result"); at != std::u16string::npos;
         at = text.find(u"<Result", at + 1)) {
        ++count;
    }
    return count;
}

} // namespace testing_raster
