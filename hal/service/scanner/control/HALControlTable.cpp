/*
 * The driver-backed control codes are described here as data, so that raw_Control needs no case of
 * its own for them. It looks up the code byte with FindDriverCodeRow, and DriverCode then follows
 * the row's flags: which input to check, what to pass to the driver's Control and what to hand
 * back. The rows are filled by position and most columns are bools, so a swapped or missing flag
 * still compiles and silently changes a code's behaviour; a new field belongs in the struct, the
 * column comment and the rows together.
 */
#include "hal/service/scanner/control/HALControlTable.h"

#include <iterator>

#include "interfaces/KRNHAL.h"
#include "interfaces/ScanLLDControlCodes.h"

namespace {

using In = HALInput;
using Line = HALSuccessLine;

// code, name, driver code, text in, input, text out, value out, handle 0, needs open, 170 on
// 0x8008, Result on failure, failure line, success line.
constexpr HALControlCodeRow kDriverCodes[] = {
    {KRNHAL_CC_GET_SCANNERS, u"KRNHAL_CC_GET_SCANNERS", LLD_CC_GET_DEVICE_LIST, false, In::None, true, false,
     true, false, false, false, true, Line::Text},
    {KRNHAL_CC_STATUS, u"KRNHAL_CC_STATUS", LLD_CC_GET_STATUS, false, In::None, false, true, false, true,
     false, false, true, Line::Value},
    {KRNHAL_CC_INFO, u"KRNHAL_CC_INFO", LLD_CC_GET_SCANNER_INFO_STRING, false, In::None, true, false, false,
     false, false, false, true, Line::Text},
    {KRNHAL_CC_POLL_SENSOR, u"KRNHAL_CC_POLL_SENSOR", LLD_CC_POLL_SENSOR, true, In::None, false, true, false,
     false, false, true, true, Line::Value},
    {KRNHAL_CC_GET_SUPPORTED, u"KRNHAL_CC_GET_SUPPORTED", LLD_CC_GET_SCANNER_SUPPORTED_STRING, false,
     In::None, true, false, false, false, false, false, true, Line::Text},
    {KRNHAL_CC_GET_CURRENT, u"KRNHAL_CC_GET_CURRENT", LLD_CC_GET_SCANNER_CURRENT_STRING, false, In::None,
     true, false, false, false, false, false, true, Line::Text},
    {KRNHAL_CC_SET_CURRENT, u"KRNHAL_CC_SET_CURRENT", LLD_CC_SET_SCANNER_CURRENT_STRING, true, In::None, true,
     false, false, false, true, false, true, Line::Text},
    {KRNHAL_CC_RESET_SETTINGS, u"KRNHAL_CC_RESET_SETTINGS", LLD_CC_RESET_CURRENT_SETTINGS, false, In::None,
     true, false, false, false, false, false, true, Line::Text},
    {KRNHAL_CC_RESET_HARDWARE, u"KRNHAL_CC_RESET_HARDWARE", LLD_CC_RESET_HARDWARE, false, In::None, false,
     false, false, false, false, false, true, Line::NameOnly},
    {KRNHAL_CC_CANCEL_OPERATION, u"KRNHAL_CC_CANCEL_OPERATION", LLD_CC_CANCEL_OPERATION, false, In::None,
     false, false, false, false, false, false, true, Line::NameOnly},
    {KRNHAL_CC_GET_FIRMWARE_VERSION, u"KRNHAL_CC_GET_FIRMWARE_VERSION", LLD_CC_GET_FIRMWARE_VERSION, false,
     In::None, true, false, false, false, false, false, true, Line::Text},
    {KRNHAL_CC_WRITE_FIRMWARE, u"KRNHAL_CC_WRITE_FIRMWARE", LLD_CC_WRITE_FIRMWARE, true, In::None, true,
     false, false, false, false, false, true, Line::Text},
    {KRNHAL_CC_CONTROL, u"KRNHAL_CC_CONTROL", LLD_CC_EXEC_CONTROL, true, In::Dword, true, false, false, false,
     false, false, false, Line::Text},
    {KRNHAL_CC_RESET_SCANNER_COUNTER, u"KRNHAL_CC_RESET_SCANNER_COUNTER", LLD_CC_RESET_SCANNER_COUNTER, true,
     In::Dword, true, false, false, false, false, false, true, Line::Text},
    {KRNHAL_CC_WRITE_DEFAULT_FIRMWARE, u"KRNHAL_CC_WRITE_DEFAULT_FIRMWARE", LLD_CC_WRITE_DEFAULT_FIRMWARE,
     false, In::None, false, false, false, false, false, false, true, Line::NameOnly},
    {KRNHAL_CC_START_CALIBRATION, u"KRNHAL_CC_START_CALIBRATION", LLD_CC_START_CALIBRATION, false, In::None,
     true, false, false, false, false, false, true, Line::Text},
    {KRNHAL_CC_GET_CALIBRATION_STATUS, u"KRNHAL_CC_GET_CALIBRATION_STATUS", LLD_CC_GET_CALIBRATION_STATUS,
     false, In::Dword, true, true, false, false, false, false, true, Line::Text},
    {KRNHAL_CC_START_CLEANING, u"KRNHAL_CC_START_CLEANING", LLD_CC_START_CLEANING, false, In::None, true,
     false, false, false, false, false, true, Line::Text},
    {KRNHAL_CC_GET_CLEANING_STATUS, u"KRNHAL_CC_GET_CLEANING_STATUS", LLD_CC_GET_CLEANING_STATUS, false,
     In::Dword, true, true, false, false, false, false, true, Line::Text},
    {KRNHAL_CC_LCD_SPLASH, u"KRNHAL_CC_LCD_SPLASH", LLD_CC_LCD_SPLASH, false, In::None, false, false, false,
     false, false, false, true, Line::NameOnly},
    {KRNHAL_CC_SET_LCD_COLORS, u"KRNHAL_CC_SET_LCD_COLORS", LLD_CC_SET_LCD_COLORS, false, In::Qword, false,
     false, false, false, false, false, true, Line::NameOnly},
    {KRNHAL_CC_WRITE_TO_LCD, u"KRNHAL_CC_WRITE_TO_LCD", LLD_CC_WRITE_TO_LCD, false, In::ByteArray, false,
     false, false, false, false, false, true, Line::NameOnly},
    {KRNHAL_CC_POLL_BUTTON, u"KRNHAL_CC_POLL_BUTTON", LLD_CC_POLL_BUTTON, true, In::None, false, true, false,
     false, false, false, true, Line::Value},
    {KRNHAL_CC_POLL_BUTTONS, u"KRNHAL_CC_POLL_BUTTONS", LLD_CC_POLL_BUTTONS, false, In::None, true, false,
     false, false, false, false, true, Line::Text},
};

} // namespace

// Scans the rows in order and gives back the first match, so a second row with the same code byte
// would never be reached. The pointer refers to the constexpr table, which lives as long as the
// process: callers may keep it and must not free it. The table is read-only, so lookups on several
// threads need no lock.
const HALControlCodeRow* FindDriverCodeRow(BYTE byCode) {
    for (const HALControlCodeRow& row : kDriverCodes) {
        // Only the code byte is compared, the one raw_Control gets from SplitControlCode; flags
        // and value of the full control code play no part in the choice of row.
        if (row.byCode == byCode) {
            return &row;
        }
    }
    // Null is an ordinary answer, not an error: raw_Control then goes on to its own switch, where
    // KRNHAL_CC_OPEN, for instance, is served. Giving such a code a row here would take it away
    // from that switch, because the table is asked first.
    return nullptr;
}
