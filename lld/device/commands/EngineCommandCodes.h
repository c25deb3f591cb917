// The engine's command set as the driver sends it: the operation code of each command, the data
// types that READ (10) reads and SEND sends, and the function codes (CDB byte 2) of the vendor
// read and the vendor write.
#pragma once

#include "platform/winapi/types.h"

namespace engine_commands {

namespace opcode {
constexpr BYTE kTestUnitReady = 0x00;
constexpr BYTE kRequestSense = 0x03;
constexpr BYTE kInquiry = 0x12;
constexpr BYTE kReleaseUnit = 0x17;
constexpr BYTE kScan = 0x1B;
constexpr BYTE kSetWindow = 0x24;
constexpr BYTE kRead10 = 0x28;
constexpr BYTE kSend = 0x2A;
constexpr BYTE kObjectPosition = 0x31;
constexpr BYTE kBufferStatus = 0x34;
constexpr BYTE kWriteBuffer = 0x3B;
constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kImprinter = 0xE4;
constexpr BYTE kBarcode = 0xE6;
} // namespace opcode

// READ (10), CDB byte 2.
namespace read_type {
constexpr BYTE kImage = 0x00;
constexpr BYTE kPageImageInfo = 0x80;
constexpr BYTE kDocumentStatus = 0x81;
constexpr BYTE kPatchCode = 0x90;
constexpr BYTE kControlSheet = 0x92;
constexpr BYTE kSupportInfo = 0x93;
constexpr BYTE kPageStatus = 0x96;
} // namespace read_type

// SEND, CDB byte 2.
namespace send_type {
constexpr BYTE kGammaFront = 0x03;
constexpr BYTE kGammaBack = 0x05;
} // namespace send_type

// The vendor read, CDB byte 2.
namespace vendor_read {
constexpr BYTE kScannerStatus = 0x01;
constexpr BYTE kKeyState = 0x32;
constexpr BYTE kBoardVersion = 0x81;
constexpr BYTE kVersion = 0x83;
constexpr BYTE kCounter = 0x86;
constexpr BYTE kSerialNumber = 0x92;
constexpr BYTE kAllCounters = 0x9C;
constexpr BYTE kSleepTime = 0x9E;
constexpr BYTE kFeedStatus = 0xAE;
constexpr BYTE kKeyEvent = 0xB2;
constexpr BYTE kMaxLength = 0xB7;
} // namespace vendor_read

// The vendor write, CDB byte 2.
namespace vendor_write {
constexpr BYTE kWakeOrSleep = 0x45;
constexpr BYTE kClock = 0x85;
constexpr BYTE kManualFeedTimeout = 0x8D;
constexpr BYTE kCounterReset = 0x91;
constexpr BYTE kWarningThresholds = 0x9D;
constexpr BYTE kSleepTime = 0x9F;
constexpr BYTE kColors = 0xB4;
constexpr BYTE kLcdImage = 0xB5;
constexpr BYTE kIndicator = 0xB6;
} // namespace vendor_write

} // namespace engine_commands
