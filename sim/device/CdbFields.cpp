#include "sim/device/CdbFields.h"

#include <initializer_list>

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

std::optional<unsigned> FieldsOf(BYTE opcode) {
    switch (opcode) {
    case 0x00: // TEST UNIT READY
    case 0x17: // RELEASE UNIT
    case 0x1B: // SCAN
        return FieldBytes({0});
    case 0x03: // REQUEST SENSE: allocation length
        return FieldBytes({0, 4});
    case 0x12: // INQUIRY: the vital-product-data flag, allocation length
        return FieldBytes({0, 1, 4});
    case 0x24: // SET WINDOW
    case 0x34: // GET DATA BUFFER STATUS
    case 0xE6: // patch-code parameters
        return FieldBytes({0, 6, 7, 8});
    case 0x28: // READ: data type, page, window, length
        return FieldBytes({0, 2, 4, 5, 6, 7, 8});
    case 0x2A: // SEND: data type, qualifier, length
        return FieldBytes({0, 2, 5, 6, 7, 8});
    case 0x31: // OBJECT POSITION: load or unload
        return FieldBytes({0, 1});
    case 0x3B: // WRITE BUFFER: mode, offset, length
        return FieldBytes({0, 1, 2, 3, 4, 5, 7, 8});
    case 0xE0: // vendor read and write: function code, length
    case 0xE1:
        return FieldBytes({0, 2, 6, 7, 8});
    case 0xE4: // imprinter parameters: which imprinter, length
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
