// The sense conditions, a row each, and their lookup by key, ASC and ASCQ.
#include "lld/device/sense/SenseTable.h"

#include <iterator>

namespace {

// Maps sense triples to a short text and a driver result code, one row per triple, and finds a row
// by a linear search for an exact match. All three bytes count: 80h/01h is SCANNER STOPPED (5)
// under key 2, a jam (2) under key 3 and a lamp failure (18) under key 4. No triple occurs twice,
// so the order of the rows does not affect the result; a new row must keep it that way. Several
// triples may share a code, as the jam rows share 2.
const SenseCondition kConditions[] = {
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
    {SENSE_KEY_NO_CONNECTION, SENSE_ASC_NO_CONNECTION, SENSE_ASCQ_NO_CONNECTION,
     u"Cannot connect to the scanner.", LLD_CANNOT_CONNECT},
};

} // namespace

// Expects the key already masked to its low four bits, as InterpretSenseData does. A sense key
// byte of 25h, key 5 with the incorrect-length flag, would match no row unmasked, but as 05h with
// 1Ah/00h it finds PARAMETER LIST LENGTH ERROR, code 14. The no-connection key 0Fh fits in four
// bits and so survives the mask.
const SenseCondition* FindSenseCondition(BYTE byKey, BYTE byAsc, BYTE byAscq) {
    // Iterates by reference because the address of the row is returned; a copy would be gone when
    // the function ends, while the table itself lasts as long as the program.
    for (const SenseCondition& condition : kConditions) {
        // There are no wildcard rows: 2/04h/80h finds DOOR OPEN, but 2/04h/02h finds nothing,
        // although its key and ASC occur in the table.
        if (condition.byKey == byKey && condition.byAsc == byAsc && condition.byAscq == byAscq) {
            return &condition;
        }
    }
    // Null is the only sign of a miss; a code of 0 is not one, since the NO SENSE row carries it.
    return nullptr;
}
