// The field bytes of each command of the set, and the first reserved byte of a CDB that is set.
#include "sim/device/CdbFields.h"

#include <initializer_list>

#include "sim/device/CommandCodes.h"

namespace sim {
namespace {

constexpr std::size_t kCdbBytes = 12;

// Bit i set: byte i carries a field. The transfer lengths of the 10-byte commands lie in bytes 6
// to 8; the firmware chunk keeps byte 6 reserved, its length being bytes 7 and 8.
constexpr unsigned FieldBytes(std::initializer_list<unsigned> indexes) {
    unsigned mask = 0;
    for (unsigned index : indexes) {
        mask |= 1u << index;
    }
    return mask;
}

std::optional<unsigned> FieldsOf(BYTE command) {
    switch (command) {
    case opcode::kTestUnitReady:
    case opcode::kReleaseUnit:
    case opcode::kScan:
        return FieldBytes({0});
    case opcode::kRequestSense: // allocation length
        return FieldBytes({0, 4});
    case opcode::kInquiry: // the vital-product-data flag, allocation length
        return FieldBytes({0, 1, 4});
    case opcode::kSetWindow:
    case opcode::kBufferStatus:
    case opcode::kPatchCode:
        return FieldBytes({0, 6, 7, 8});
    case opcode::kRead10: // data type, page, window, length
        return FieldBytes({0, 2, 4, 5, 6, 7, 8});
    case opcode::kSend: // data type, qualifier, length
        return FieldBytes({0, 2, 5, 6, 7, 8});
    case opcode::kObjectPosition: // load or unload
        return FieldBytes({0, 1});
    case opcode::kWriteBuffer: // mode, offset, length
        return FieldBytes({0, 1, 2, 3, 4, 5, 7, 8});
    case opcode::kVendorRead: // function code, length
    case opcode::kVendorWrite:
        return FieldBytes({0, 2, 6, 7, 8});
    case opcode::kImprinter: // which imprinter, length
        return FieldBytes({0, 1, 6, 7, 8});
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<std::size_t> FirstSetReservedByte(const BYTE* cdb) {
    const std::optional<unsigned> fields = FieldsOf(cdb[0]);
    if (!fields) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kCdbBytes; ++i) {
        if ((*fields & (1u << i)) == 0 && cdb[i] != 0) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace sim
