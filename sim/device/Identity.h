// Who the device says it is, per product id: the compatible products and their model groups, and
// the records of INQUIRY, the support information, the version record, the serial number, the
// board record and the maximum length, with the record lengths each model group uses.
#pragma once

#include <string>

#include "sim/device/Bytes.h"
#include "sim/device/DeviceMutex.h"

namespace sim {

// The vendor id of every product the simulator plays.
constexpr WORD kVendorId = 0xF2C4;

// Group A: 01B3 and 01CE; group B: 01C2 and 01C7; 01A9 (and anything else) neither.
enum class ModelGroup { A, B, None };
ModelGroup GroupOf(WORD productId);
// One of the products the simulator plays (those of kDefaults in Identity.cpp).
bool IsCompatibleProduct(WORD productId);

constexpr DWORD kInquiryLength = 96;
constexpr DWORD kSupportInfoLength = 32;
constexpr DWORD kSerialNumberLength = 16;
constexpr DWORD kBoardRecordLength = 16;
constexpr DWORD kMaxLengthRecordLength = 4;

class Identity {
public:
    Identity(SharedDeviceMutex mutex, WORD productId);

    WORD ProductId() const { return m_productId; }
    ModelGroup Group() const { return m_group; }

    // Lengths per model group.
    DWORD VersionLength() const;     // 24 group A, else 28
    DWORD AllCountersLength() const; // 24 group A, else 16
    DWORD ThresholdsLength() const;  // 12 group A, else 8
    // The panel commands each product knows.
    bool HasIndicator() const;      // E1 B6 and the duplex LED read: group A only
    bool HasKeyLevel() const;       // E0 32: product 01C2 only
    bool HasShortKeyRecord() const; // E0 B2 of 2 bytes as header and key data: 01C7, 01A9

    // The model text of the INQUIRY product id ("QL8872" ...), the firmware revision (4
    // characters at offset 32) and the firmware version of the version record (bytes 4 to 7).
    void SetModel(const std::string& model);
    void SetFirmwareRevision(const std::string& revision);
    std::string FirmwareRevision() const;
    void SetFirmwareVersion(const std::string& version);
    std::string FirmwareVersion() const;
    void SetSerialNumber(const std::string& serial);
    // Byte 2 of the board record: nonzero marks the newer board.
    void SetBoardByte(BYTE value);
    // The sRGB capability (support information byte 30 bit 2): the device takes 84-byte windows
    // and answers the maximum-length read.
    void SetSrgb(bool srgb);
    bool HasSrgb() const;
    void SetSupportInfo(const Bytes& record);
    void SetMaxLength(WORD value);

    Bytes Inquiry() const;
    Bytes SupportInfo() const;
    Bytes VersionRecord() const;
    Bytes SerialNumber() const;
    Bytes BoardRecord() const;
    Bytes MaxLengthRecord() const;

private:
    SharedDeviceMutex m_mutex;
    const WORD m_productId;
    const ModelGroup m_group;
    std::string m_model;
    std::string m_revision;
    std::string m_version;
    std::string m_serial;
    BYTE m_boardByte = 0;
    Bytes m_supportInfo;
    WORD m_maxLength = 0;
};

} // namespace sim
