// A sense record as the device reports it: key, ASC, ASCQ, the ILI and EOM flags and the
// information field (the residue of a short transfer).
#pragma once

#include <string>

#include "sim/device/Bytes.h"

namespace sim {

struct Sense {
    BYTE key = 0;
    BYTE asc = 0;
    BYTE ascq = 0;
    bool ili = false;
    bool eom = false;
    DWORD information = 0;

    // The 18-byte fixed-format record, information field big-endian.
    Bytes Encode() const;
    bool SameCondition(const Sense& other) const {
        return key == other.key && asc == other.asc && ascq == other.ascq;
    }
    // "key/asc/ascq" in hexadecimal, with " ILI", " EOM" and " info=n" when present.
    std::string Describe() const;
};

constexpr DWORD kSenseLength = 18;

namespace senses {
constexpr Sense NoSense{};
constexpr Sense NotReady{0x02, 0x00, 0x00};
constexpr Sense BecomingReady{0x02, 0x04, 0x01};
constexpr Sense CoverOpen{0x02, 0x04, 0x80};
constexpr Sense ImprinterDoorOpen{0x02, 0x04, 0x82};
constexpr Sense MediumNotPresent{0x03, 0x3A, 0x00};
constexpr Sense JamAtLead{0x03, 0x80, 0x01};
constexpr Sense SkewError{0x03, 0x80, 0x0A};
constexpr Sense DoubleFeed{0x03, 0x80, 0x0D};
constexpr Sense InternalCommandError{0x04, 0x08, 0x82};
constexpr Sense ParameterListLength{0x05, 0x1A, 0x00};
constexpr Sense InvalidOpcode{0x05, 0x20, 0x00};
constexpr Sense InvalidFieldInCdb{0x05, 0x24, 0x00};
constexpr Sense InvalidFieldInParameters{0x05, 0x26, 0x00};
constexpr Sense InvalidWindowCombination{0x05, 0x2C, 0x02};
constexpr Sense NoImprinter{0x05, 0x2C, 0x82};
constexpr Sense UnitAttention{0x06, 0x29, 0x00};
} // namespace senses

} // namespace sim
