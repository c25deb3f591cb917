// Identity: each product's defaults and model group, the setters, and the records the device
// answers with, built from them.
#include "sim/device/Identity.h"

#include <algorithm>
#include <iterator>

namespace sim {
namespace {

// Plays the identity of one scanner product and builds the records that describe it. The
// constructor picks the table row for the product id, copies its texts and derives the support
// information and maximum length from the model group. Setters then change that state under the
// shared device lock, and the record methods lay it out afresh on each call, so a change shows in
// the next record built. Product id and group stay fixed for the object's life, and so do the
// record lengths that depend on them.
struct ProductDefaults {
    WORD productId;
    const char* model;
    const char* revision;
};

// The model numbers that the power rules look for in the product id, and revisions above the
// reference of each group, so that the power-off timer is the long kind by default.
constexpr ProductDefaults kDefaults[] = {
    {0x01B3, "QL8872", "1.05"}, {0x01CE, "QL7725", "1.05"}, {0x01C2, "QL6610", "1.12"},
    {0x01C7, "QL6619", "1.12"}, {0x01A9, "QL5560", "1.00"},
};

// Pads with spaces, cuts what is too long and writes no terminator: "QL8872" in a field of 16 is
// followed by ten spaces. The record must already reach offset + size.
void PutText(Bytes& record, std::size_t offset, std::size_t size, const std::string& text) {
    for (std::size_t i = 0; i < size; ++i) {
        record[offset + i] = i < text.size() ? static_cast<BYTE>(text[i]) : static_cast<BYTE>(' ');
    }
}

} // namespace

// 01A9 falls to the default along with unknown ids, so None does not mean an unknown product;
// IsCompatibleProduct tells them apart.
ModelGroup GroupOf(WORD productId) {
    switch (productId) {
    case 0x01B3:
    case 0x01CE:
        return ModelGroup::A;
    case 0x01C2:
    case 0x01C7:
        return ModelGroup::B;
    default:
        return ModelGroup::None;
    }
}

bool IsCompatibleProduct(WORD productId) {
    return std::any_of(
        std::begin(kDefaults), std::end(kDefaults),
        [productId](const ProductDefaults& product) { return product.productId == productId; });
}

// Takes no lock, since no other thread can know the object yet. The group is set first because the
// support information and maximum length depend on it.
Identity::Identity(SharedDeviceMutex mutex, WORD productId)
    : m_mutex(std::move(mutex)), m_productId(productId), m_group(GroupOf(productId)) {
    // An id not in the table keeps the first row's texts, but still its own product id and the
    // group None.
    const ProductDefaults* defaults = &kDefaults[0];
    for (const ProductDefaults& product : kDefaults) {
        if (product.productId == productId) {
            defaults = &product;
        }
    }
    m_model = defaults->model;
    m_revision = defaults->revision;
    m_version = defaults->revision;
    // The id is written in decimal: 0x01B3 is 435, giving "SN4350001".
    m_serial = "SN" + std::to_string(productId) + "0001";
    // Sized before the writes by index that follow; bytes not set below stay 0.
    m_supportInfo.assign(kSupportInfoLength, 0);
    // Both backgrounds, both imprinters on group A; 512 MiB; 50 to 600 dpi in steps of 1.
    m_supportInfo[0] = static_cast<BYTE>(0xC0 | (m_group == ModelGroup::A ? 0x03 : 0x00));
    Put16(&m_supportInfo[2], 512);
    Put16(&m_supportInfo[4], 50);
    Put16(&m_supportInfo[6], 50);
    Put16(&m_supportInfo[8], 600);
    Put16(&m_supportInfo[10], 600);
    Put16(&m_supportInfo[12], 1);
    Put16(&m_supportInfo[14], 1);
    // The same bit that SetSrgb changes and HasSrgb reads, so group A starts with sRGB and the
    // others without.
    m_supportInfo[30] = m_group == ModelGroup::A ? 0x04 : 0x00;
    m_maxLength = m_group == ModelGroup::A ? 0x2EE0 : 0;
}

// Group None shares the lengths of group B, here and in the two methods below.
DWORD Identity::VersionLength() const {
    return m_group == ModelGroup::A ? 24 : 28;
}

DWORD Identity::AllCountersLength() const {
    return m_group == ModelGroup::A ? 24 : 16;
}

DWORD Identity::ThresholdsLength() const {
    return m_group == ModelGroup::A ? 12 : 8;
}

bool Identity::HasIndicator() const {
    return m_productId != 0x01C2 && m_productId != 0x01C7 && m_productId != 0x01A9;
}

bool Identity::HasKeyLevel() const {
    return m_productId == 0x01C2;
}

bool Identity::HasShortKeyRecord() const {
    return m_productId == 0x01C7 || m_productId == 0x01A9;
}

void Identity::SetModel(const std::string& model) {
    DeviceGuard lock(*m_mutex);
    m_model = model;
}

// Revision and version start from the same text but change separately: this one feeds the INQUIRY
// record, SetFirmwareVersion the version record.
void Identity::SetFirmwareRevision(const std::string& revision) {
    DeviceGuard lock(*m_mutex);
    m_revision = revision;
}

std::string Identity::FirmwareRevision() const {
    DeviceGuard lock(*m_mutex);
    return m_revision;
}

void Identity::SetFirmwareVersion(const std::string& version) {
    DeviceGuard lock(*m_mutex);
    m_version = version;
}

std::string Identity::FirmwareVersion() const {
    DeviceGuard lock(*m_mutex);
    return m_version;
}

void Identity::SetSerialNumber(const std::string& serial) {
    DeviceGuard lock(*m_mutex);
    m_serial = serial;
}

void Identity::SetBoardByte(BYTE value) {
    DeviceGuard lock(*m_mutex);
    m_boardByte = value;
}

void Identity::SetSrgb(bool srgb) {
    DeviceGuard lock(*m_mutex);
    // Touches only this bit, leaving the rest of the byte as SetSupportInfo may have set it.
    m_supportInfo[30] = static_cast<BYTE>(srgb ? (m_supportInfo[30] | 0x04) : (m_supportInfo[30] & ~0x04));
}

bool Identity::HasSrgb() const {
    DeviceGuard lock(*m_mutex);
    return (m_supportInfo[30] & 0x04) != 0;
}

// Replaces the whole record, the sRGB bit included: one shorter than 31 bytes turns sRGB off. Call
// SetSrgb afterwards to keep a choice made there.
void Identity::SetSupportInfo(const Bytes& record) {
    DeviceGuard lock(*m_mutex);
    m_supportInfo.assign(kSupportInfoLength, 0);
    // Bytes past 32 are ignored, and a shorter record leaves zeros at the end.
    std::copy_n(record.begin(), std::min<std::size_t>(record.size(), kSupportInfoLength),
                m_supportInfo.begin());
}

void Identity::SetMaxLength(WORD value) {
    DeviceGuard lock(*m_mutex);
    m_maxLength = value;
}

Bytes Identity::Inquiry() const {
    DeviceGuard lock(*m_mutex);
    Bytes record(kInquiryLength, 0);
    record[0] = 0x06; // scanner
    record[2] = 0x02;
    record[3] = 0x02;
    // The additional length of a SCSI INQUIRY counts the bytes after this one: 96 - 5 = 91.
    record[4] = static_cast<BYTE>(kInquiryLength - 5);
    PutText(record, 8, 8, "TAVRO");
    PutText(record, 16, 16, m_model);
    // Only four characters fit, so a longer revision is cut here while FirmwareRevision still
    // returns it whole.
    PutText(record, 32, 4, m_revision);
    return record;
}

Bytes Identity::SupportInfo() const {
    DeviceGuard lock(*m_mutex);
    return m_supportInfo;
}

Bytes Identity::VersionRecord() const {
    DeviceGuard lock(*m_mutex);
    // The group sets the size, 24 or 28 bytes; what is not written below stays 0.
    Bytes record(VersionLength(), 0);
    record[0] = static_cast<BYTE>(m_group == ModelGroup::A ? 0x01 : 0x02);
    PutText(record, 4, 4, m_version);
    return record;
}

Bytes Identity::SerialNumber() const {
    DeviceGuard lock(*m_mutex);
    Bytes record(kSerialNumberLength, 0);
    // Unlike the INQUIRY texts, the serial is padded with zeros: "SN4350001" leaves seven.
    // Anything past 16 characters is cut.
    std::copy_n(m_serial.begin(), std::min<std::size_t>(m_serial.size(), kSerialNumberLength),
                record.begin());
    return record;
}

Bytes Identity::BoardRecord() const {
    DeviceGuard lock(*m_mutex);
    Bytes record(kBoardRecordLength, 0);
    record[0] = 0x01;
    record[2] = m_boardByte;
    return record;
}

Bytes Identity::MaxLengthRecord() const {
    DeviceGuard lock(*m_mutex);
    Bytes record(kMaxLengthRecordLength, 0);
    // Fills the first two of the four bytes; the other two stay 0.
    Put16(&record[0], m_maxLength);
    return record;
}

} // namespace sim
