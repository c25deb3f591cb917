// The records of a scan set-up: the window descriptor of SET WINDOW with its header, the
// patch-code record and the per-set source record. Multi-byte fields are held in host order; the
// command layer turns them to big-endian on the way out.
#pragma once

#include <cstddef>

#include "platform/winapi/types.h"

#pragma pack(push, 1)

// In front of the descriptor in the SET WINDOW data.
struct WindowHeader {
    BYTE byReserved_0x00[6];
    WORD wBlockLengthInBytes; // WINDOW_DESCRIPTOR_LENGTH or WINDOW_DESCRIPTOR_LENGTH_SHORT
};
static_assert(sizeof(WindowHeader) == 8);

// One window of one side. A device without the sRGB capability receives bytes 0-65 only.
// Lengths are in 1/1200 inch.
struct WindowDescriptor {
    BYTE byWindowIdentifier; // WINDOW_ID_*
    BYTE byReserved_0x01;
    WORD wXRes;
    WORD wYRes;
    DWORD dwUpperLeftX;
    DWORD dwUpperLeftY;
    DWORD dwWidth;
    DWORD dwLength;
    BYTE byBrightness;
    BYTE byThreshold;
    BYTE byContrast;
    BYTE byImgComposition;
    BYTE byBitsPerPixel;
    WORD wHalfTonePattern;
    BYTE byRIF_Padding;
    WORD wBitOrdering;
    BYTE byCompressionType;
    BYTE byCompressionTypeArg;
    BYTE byReserved_0x22[6];
    BYTE byVendorID;
    BYTE bySupportedFeatures_0x29;
    BYTE byMirrorImage;
    BYTE byImageEmphasis;
    BYTE byGammaCorrection;
    BYTE bySupportedFeatures_0x2D;
    BYTE bySupportedFeatures_0x2E;
    BYTE byDocumentSize;
    DWORD dwDocumentWidth;
    DWORD dwDocumentLength;
    BYTE bySupportedFeatures_0x38;
    BYTE byContinuScanningPage;
    BYTE byAutoThresholdMode;
    BYTE byAutoSeparatonMode;
    BYTE byStdWhiteLevelMode;
    BYTE byNoiseReduction;
    BYTE bySupportedFeatures_0x3E;
    BYTE byStopMode;
    BYTE byRedChoroma;
    BYTE byBlueChoroma;
    // The sRGB part, from byte 66.
    BYTE byReserved_0x42;
    BYTE byEnhancementFlags;  // bit 6 background removal; bit 7 smooth background
    BYTE byBlankPageMode;     // C0h when blank pages are discarded
    BYTE byAutoColorMode;     // C0h automatic colour detection; E0h also ignoring the background
    WORD wBlankPageThreshold; // 1 to 100
    WORD wAutoColorRatio;     // at most 10000
    BYTE bySourceControl;     // bit 0 always 1; smooth line; rotation in quarter turns
    BYTE byReserved_0x4B;
    DWORD dwDogEarLength;
    DWORD dwLongDocumentLength;
};
static_assert(sizeof(WindowDescriptor) == 84);

// byImgComposition
constexpr BYTE kCompositionBlackWhite = 0;
constexpr BYTE kCompositionHalftone = 1;
constexpr BYTE kCompositionGrayscale = 2;
constexpr BYTE kCompositionColour = 5;
static_assert(offsetof(WindowDescriptor, wHalfTonePattern) == 27);
static_assert(offsetof(WindowDescriptor, wBitOrdering) == 30);
static_assert(offsetof(WindowDescriptor, dwDocumentWidth) == 48);
static_assert(offsetof(WindowDescriptor, byBlueChoroma) == 65);
static_assert(offsetof(WindowDescriptor, wBlankPageThreshold) == 70);
static_assert(offsetof(WindowDescriptor, dwDogEarLength) == 76);

constexpr WORD WINDOW_DESCRIPTOR_LENGTH = 84;
constexpr WORD WINDOW_DESCRIPTOR_LENGTH_SHORT = 66; // without the sRGB capability

constexpr BYTE WINDOW_ID_FRONT = 0x00;
constexpr BYTE WINDOW_ID_BACK = 0x80;
constexpr BYTE WINDOW_ID_FRONT_SECOND = 0x40;
constexpr BYTE WINDOW_ID_BACK_SECOND = 0xC0;
constexpr BYTE WINDOW_ID_BACK_FLAG = 0x80;
constexpr BYTE WINDOW_ID_SECOND_FLAG = 0x40;

// The data of SET WINDOW as the caller holds it: the header and the full descriptor.
struct WindowData {
    WindowHeader Header;
    WindowDescriptor Descriptor;
};
static_assert(sizeof(WindowData) == 92);

// The payload of SetBarcodeParams, 86 bytes; the search area is in pixels.
struct PatchCodeRecord {
    BYTE byReserved_0x00[2];
    WORD wSearchLeft;
    WORD wSearchTop;
    WORD wSearchWidth;
    WORD wSearchLength;
    BYTE byPatchCodeThreshold;
    BYTE byPatchCodeMode;    // 80h
    BYTE byPatchCodeOptions; // PATCH_CODE_*
    BYTE byReserved_0x0D[73];
};
static_assert(sizeof(PatchCodeRecord) == 86);
static_assert(offsetof(PatchCodeRecord, byPatchCodeThreshold) == 10);

constexpr BYTE PATCH_CODE_HORIZONTAL = 0x01;
constexpr BYTE PATCH_CODE_REVERSE_SEARCH = 0x02;

// Per settings set: which sides are scanned and which sheets' images are left out.
struct SourceRecord {
    BYTE bySourceMode; // SOURCE_MODE_*
    BYTE byExcludeSeparationSheet;
    BYTE byExcludeControlSheet;
    BYTE byExcludePatchCode;
};
static_assert(sizeof(SourceRecord) == 4);

constexpr BYTE SOURCE_MODE_FRONT = 0;
constexpr BYTE SOURCE_MODE_BACK = 1;
constexpr BYTE SOURCE_MODE_DUPLEX = 2;

#pragma pack(pop)
