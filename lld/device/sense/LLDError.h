// The fixed English message of each of the driver's result codes (LLDError) that has one. Of the
// device and job conditions, 1 to 75, the sense table (SenseTable.cpp) says which sense triple
// gives which.
#pragma once

#include "interfaces/ScanLLDResults.h"
#include "platform/winapi/types.h"

// Pairs result codes with fixed texts in a compile-time table that FindErrorMessage scans from the
// top, returning the text of the first row whose code matches. Rows are found by comparing codes,
// not by position, so gaps in the numbering are harmless: 5, 9 and 11 have no row and give null,
// which CEngineInterface::GetErrorString turns into "Unknown Error Code". The sense table can
// yield such codes, for example 5 for SCANNER STOPPED, and its own upper-case texts are separate
// from the ones here.
struct LLDErrorMessage {
    // Keep each code to one row, because the search stops at the first match and a second row
    // would not be reached.
    LLDError code;
    // Points at text with static storage, so whoever receives it from FindErrorMessage must not
    // free it and may keep it.
    const WCHAR* pszText;
};

// Texts that several codes share.
namespace lld_error_text {

// Shared by codes 2 and 8, so the message alone does not tell which of the two occurred.
inline constexpr WCHAR kJammed[] = u"An item is jammed in the scanner.";
// Codes 10 and 70 both use this; the sense table gives them for DOUBLE FEED ERROR and DOUBLE FEED
// ERROR WAIT.
inline constexpr WCHAR kMultipleFeed[] = u"Multiple pages were fed through the ADF at one time.";
// Serves the three codes 40, 41 and 42.
inline constexpr WCHAR kLamp[] = u"The scanner lamp cannot be turned on.";
// Serves codes 59 and 60.
inline constexpr WCHAR kDram[] = u"A Read/Write operation to DRAM failed.";
// Codes 71 and 72 both use this, the sense table's DOG EAR ERROR and DOG EAR ERROR WAIT.
inline constexpr WCHAR kFoldedCorner[] = u"Folded corner detected on the last page scanned.";

} // namespace lld_error_text

// Every code that has a fixed message, with its message.
inline constexpr LLDErrorMessage kLLDErrorMessages[] = {
    {LLD_SUCCESS, u"OK"},
    {LLD_UNKNOWN_ERROR, u"Unknown Error"},
    {2, lld_error_text::kJammed},
    {3, u"Device Not Ready"},
    {4, u"The ADF cover is open."},
    {6, u"Separation sheet detected."},
    {7,
     u"No documents are loaded in the scanner. Place a document in the scanner. Click on Retry to continue "
     u"scanning."},
    {8, lld_error_text::kJammed},
    {10, lld_error_text::kMultipleFeed},
    {12, u"Invalid Field in Parameter List"},
    {13, u"Invalid Parameter List Length"},
    {14, u"Bad Parameter"},
    {15, u"The wrong parameter has been passed to the called function."},
    {19, u"Mechanical Error"},
    {21, u"Invalid Command"},
    {29, u"No Sense Information"},
    {30, u"Communication Error"},
    {31, u"The scan has been canceled by the user or by an application command."},
    {32, u"Device or Bus Reset Detected"},
    {33, u"Invalid Window Combination"},
    {34, u"Command Cleared"},
    {35, u"Write NVM operation failed."},
    {37, u"Target Failure"},
    {38, u"SCSI Parity Error"},
    {39, u"SCSI Messge Error"},
    {40, lld_error_text::kLamp},
    {41, lld_error_text::kLamp},
    {42, lld_error_text::kLamp},
    {43, u"Head Position Error"},
    {44, u"Firmware Mismatch"},
    {45, u"Multisource Feed"},
    {46, u"Filter Position Error"},
    {47, u"Mechanical Position Error"},
    {48, u"Flatbed Home Sensor Error"},
    {49, u"ADF Home Sensor Error"},
    {50, u"The scanner is locked."},
    {51, u"Invalid Identity Bit"},
    {52, u"Unknown Message"},
    {54, u"Scanner Busy"},
    {55, u"Vendor Specific"},
    {56, u"Invalid Operation Code"},
    {57, u"Invalid CDB Field"},
    {58, u"LUN Unsupported"},
    {59, lld_error_text::kDram},
    {60, lld_error_text::kDram},
    {61, u"An error occured while scanning a long document."},
    {62, u"ADF Pre-feeding"},
    {63, u"Flatbed Cover Open"},
    {64, u"ADF Paper Start"},
    {65, u"Mutli ADF Paper End Start"},
    {66, u"Mutli ADF Paper End"},
    {67, u"Skewed page detected."},
    {70, lld_error_text::kMultipleFeed},
    {71, lld_error_text::kFoldedCorner},
    {72, lld_error_text::kFoldedCorner},
    {73, u"Stapled page detected."},
    {74, u"The imprinter cover is open."},
    {LLD_CANNOT_CONNECT, u"Cannot connect to the scanner."},
    {LLD_TIMEOUT_EXPIRED, u"Timeout Expired"},
    {LLD_DRIVER_FAILURE, u"Driver Crashed"},
};

// The message of a code, or null for a code without one.
const WCHAR* FindErrorMessage(LLDError code);
