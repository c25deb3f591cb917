// The records that the engine's query commands read: identification, capabilities, and the
// scanner, document, page and buffer state. Offsets as on the wire. Multi-byte fields are
// big-endian on the wire; the command layer turns the ones each command names to host order.
#pragma once

#include <cstddef>

#include "platform/winapi/types.h"

#pragma pack(push, 1)

// INQUIRY, 96 bytes.
struct InquiryData {
    BYTE byQualifierDevType; // peripheral qualifier and device type; the engine reports 6
    BYTE byRMBDevType;
    BYTE byVersions;
    BYTE byResponseDataFormat;
    BYTE byAdditionalLength;
    BYTE byReserved_0x05[2];
    BYTE bySupportedFeatures;
    BYTE byVendorID[8];      // ASCII
    BYTE byProductID[16];    // ASCII
    BYTE byProductRevLvl[4]; // ASCII, the firmware revision ("1.02")
    BYTE byVendorSpec_0x24[20];
    BYTE bySupportedFeatures2;
    BYTE byReserved_0x38[39]; // starts at 57 despite its name
};
static_assert(sizeof(InquiryData) == 96);
static_assert(offsetof(InquiryData, byProductRevLvl) == 32);

// READ data type 93h, 32 bytes: what the device can do.
struct SupportInfo {
    BYTE bySupportedFeatures; // SUPPORT_* bits
    BYTE byReserved_0x01;
    WORD wTotalMemorySize;
    WORD wMinXRes;
    WORD wMinYRes;
    WORD wMaxXRes;
    WORD wMaxYRes;
    WORD wStepXRes;
    WORD wStepYRes;
    BYTE byReserved_0x10[4];
    BYTE byBCode;
    BYTE byPCode;
    BYTE byDskw;
    BYTE byLamp;
    BYTE bySpeed;
    BYTE byWarning;
    BYTE byDfAction;
    BYTE byPOrient;
    BYTE byPFont; // bit 4 read by the settings model
    BYTE byDisco;
    BYTE bysRGB; // SUPPORT_SRGB
    BYTE byReserved_0x1F;
};
static_assert(sizeof(SupportInfo) == 32);
static_assert(offsetof(SupportInfo, byBCode) == 20);
static_assert(offsetof(SupportInfo, bysRGB) == 30);

constexpr BYTE SUPPORT_FRONT_BACKGROUND = 0x80;    // bySupportedFeatures
constexpr BYTE SUPPORT_BACK_BACKGROUND = 0x40;     // bySupportedFeatures
constexpr BYTE SUPPORT_FRONT_PRE_IMPRINTER = 0x02; // bySupportedFeatures
constexpr BYTE SUPPORT_BACK_POST_IMPRINTER = 0x01; // bySupportedFeatures
constexpr BYTE SUPPORT_PFONT_BIT4 = 0x10;          // byPFont
constexpr BYTE SUPPORT_SRGB = 0x04;                // bysRGB: takes the full 84-byte window

// READ data type 96h, 6 bytes. The two words are swapped to host order on receipt.
struct PageStatus {
    BYTE byPageFlags; // PAGE_STATUS_NO_IMAGE
    WORD wReserved_0x01;
    BYTE byWindowFlags; // PAGE_STATUS_MAIN_WINDOW
    WORD wReserved_0x04;
};
static_assert(sizeof(PageStatus) == 6);

constexpr BYTE PAGE_STATUS_NO_IMAGE = 0x80;    // byPageFlags: the side has no image to deliver
constexpr BYTE PAGE_STATUS_MAIN_WINDOW = 0x80; // byWindowFlags: deliver the main window (auto colour)

// Vendor read E0h code 01h, 12 bytes. The two 32-bit values are turned to host order.
struct ScannerStatus {
    BYTE byReserved_0x00[4];
    DWORD dwStatus;
    DWORD dwReserved_0x08;
};
static_assert(sizeof(ScannerStatus) == 12);

// READ data type 81h, 6 bytes.
struct DocumentStatus {
    BYTE byDocumentSize; // DOCUMENT_PRESENT, DOCUMENT_SIZE_MASK
    BYTE byReserved_0x01[5];
};
static_assert(sizeof(DocumentStatus) == 6);

constexpr BYTE DOCUMENT_PRESENT = 0x20;
constexpr BYTE DOCUMENT_SIZE_MASK = 0x0F;

// READ data type 90h, 6 bytes. The code is kept as received (no byte-order conversion).
struct PatchCodeInfo {
    BYTE byReserved_0x00[2];
    DWORD dwPatchCode;
};
static_assert(sizeof(PatchCodeInfo) == 6);

// READ data type 92h, 2 bytes, kept as received.
struct ControlSheetInfo {
    WORD wControlSheet;
};
static_assert(sizeof(ControlSheetInfo) == 2);

// GET DATA BUFFER STATUS, 12 bytes.
struct BufferStatus {
    BYTE byBufStatusLen[3];
    BYTE byReserved_0x03;
    BYTE byWindowId; // bit 7: back side
    BYTE byReserved_0x05[4];
    BYTE byFilledDataInByte[3]; // 24-bit big-endian
};
static_assert(sizeof(BufferStatus) == 12);

// Vendor read E0h code 83h: 24 bytes on group A devices, 28 on the others; the buffer holds 28.
struct VersionData {
    BYTE byReserved_0x00[4];
    BYTE byFirmwareVersion[4]; // ASCII
    BYTE byReserved_0x08[20];
};
static_assert(sizeof(VersionData) == 28);

constexpr DWORD VERSION_DATA_LENGTH_GROUP_A = 24;

// Vendor read E0h code 92h, 16 bytes: the serial number, NUL-ended or filling all 16.
struct SerialNumberData {
    BYTE bySerialNumber[16];
};
static_assert(sizeof(SerialNumberData) == 16);

#pragma pack(pop)
