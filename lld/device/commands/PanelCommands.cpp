// The front panel: key events, the feed status, the duplex indicator and the function number, the
// colour display, and waking or sleeping the device.
#include <algorithm>
#include <cstring>

#include "lld/device/access/ProductTable.h"
#include "lld/device/access/USBDevice.h"
#include "lld/device/commands/EngineCommandCodes.h"
#include "lld/device/commands/EngineInterface.h"
#include "lld/device/commands/RecordDump.h"
#include "lld/device/records/ByteOrder.h"
#include "platform/kernel32/clock.h"
#include "support/log/LogLine.h"

using namespace engine_commands;

namespace {

// Reads and drives the device's front panel. The product's traits choose the path: GetKeyEvent
// picks one of three ways to obtain a key event, and the duplex indicator is touched only on
// products that have one. Panels that report only a key level get their events from a small state
// machine whose state (key pressed, press time, long press pending) lives in the engine object
// between calls, so its result depends on regular polling. The setters fill a small record or pass
// on the caller's image, and send it as a vendor write.
constexpr DWORD kKeyStateLength = 6;
constexpr DWORD kShortKeyEventLength = 2;
constexpr BYTE kKeyDown = 0x01; // byte 1 of the key state

// The events made up for a panel key that reports only its level.
constexpr BYTE kKeyPressed = 0x34;
constexpr BYTE kKeyReleased = 0x70;
constexpr BYTE kKeyLongPress = 0xB4;
constexpr BYTE kOneEvent = 0x01;
// This is kOneEvent with the top bit set. It goes out with the long press because the matching
// release is handed over by the next call.
constexpr BYTE kOneEventMoreRemain = 0x81;
constexpr DWORD kShortPressMs = 1000;
// Both limits are inclusive: a key held exactly 1000 ms is a short press, and one held exactly
// 4000 ms is still a long press.
constexpr DWORD kLongPressMs = 4000;

// Statuses under which the queued events are read once; under any other they are drained.
constexpr DWORD kEventStatuses[] = {0x10000000, 0x0A000000, 0x0B000000};
// A device that keeps reporting events is not draining: stop after this many reads.
constexpr int kMaxDrainReads = 256;

constexpr DWORD kIndicatorTimeoutMs = 10000;
constexpr BYTE kRedBlueMax = 31;
constexpr BYTE kGreenMax = 63;

// Packs red into bits 11 to 15, green into 5 to 10 and blue into 0 to 4. Inputs are already in
// panel units and are clamped, not scaled: red 200 becomes 31, just as 31 does. For example, (10,
// 20, 5) gives 20480 + 640 + 5 = 21125, or 0x5285.
WORD Rgb565(BYTE byRed, BYTE byGreen, BYTE byBlue) {
    return static_cast<WORD>(std::min(byRed, kRedBlueMax) * 2048 + std::min(byGreen, kGreenMax) * 32 +
                             std::min(byBlue, kRedBlueMax));
}

} // namespace

bool CEngineInterface::Wakup_Sleep(bool bWake) {
    TraceEntered(u"Wakup_Sleep");
    WakeSleepData data{};
    data.byMode = bWake ? WAKE_SLEEP_WAKE : WAKE_SLEEP_SLEEP;
    const bool bResult =
        SendCommand10(opcode::kVendorWrite, vendor_write::kWakeOrSleep, 0x00, 0x00, sizeof(data),
                      reinterpret_cast<BYTE*>(&data), sizeof(data), SCSI_DIRECTION_WRITE);
    return TraceExit(u"Wakup_Sleep", bResult);
}

// The result starts as false, so a key record form without a case here would read as a failure.
bool CEngineInterface::GetKeyEvent(KeyEvent* pEvent) {
    TraceEntered(u"GetKeyEvent");
    pEvent->byPanelState = 0;
    bool bResult = false;
    switch (TraitsOf(GetProductId()).keyRecord) {
    case KeyRecordForm::KeyLevel:
        bResult = ReadKeyEventEmulated(pEvent);
        break;
    case KeyRecordForm::HeaderAndOneKey:
        // The two bytes are written from the start of Header onwards, so the layout of KeyEvent
        // decides where the second one lands. Keep the record's order when changing it.
        bResult = SendCommand10(opcode::kVendorRead, vendor_read::kKeyEvent, 0x00, 0x00, kShortKeyEventLength,
                                reinterpret_cast<BYTE*>(&pEvent->Header), kShortKeyEventLength,
                                SCSI_DIRECTION_READ);
        break;
    case KeyRecordForm::FullRecordByStatus:
        bResult = ReadKeyEventGroupA(pEvent);
        break;
    }
    if (bResult && LogLevelOn(*this, LogWord::Data, LogEntryInfo)) {
        RecordDump dump;
        dump.Line(CLogInterface::Format(u"Header.byRemainAndNumEvents = 0x%02X\n",
                                        pEvent->Header.byRemainAndNumEvents));
        dump.Line(CLogInterface::Format(u"Data.byKeyData = 0x%02X\n", pEvent->Data.byKeyData[0]));
        _LogDataFmtInfo(u"%s", dump.Text().c_str());
    }
    return TraceExit(u"GetKeyEvent", bResult);
}

