// Sense data read as a condition's code and text, flag bits and unknown triples, the last sense
// read again, and the message of each error code.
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

// Sampled rows: one or two of each sense key, the conditions that share a text or a code, the ends
// of the runs of qualifiers that read alike, the texts kept as the device documents spell them, and
// the triple that stands for a lost connection.
TEST(SenseInterpretation, ConditionsHaveTheirCodeAndText) {
    const Condition conditions[] = {
        {0x0, 0x00, 0x00, u"NO SENSE", 0},
        {0x2, 0x04, 0x01, u"LOGICAL UNIT IS IN PROCESS OF BECOMING READY", 3},
        {0x2, 0x00, 0x00, u"NOT READY", 3},
        {0x2, 0x04, 0x80, u"DOOR OPEN", 4},
        {0x2, 0x04, 0x82, u"IMPRINTER DOOR OPEN", 74},
        {0x2, 0x04, 0x84, u"IMPRINTER DOOR OPEN", 74},
        {0x3, 0x3A, 0x00, u"MEDIUM NOT PRESENT", 7},
        {0x3, 0x80, 0x01, u"JAMMING AT DOCUMENT LEAD", 2},
        {0x3, 0x80, 0x09, u"JAMMING AT DOCUMENT FEED 4", 2},
        {0x3, 0x80, 0x0D, u"DOUBLE FEED ERROR", 10},
        {0x3, 0x80, 0x8D, u"DOUBLE FEED ERROR WAIT", 70},
        {0x3, 0x80, 0x0F, u"STAPLED DOCS ERROR", 73},
        {0x3, 0x80, 0x11, u"STAPLED DOCS ERROR", 73},
        {0x3, 0x80, 0x9E, u"DOG EAR ERROR WAIT", 72},
        {0x4, 0x08, 0x81, u"INTERNAL DMA ERROR", 11},
        {0x4, 0x44, 0x81, u"INTERNAL EEPROM ERROR", 16},
        {0x4, 0x80, 0x01, u"LAMP FAILURE WITHIN REGULAR TEMPETATURE", 18},
        {0x4, 0x80, 0x07, u"CARRIAGE ERROR", 20},
        {0x5, 0x2C, 0x80, u"OUT OF SCANNING AREA (NOT ENOUGH MEMORY)", 26},
        {0x5, 0x2C, 0x82, u"NO IMPRINTER UNIT", 23},
        {0x6, 0x29, 0x00, u"UNIT ATTENTION", 27},
        {0xB, 0x1B, 0x00, u"SYNCRONOUS DATA TRANSFER ERROR", 28},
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

// Sampled codes: the ends of the table, codes that share a message, the messages kept as spelled,
// and the codes between the rows that have none.
TEST(ErrorStrings, CodesWithAMessageAndCodesWithout) {
    const struct {
        LLDError code;
        const char16_t* message;
    } cases[] = {
        {0, u"OK"},
        {1, u"Unknown Error"},
        {2, u"An item is jammed in the scanner."},
        {8, u"An item is jammed in the scanner."},
        {7, u"No documents are loaded in the scanner. Place a document in the scanner. Click on Retry to "
            u"continue "
            u"scanning."},
        {10, u"Multiple pages were fed through the ADF at one time."},
        {70, u"Multiple pages were fed through the ADF at one time."},
        {31, u"The scan has been canceled by the user or by an application command."},
        {39, u"SCSI Messge Error"},
        {40, u"The scanner lamp cannot be turned on."},
        {42, u"The scanner lamp cannot be turned on."},
        {65, u"Mutli ADF Paper End Start"},
        {67, u"Skewed page detected."},
        {71, u"Folded corner detected on the last page scanned."},
        {72, u"Folded corner detected on the last page scanned."},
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
