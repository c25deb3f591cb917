#include <gtest/gtest.h>

#include <string>

#include "lld/device/commands/EngineInterface.h"
#include "platform/text/unicode.h"

namespace {

SenseData Sense(BYTE keyByte, BYTE asc, BYTE ascq) {
    SenseData sense{};
    sense.SenseKey = keyByte;
    sense.SenseCode = asc;
    sense.SenseQualifier = ascq;
    return sense;
}

struct Condition {
    BYTE key;
    BYTE asc;
    BYTE ascq;
    const char16_t* text;
    LLDError code;
};

TEST(SenseInterpretation, EveryConditionHasItsCodeAndText) {
    const Condition conditions[] = {
        {0x0, 0x00, 0x00, u"NO SENSE", 0},
        {0x2, 0x00, 0x00, u"NOT READY", 3},
        {0x2, 0x04, 0x01, u"LOGICAL UNIT IS IN PROCESS OF BECOMING READY", 3},
        {0x2, 0x04, 0x80, u"DOOR OPEN", 4},
        {0x2, 0x04, 0x82, u"IMPRINTER DOOR OPEN", 74},
        {0x2, 0x04, 0x84, u"IMPRINTER DOOR OPEN", 74},
        {0x2, 0x80, 0x01, u"SCANNER STOPPED", 5},
        {0x2, 0x80, 0x02, u"ADF STOPPED", 6},
        {0x3, 0x3A, 0x00, u"MEDIUM NOT PRESENT", 7},
        {0x3, 0x80, 0x01, u"JAMMING AT DOCUMENT LEAD", 2},
        {0x3, 0x80, 0x02, u"JAMMING AT DOCUMENT DISCHARGE 1", 2},
        {0x3, 0x80, 0x04, u"DOCUMENT INTERNAL REST", 2},
        {0x3, 0x80, 0x06, u"JAMMING AT DOCUMENT FEED 1", 2},
        {0x3, 0x80, 0x07, u"JAMMING AT DOCUMENT FEED 2", 2},
        {0x3, 0x80, 0x08, u"JAMMING AT DOCUMENT FEED 3", 2},
        {0x3, 0x80, 0x09, u"JAMMING AT DOCUMENT FEED 4", 2},
        {0x3, 0x80, 0x0A, u"SKEW ERROR", 67},
        {0x3, 0x80, 0x0B, u"MINIMUM MEDIA ERROR", 9},
        {0x3, 0x80, 0x0C, u"MEDIA LENGTH ERROR", 9},
        {0x3, 0x80, 0x0D, u"DOUBLE FEED ERROR", 10},
        {0x3, 0x80, 0x0E, u"BARCODE ERROR", 11},
        {0x3, 0x80, 0x0F, u"STAPLED DOCS ERROR", 73},
        {0x3, 0x80, 0x10, u"STAPLED DOCS ERROR", 73},
        {0x3, 0x80, 0x11, u"STAPLED DOCS ERROR", 73},
        {0x3, 0x80, 0x8D, u"DOUBLE FEED ERROR WAIT", 70},
        {0x3, 0x80, 0x9D, u"DOG EAR ERROR", 71},
        {0x3, 0x80, 0x9E, u"DOG EAR ERROR WAIT", 72},
        {0x4, 0x08, 0x80, u"INTERNAL PARAMETER ERROR", 14},
        {0x4, 0x08, 0x81, u"INTERNAL DMA ERROR", 11},
        {0x4, 0x08, 0x82, u"INTERNAL COMMAND ERROR", 11},
        {0x4, 0x08, 0x83, u"INTERNAL COMMUNICATION ERROR", 11},
        {0x4, 0x44, 0x80, u"INTERNAL RAM ERROR", 11},
        {0x4, 0x44, 0x81, u"INTERNAL EEPROM ERROR", 16},
        {0x4, 0x44, 0x82, u"FPGA ERROR", 11},
        {0x4, 0x47, 0x00, u"SCSI PARITY ERROR", 17},
        {0x4, 0x80, 0x01, u"LAMP FAILURE WITHIN REGULAR TEMPETATURE", 18},
        {0x4, 0x80, 0x02, u"DOCUMENT SIZE DETECT ERROR", 19},
        {0x4, 0x80, 0x04, u"DOCUMENT HOPPER ERROR", 19},
        {0x4, 0x80, 0x05, u"DOCUMENT SENSOR ADJUST ERROR", 19},
        {0x4, 0x80, 0x07, u"CARRIAGE ERROR", 20},
        {0x5, 0x1A, 0x00, u"PARAMETER LIST LENGTH ERROR", 14},
        {0x5, 0x20, 0x00, u"INVALID COMMAND OPERATION CODE", 21},
        {0x5, 0x24, 0x00, u"INVALID FIELD IN CDB", 22},
        {0x5, 0x25, 0x00, u"LOGICAL UNIT NOT SUPPORTED", 23},
        {0x5, 0x26, 0x00, u"INVALID FIELD IN PARAMETER LIST", 24},
        {0x5, 0x2C, 0x01, u"TOO MANY WINDOWS SPECIFIED", 25},
        {0x5, 0x2C, 0x02, u"INVALID COMBINATION OF WINDOWS SPECIFIED", 25},
        {0x5, 0x2C, 0x80, u"OUT OF SCANNING AREA (NOT ENOUGH MEMORY)", 26},
        {0x5, 0x2C, 0x81, u"NO BACK SCANNING UNIT", 23},
        {0x5, 0x2C, 0x82, u"NO IMPRINTER UNIT", 23},
        {0x5, 0x3D, 0x00, u"INVALID BITS IN IDENTIFY MESSAGE", 27},
        {0x6, 0x29, 0x00, u"UNIT ATTENTION", 27},
        {0xB, 0x1B, 0x00, u"SYNCRONOUS DATA TRANSFER ERROR", 28},
        {0xB, 0x43, 0x00, u"MESSAGE ERROR", 27},
        {0xB, 0x49, 0x00, u"INVALID MESSAGE ERROR", 27},
        {0xB, 0x80, 0x01, u"IMAGE DATA TRANSFERRING ERROR", 28},
        {0xF, 0xFF, 0xFF, u"Cannot connect to the scanner.", 0x8000},
    };
    CEngineInterface engine;
    for (const Condition& c : conditions) {
        EXPECT_EQ(engine.InterpretSenseData(Sense(c.key, c.asc, c.ascq)), c.code)
            << platform::Utf16ToUtf8(c.text);
        EXPECT_EQ(engine.GetLastSenseText(), c.text);
    }
}

TEST(SenseInterpretation, FlagBitsAreIgnoredAndUnknownTriplesReadAsUnknown) {
    const struct {
        BYTE keyByte;
        BYTE asc;
        BYTE ascq;
        LLDError code;
        const char16_t* text;
    } cases[] = {
        {0x63, 0x3A, 0x00, 7, u"MEDIUM NOT PRESENT"}, // EOM, ILI and key 3
        {0x60, 0x00, 0x00, 0, u"NO SENSE"},           {0x03, 0x80, 0x03, 1, u"ERR UNKNOWN"},
        {0x00, 0x00, 0x01, 1, u"ERR UNKNOWN"},        {0x02, 0x04, 0x83, 1, u"ERR UNKNOWN"},
        {0x0E, 0xFF, 0xFF, 1, u"ERR UNKNOWN"},
    };
    CEngineInterface engine;
    for (const auto& c : cases) {
        EXPECT_EQ(engine.InterpretSenseData(Sense(c.keyByte, c.asc, c.ascq)), c.code);
        EXPECT_EQ(engine.GetLastSenseText(), c.text);
    }
}

TEST(SenseInterpretation, GetLastErrorInterpretsTheLastSenseAgain) {
    CEngineInterface engine;
    engine.InterpretSenseData(Sense(0x03, 0x3A, 0x00));
    EXPECT_EQ(engine.GetLastError(), u"NO SENSE"); // nothing has failed yet
}

TEST(ErrorStrings, CodesWithAMessageAndCodesWithout) {
    const struct {
        LLDError code;
        const char16_t* message;
    } cases[] = {
        {0, u"OK"},
        {1, u"Unknown Error"},
        {2, u"An item is jammed in the scanner."},
        {3, u"Device Not Ready"},
        {4, u"The ADF cover is open."},
        {6, u"Separation sheet detected."},
        {7, u"No documents are loaded in the scanner. Place a document in the scanner. Click on Retry to "
            u"continue "
            u"scanning."},
        {8, u"An item is jammed in the scanner."},
        {10, u"Multiple pages were fed through the ADF at one time."},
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
        {40, u"The scanner lamp cannot be turned on."},
        {41, u"The scanner lamp cannot be turned on."},
        {42, u"The scanner lamp cannot be turned on."},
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
        {59, u"A Read/Write operation to DRAM failed."},
        {60, u"A Read/Write operation to DRAM failed."},
        {61, u"An error occured while scanning a long document."},
        {62, u"ADF Pre-feeding"},
        {63, u"Flatbed Cover Open"},
        {64, u"ADF Paper Start"},
        {65, u"Mutli ADF Paper End Start"},
        {66, u"Mutli ADF Paper End"},
        {67, u"Skewed page detected."},
        {70, u"Multiple pages were fed through the ADF at one time."},
        {71, u"Folded corner detected on the last page scanned."},
        {72, u"Folded corner detected on the last page scanned."},
        {73, u"Stapled page detected."},
        {74, u"The imprinter cover is open."},
        {0x8000, u"Cannot connect to the scanner."},
        {0x8001, u"Timeout Expired"},
        {0x8002, u"Driver Crashed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CEngineInterface::GetErrorString(c.code), c.message) << c.code;
    }
    for (LLDError code : {5, 9, 11, 16, 17, 18, 20, 22, 23, 28, 36, 53, 68, 69, 75, 0x8003, 0x800C, -1}) {
        EXPECT_EQ(CEngineInterface::GetErrorString(code), u"Unknown Error Code") << code;
    }
}

} // namespace
