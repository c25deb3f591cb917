// Sense: the record encoded as the device sends it, and described in one line for the transcript.
#include "sim/engine/Sense.h"

#include <cstdio>

namespace sim {

Bytes Sense::Encode() const {
    Bytes record(kSenseLength, 0);
    record[0] = 0x70; // current error, fixed format
    record[2] = static_cast<BYTE>((key & 0x0F) | (ili ? 0x20 : 0) | (eom ? 0x40 : 0));
    Put32(&record[3], information);
    record[7] = static_cast<BYTE>(kSenseLength - 8);
    record[12] = asc;
    record[13] = ascq;
    return record;
}

std::string Sense::Describe() const {
    char text[64];
    std::snprintf(text, sizeof(text), "%X/%02X/%02X", key, asc, ascq);
    std::string result = text;
    if (ili) {
        result += " ILI";
    }
    if (eom) {
        result += " EOM";
    }
    if (information != 0) {
        result += " info=" + std::to_string(information);
    }
    return result;
}

} // namespace sim