// A panel of the key-level form reports only whether its key is down; press, release and long press are made
// up from that and the time the key was held.
bool CEngineInterface::ReadKeyEventEmulated(KeyEvent* pEvent) {
    BYTE state[kKeyStateLength] = {};
    const bool bResult = SendCommand10(opcode::kVendorRead, vendor_read::kKeyState, 0x00, 0x00,
                                       kKeyStateLength, state, kKeyStateLength, SCSI_DIRECTION_READ);
    // A failed read says nothing about the key: the press in progress stays as it was.
    if (!bResult) {
        return false;
    }
    const bool bDown = (state[1] & kKeyDown) != 0;
    BYTE byKeyData = 0;
    BYTE byHeader = 0;
    if (!m_bKeyPressed) {
        // The release owed after a long press is delivered before the key level is looked at. If
        // the key is already down again, its press is reported by the following call.
        if (m_bLongPressPending) {
            byKeyData = kKeyReleased;
            byHeader = kOneEvent;
            m_bLongPressPending = false;
        } else if (bDown) {
            byKeyData = kKeyPressed;
            byHeader = kOneEvent;
            m_bKeyPressed = true;
            // The press is timed from the poll that first saw the key down, not from the touch
            // itself. A press and release between two polls goes unnoticed.
            m_dwKeyPressTick = GetTickCount();
        }
    } else if (!bDown) {
        // Unsigned difference: right across a wrap of the tick count.
        const DWORD dwHeld = GetTickCount() - m_dwKeyPressTick;
        m_bKeyPressed = false;
        // Held for 800 ms, the key yields a release (0x70) at once. Held for 2500 ms, it yields a
        // long press (0xB4, header 0x81) now and the release on the next call. Held for 5000 ms,
        // it yields no event at all. A press at tick 0xFFFFFF00 released at 0x00000100 counts as
        // 512 ms.
        if (dwHeld <= kShortPressMs) {
            byKeyData = kKeyReleased;
            byHeader = kOneEvent;
        } else if (dwHeld <= kLongPressMs) {
            byKeyData = kKeyLongPress;
            byHeader = kOneEventMoreRemain;
            m_bLongPressPending = true;
        } else {
            m_bLongPressPending = false;
            m_dwKeyPressTick = GetTickCount();
        }
    }
    // Without an event the header and key data keep what the caller passed in, so a true result
    // says only that the key was read. A caller that wants to detect an event must clear them
    // first.
    if (byHeader != 0) {
        pEvent->Header.byRemainAndNumEvents = byHeader;
        pEvent->Data.byKeyData[0] = byKeyData;
    }
    return true;
}

bool CEngineInterface::ReadKeyEventGroupA(KeyEvent* pEvent) {
    ScannerStatus status{};
    if (!GetScannerStatus(&status)) {
        return false;
    }
    // Each read starts from an empty record, so nothing of an earlier event can show through in a
    // later one.
    auto readEvents = [&] {
        *pEvent = KeyEvent{};
        return SendCommand10(opcode::kVendorRead, vendor_read::kKeyEvent, 0x00, 0x00, sizeof(KeyEvent),
                             reinterpret_cast<BYTE*>(pEvent), sizeof(KeyEvent), SCSI_DIRECTION_READ);
    };
    // The status must equal a listed value as a whole; it is not tested as a mask, so 0x0A000001
    // would take the draining path.
    if (std::find(std::begin(kEventStatuses), std::end(kEventStatuses), status.dwStatus) !=
        std::end(kEventStatuses)) {
        return readEvents();
    }
    // Events queued in any other state are stale: read them away.
    bool bResult = false;
    int reads = 0;
    // The counter rises only after a successful read that still brought events. If the third read
    // is the first empty one, the loop ends with reads at 2; only 256 non-empty reads in a row
    // reach the limit.
    do {
        bResult = readEvents();
    } while (bResult && pEvent->Header.byRemainAndNumEvents != 0 && ++reads < kMaxDrainReads);
    if (reads == kMaxDrainReads) {
        KRN_LOG_WARN(*this, u"GetKeyEvent stopped draining after %d reads", kMaxDrainReads);
    }
    *pEvent = KeyEvent{};
    // The caller gets an empty event together with the last read's result: a failed read gives
    // false, while stopping at the limit still gives true.
    return bResult;
}

// Despite sharing its name and trace text with the key event reader, this overload fetches the
// feed status record and has no part in the key state kept above.
bool CEngineInterface::GetKeyEvent(FeedStatus* pStatus) {
    TraceEntered(u"GetKeyEvent");
    const bool bResult =
        SendCommand10(opcode::kVendorRead, vendor_read::kFeedStatus, 0x00, 0x00, sizeof(FeedStatus),
                      reinterpret_cast<BYTE*>(pStatus), sizeof(FeedStatus), SCSI_DIRECTION_READ);
    return TraceExit(u"GetKeyEvent", bResult);
}

