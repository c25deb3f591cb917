// The records of the panel, counter, clock and power commands. Offsets as on the wire;
// multi-byte values are big-endian there, and the command layer converts the ones it reads.
#pragma once

#include "platform/winapi/types.h"

#pragma pack(push, 1)

// Vendor read E0h code 86h, 14 bytes.
struct CounterData {
    DWORD dwTotalCounter; // the total page counter
    BYTE byReserved_0x04[10];
};
static_assert(sizeof(CounterData) == 14);

// Vendor read E0h code 9Ch: 16 bytes, 24 on group A devices; the caller's buffer holds 24.
struct AllCounters {
    DWORD dwClearRollerScanCount;   // pages since the rollers were cleaned
    DWORD dwRollerScanCount;        // pages since the rollers were replaced
    DWORD dwClearRollerScanWarning; // cleaning warning threshold
    DWORD dwRollerScanWarning;      // replacement warning threshold
    BYTE byReserved_0x10[8];        // group A only
};
static_assert(sizeof(AllCounters) == 24);

constexpr DWORD ALL_COUNTERS_LENGTH = 16;
constexpr DWORD ALL_COUNTERS_LENGTH_GROUP_A = 24;

// Vendor write E1h code 91h, 4 bytes: which counter to reset.
struct CounterReset {
    BYTE byCleanRoller; // COUNTER_RESET_*
    BYTE byReserved_0x01[3];
};
static_assert(sizeof(CounterReset) == 4);

constexpr BYTE COUNTER_RESET_ROLLER_SCAN_COUNT = 0x40;       // the replacement counter
constexpr BYTE COUNTER_RESET_CLEAR_ROLLER_SCAN_COUNT = 0x80; // the cleaning counter

// Vendor write E1h code 9Dh: 8 bytes, 12 on group A devices (four further bytes, sent as zero).
struct WarningThresholds {
    DWORD dwClearRollerScanWarning; // cleaning threshold
    DWORD dwRollerScanWarning;      // replacement threshold
    BYTE byReserved_0x08[4];        // group A only
};
static_assert(sizeof(WarningThresholds) == 12);

constexpr DWORD WARNING_THRESHOLDS_LENGTH = 8;
constexpr DWORD WARNING_THRESHOLDS_LENGTH_GROUP_A = 12;

// Vendor write E1h code 85h, 12 bytes: the device clock.
struct ClockData {
    BYTE byYear;  // years since 1900, low 8 bits
    BYTE byMonth; // 1 to 12
    BYTE byDay;
    BYTE byHour;
    BYTE byMinute;
    BYTE bySecond;
    BYTE byReserved_0x06[6];
};
static_assert(sizeof(ClockData) == 12);

struct KeyEventHeader {
    BYTE byRemainAndNumEvents; // KEY_EVENTS_REMAIN, KEY_EVENTS_COUNT_MASK
};

struct KeyEventData {
    BYTE byKeyData[10]; // one byte per event: bits 7-6 kind, bits 5-4 button
};

// Vendor read E0h code B2h (or made up from code 32h on a panel of the key-level form), 12 bytes.
struct KeyEvent {
    BYTE byPanelState; // bits 0-3 the panel function number; bit 7 read by the duplex indicator
    KeyEventHeader Header;
    KeyEventData Data;
};
static_assert(sizeof(KeyEvent) == 12);

constexpr BYTE KEY_EVENTS_REMAIN = 0x80;
constexpr BYTE KEY_EVENTS_COUNT_MASK = 0x7F;
constexpr BYTE PANEL_FUNCTION_MASK = 0x0F;
constexpr BYTE PANEL_DUPLEX_OFF = 0x80; // byPanelState (and the first byte of the B2h read)

// Vendor read E0h code AEh, 4 bytes.
struct FeedStatus {
    BYTE byReserved_0x00;
    BYTE byFeedDetect;  // FEED_STATUS_MULTIFEED, FEED_STATUS_DOG_EAR
    BYTE byFeedButtons; // FEED_STATUS_DFD_IGNORE, FEED_STATUS_DFD_STOP
    BYTE byReserved_0x03;
};
static_assert(sizeof(FeedStatus) == 4);

constexpr BYTE FEED_STATUS_MULTIFEED = 0x02;  // byFeedDetect
constexpr BYTE FEED_STATUS_DOG_EAR = 0x04;    // byFeedDetect: folded corner
constexpr BYTE FEED_STATUS_DFD_IGNORE = 0x01; // byFeedButtons
constexpr BYTE FEED_STATUS_DFD_STOP = 0x02;   // byFeedButtons

// Vendor read E0h code 9Eh and write E1h code 9Fh: 4 bytes, or only the first 2 where the device
// has no power-off timer. Minutes, in the device's own coding.
struct SleepTimes {
    WORD wSleepTime;
    WORD wOffTime;
};
static_assert(sizeof(SleepTimes) == 4);

// Vendor write E1h code B4h, 4 bytes: RGB565 colours of the panel display.
struct PanelColors {
    WORD wBackGround;
    WORD wText;
};
static_assert(sizeof(PanelColors) == 4);

// Vendor write E1h code 45h, 2 bytes.
struct WakeSleepData {
    BYTE byMode; // WAKE_SLEEP_*
    BYTE byReserved_0x01;
};
static_assert(sizeof(WakeSleepData) == 2);

constexpr BYTE WAKE_SLEEP_WAKE = 0x05;
constexpr BYTE WAKE_SLEEP_SLEEP = 0x85;

// Vendor write E1h code B6h, 2 bytes.
struct IndicatorData {
    BYTE byIndicator; // PANEL_DUPLEX_ON or-ed with the function number
    BYTE byReserved_0x01;
};
static_assert(sizeof(IndicatorData) == 2);

constexpr BYTE PANEL_DUPLEX_ON = 0x80;

// Vendor write E1h code B5h: the panel image, sent unchanged.
constexpr DWORD PANEL_IMAGE_LENGTH = 2560;

#pragma pack(pop)
