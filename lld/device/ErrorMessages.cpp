/*
 * Turns the driver's error codes into fixed English messages by searching one constant table. The
 * text handed out is a string constant, so it stays valid while the module is loaded and the
 * caller must not free it. A code without an entry gives null, and the caller has to supply a text
 * of its own.
 */
#include "lld/device/ErrorMessages.h"

namespace {

struct ErrorMessage {
    LLDError code;
    const WCHAR* pszText;
};

// These texts serve more than one code each, 2 and 8 for example, so a change of wording reaches
// all of them and a message does not lead back to a single code.
const WCHAR kJammed[] = u"An item is jammed in the scanner.";
const WCHAR kMultipleFeed[] = u"Multiple pages were fed through the ADF at one time.";
const WCHAR kLamp[] = u"The scanner lamp cannot be turned on.";
const WCHAR kDram[] = u"A Read/Write operation to DRAM failed.";
const WCHAR kFoldedCorner[] = u"Folded corner detected on the last page scanned.";

// The numbers have gaps, such as 5, 9 and 11. The search does not depend on the order, but if a
// code were entered twice, the first entry would win.
const ErrorMessage kMessages[] = {
    {0, u"OK"},
    {1, u"Unknown Error"},
    {2, kJammed},
    {3, u"Device Not Ready"},
    {4, u"The ADF cover is open."},
    {6, u"Separation sheet detected."},
    {7,
     u"No documents are loaded in the scanner. Place a document in the scanner. Click on Retry to continue "
     u"scanning."},
    {8, kJammed},
    {10, kMultipleFeed},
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
    {40, kLamp},
    {41, kLamp},
    {42, kLamp},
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
    {59, kDram},
    {60, kDram},
    {61, u"An error occured while scanning a long document."},
    {62, u"ADF Pre-feeding"},
    {63, u"Flatbed Cover Open"},
    {64, u"ADF Paper Start"},
    {65, u"Mutli ADF Paper End Start"},
    {66, u"Mutli ADF Paper End"},
    {67, u"Skewed page detected."},
    {70, kMultipleFeed},
    {71, kFoldedCorner},
    {72, kFoldedCorner},
    {73, u"Stapled page detected."},
    {74, u"The imprinter cover is open."},
    {0x8000, u"Cannot connect to the scanner."},
    {0x8001, u"Timeout Expired"},
    {0x8002, u"Driver Crashed"},
};

} // namespace

const WCHAR* FindErrorMessage(LLDError code) {
    for (const ErrorMessage& message : kMessages) {
        if (message.code == code) {
            return message.pszText;
        }
    }
    // Code 5, for example, matches no entry and ends here.
    return nullptr;
}