bool CEngineInterface::GetDuplexLED(bool* pbOn) {
    TraceEntered(u"GetDuplexLED");
    *pbOn = false;
    // A product without the indicator counts as a successful read of "off". SetIndicator therefore
    // checks the trait itself, as this result cannot tell it that the indicator is absent.
    if (!TraitsOf(GetProductId()).bPanelIndicator) {
        return TraceExit(u"GetDuplexLED", true);
    }
    BYTE answer[kShortKeyEventLength] = {};
    const bool bResult = SendCommand10(opcode::kVendorRead, vendor_read::kKeyEvent, 0x00, 0x00,
                                       sizeof(answer), answer, sizeof(answer), SCSI_DIRECTION_READ);
    if (bResult) {
        *pbOn = (answer[0] & PANEL_DUPLEX_OFF) == 0;
        KRN_LOG_DATA_INFO(*this, u"Header.byRemainAndNumEvents = 0x%02X\n", answer[1]);
    }
    return TraceExit(u"GetDuplexLED", bResult);
}

// The duplex state and the function number share one byte, so the current duplex state is read
// first and written back with the new number. If that read fails nothing is written, since the
// duplex state would have to be guessed.
bool CEngineInterface::SetIndicator(BYTE byFunction) {
    TraceEntered(u"SetIndicator");
    if (!TraitsOf(GetProductId()).bPanelIndicator) {
        return TraceExit(u"SetIndicator", false);
    }
    const DWORD dwKeptTimeout = m_pUSBDevice != nullptr ? m_pUSBDevice->GetTimeout() : 0;
    SetTimeout(kIndicatorTimeoutMs);
    bool bDuplexOn = false;
    const bool bHaveDuplex = GetDuplexLED(&bDuplexOn);
    // The caller's time-out is restored before the result is examined, so both outcomes leave it
    // in place. The write below runs under it, not under the ten seconds.
    SetTimeout(dwKeptTimeout);
    if (!bHaveDuplex) {
        return TraceExit(u"SetIndicator", false);
    }
    IndicatorData data{};
    // Bits of byFunction outside the mask are dropped, so an oversized number is cut down, not
    // refused.
    data.byIndicator =
        static_cast<BYTE>((bDuplexOn ? PANEL_DUPLEX_ON : 0) | (byFunction & PANEL_FUNCTION_MASK));
    const bool bResult =
        SendCommand10(opcode::kVendorWrite, vendor_write::kIndicator, 0x00, 0x00, sizeof(data),
                      reinterpret_cast<BYTE*>(&data), sizeof(data), SCSI_DIRECTION_WRITE);
    return TraceExit(u"SetIndicator", bResult);
}

// The length is fixed, so pImage must point to at least PANEL_IMAGE_LENGTH bytes. The const_cast
// only satisfies the shared buffer parameter; in a write the transport copies from the buffer.
bool CEngineInterface::SetLCDImage(const BYTE* pImage) {
    TraceEntered(u"SetLCDImage");
    KRN_LOG_INFO(*this, u"SetLCDImage Params: ");
    const bool bResult =
        SendCommand10(opcode::kVendorWrite, vendor_write::kLcdImage, 0x00, 0x00, PANEL_IMAGE_LENGTH,
                      const_cast<BYTE*>(pImage), PANEL_IMAGE_LENGTH, SCSI_DIRECTION_WRITE);
    return TraceExit(u"SetLCDImage", bResult);
}

// The text colour comes first in the parameters, the background second. Each channel is in the
// range Rgb565 takes: 0 to 31 for red and blue, 0 to 63 for green.
bool CEngineInterface::SetColor(BYTE byTextRed, BYTE byTextGreen, BYTE byTextBlue, BYTE byBackRed,
                                BYTE byBackGreen, BYTE byBackBlue) {
    TraceEntered(u"SetColor");
    PanelColors colors{};
    colors.wBackGround = Rgb565(byBackRed, byBackGreen, byBackBlue);
    colors.wText = Rgb565(byTextRed, byTextGreen, byTextBlue);
    if (LogLevelOn(*this, LogWord::Data, LogEntryInfo)) {
        RecordDump dump;
        dump.Word(u"wBackGround", colors.wBackGround);
        dump.Word(u"wText", colors.wText);
        _LogDataFmtInfo(u"%s", dump.Text().c_str());
    }
    // The words in colors stay in host order for the log, and a separate buffer takes them high
    // byte first: 0xF800 is sent as F8 00. The offsets come from PanelColors, so its layout is
    // also the layout on the wire.
    BYTE data[sizeof(PanelColors)] = {};
    PutBigEndian16(data + offsetof(PanelColors, wBackGround), colors.wBackGround);
    PutBigEndian16(data + offsetof(PanelColors, wText), colors.wText);
    const bool bResult = SendCommand10(opcode::kVendorWrite, vendor_write::kColors, 0x00, 0x00, sizeof(data),
                                       data, sizeof(data), SCSI_DIRECTION_WRITE);
    return TraceExit(u"SetColor", bResult);
}
