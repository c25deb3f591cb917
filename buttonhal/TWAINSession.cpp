// A session's triplets: the identity, enabling the data source, transfers, image information,
// layout and responses, each checked against the TWAIN state and its result composed.
#include "buttonhal/TWAINSession.h"

#include <cstring>

#include "buttonhal/TWAINSessionResult.h"
#include "interfaces/TwainCustom.h"
#include "platform/core/handle_table.h"
#include "platform/kernel32/sync/events.h"

// Carries the session's triplets to the data source through one entry pointer, m_pfnDSEntry, and
// follows the TWAIN state from 2 (no identity) to 7 (page transferred) in m_nTwainState. A typical
// operation checks that state, sends through Send or SendComposed, and lets ComposeResult turn the
// return code into a session result. Data-source callbacks meet the same state in
// OnDataSourceMessage, which signals the event created here. That event is auto-reset, starts
// unsignalled and belongs to the session, so callers given it by EnableDataSource must not close
// it.
CTWAINSession::CTWAINSession() : m_hXferEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

CTWAINSession::~CTWAINSession() {
    if (m_hXferEvent != nullptr) {
        CloseHandle(m_hXferEvent);
    }
}

// Both bounds are inclusive. The state is loaded once, so a callback changing it in between cannot
// make the two comparisons see different values.
bool CTWAINSession::InState(int32_t lowest, int32_t highest) const {
    const int32_t state = m_nTwainState.load();
    return state >= lowest && state <= highest;
}

// Needs a loaded entry, since the pointer is not checked here. When the data source throws,
// *pReturnCode keeps the caller's value, so the answer must be tested first.
bool CTWAINSession::Send(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF pData,
                         TW_UINT16* pReturnCode) {
    try {
        *pReturnCode = m_pfnDSEntry(&m_AppIdentity, dg, dat, msg, pData);
        return true;
    } catch (...) {
        return false;
    }
}

uint32_t CTWAINSession::SendComposed(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF pData) {
    if (m_pfnDSEntry == nullptr) {
        return kSessionSeqError;
    }
    TW_UINT16 returnCode = TWRC_FAILURE;
    if (!Send(dg, dat, msg, pData, &returnCode)) {
        return kSessionBummer;
    }
    return ComposeResult(returnCode);
}

// Return codes other than failure and check-status pass through unchanged. For those two the data
// source is asked for its condition code, which goes into the high word: TWCC_BADVALUE (10) with
// TWRC_FAILURE (1) gives 0xA0001. The status request goes through Send, not SendComposed, which
// would lead back here if it failed too.
uint32_t CTWAINSession::ComposeResult(TW_UINT16 returnCode) {
    if (returnCode != TWRC_FAILURE && returnCode != TWRC_CHECKSTATUS) {
        return returnCode;
    }
    if (m_nTwainState.load() <= 3 || m_pfnDSEntry == nullptr) {
        return kSessionSeqError;
    }
    TW_STATUS status{};
    TW_UINT16 statusCode = TWRC_FAILURE;
    if (!Send(DG_CONTROL, DAT_STATUS, MSG_GET, &status, &statusCode)) {
        return kSessionBummer;
    }
    if (statusCode != TWRC_SUCCESS) {
        return statusCode;
    }
    return status.ConditionCode == TWCC_SUCCESS ? 0 : TWAINFailure(status.ConditionCode, returnCode);
}

uint32_t CTWAINSession::SetApplicationIdentity(const TW_IDENTITY& identity, int32_t id) {
    if (!InState(2, 2)) {
        return kSessionSeqError;
    }
    // The constructor cannot report a failed event creation, so it surfaces here, before any field
    // changes.
    if (m_hXferEvent == nullptr) {
        return kSessionLowMemory;
    }
    m_AppIdentity = identity;
    // A name that fills the whole array would otherwise have no terminator.
    m_AppIdentity.ProductName[sizeof(m_AppIdentity.ProductName) - 1] = 0;
    m_hDSModule = nullptr;
    m_pfnDSEntry = nullptr;
    m_DSIdentity.Id = 0;
    m_nSessionId = id;
    // The data source hands this ID back as the destination of its callbacks, and DSMEntry finds
    // the session by it.
    m_AppIdentity.Id = static_cast<TW_UINT32>(id);
    m_nTwainState = 3;
    return 0;
}

uint32_t CTWAINSession::ClearApplicationIdentity() {
    m_AppIdentity.Id = 0;
    if (!InState(3)) {
        return kSessionSeqError;
    }
    m_nTwainState = 2;
    return 0;
}

uint32_t CTWAINSession::EnableDataSource(HANDLE* phEvent) {
    if (!InState(4, 4)) {
        return kSessionSeqError;
    }
    // State, last message and event are prepared before the triplet goes out, because the data
    // source may report MSG_XFERREADY while still inside MSG_ENABLEDS. Doing it afterwards would
    // overwrite state 6 and lose the signal.
    m_nTwainState = 5;
    m_wLastDSMessage = 0;
    ResetEvent(m_hXferEvent);
    *phEvent = m_hXferEvent;
    TW_USERINTERFACE ui{};
    ui.ShowUI = FALSE;
    ui.ModalUI = FALSE;
    ui.hParent = m_hParentWnd;
    TW_UINT16 returnCode = TWRC_FAILURE;
    if (!Send(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui, &returnCode)) {
        m_nTwainState = 4;
        return kSessionBummer;
    }
    if (returnCode == TWRC_FAILURE || returnCode == TWRC_CHECKSTATUS) {
        // ComposeResult refuses states up to 3, so returning to 4 still lets it fetch the
        // condition code.
        m_nTwainState = 4;
        return ComposeResult(returnCode);
    }
    return returnCode;
}

uint32_t CTWAINSession::DisableDataSource() {
    if (!InState(5)) {
        return kSessionSeqError;
    }
    m_nTwainState = 4;
    TW_USERINTERFACE ui{};
    ui.hParent = m_hParentWnd;
    return SendComposed(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
}

uint32_t CTWAINSession::SetGrayResponse(TW_GRAYRESPONSE* pResponse) {
    if (!InState(4, 4)) {
        return kSessionSeqError;
    }
    return SendComposed(DG_IMAGE, DAT_GRAYRESPONSE, MSG_SET, pResponse);
}

uint32_t CTWAINSession::SetRGBResponse(TW_RGBRESPONSE* pResponse) {
    if (!InState(4, 4)) {
        return kSessionSeqError;
    }
    return SendComposed(DG_IMAGE, DAT_RGBRESPONSE, MSG_SET, pResponse);
}

uint32_t CTWAINSession::GetImageInfo(TW_IMAGEINFO* pInfo) {
    // Cleared before the state check, so a refused call also leaves zeros instead of old data.
    std::memset(pInfo, 0, sizeof(*pInfo));
    if (!InState(6)) {
        return kSessionSeqError;
    }
    return SendComposed(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, pInfo);
}

uint32_t CTWAINSession::GetExtImageInfo(TW_EXTIMAGEINFO* pInfo) {
    if (!InState(7, 7)) {
        return kSessionSeqError;
    }
    return SendComposed(DG_IMAGE, DAT_EXTIMAGEINFO, MSG_GET, pInfo);
}

uint32_t CTWAINSession::GetPageInfo(TW_EXTIMAGEINFO* pInfo) {
    if (!InState(6)) {
        return kSessionSeqError;
    }
    return SendComposed(DG_IMAGE, DAT_PAGEINFO, MSG_GET, pInfo);
}

uint32_t CTWAINSession::SetImageLayout(const TW_IMAGELAYOUT& layout) {
    if (!InState(4, 4)) {
        return kSessionSeqError;
    }
    // The edges are converted in a copy. With centimeters as the unit, a right edge of 8.5 inches
    // becomes 8.5 * 254 / 100 = 21.59.
    TW_IMAGELAYOUT units = layout;
    auto convert = [this](TW_FIX32 edge) { return FromInches(CTWAINValue::FromFix32(edge)).ToFix32(); };
    units.Frame.Left = convert(layout.Frame.Left);
    units.Frame.Top = convert(layout.Frame.Top);
    units.Frame.Right = convert(layout.Frame.Right);
    units.Frame.Bottom = convert(layout.Frame.Bottom);
    const uint32_t result = SendComposed(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &units);
    if (result == TWRC_SUCCESS) {
        // Kept in the caller's inches, not in the units just sent; a failed request leaves the
        // previous layout in place.
        m_LastImageLayout = layout;
    }
    return result;
}

uint32_t CTWAINSession::TransferMemoryBlock(TW_IMAGEMEMXFER* pXfer) {
    if (!InState(6, 7)) {
        return kSessionSeqError;
    }
    const uint32_t result = SendComposed(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, pXfer);
    // Only TWRC_XFERDONE, the answer for the last block, moves the state to 7, where
    // GetExtImageInfo becomes available. Earlier blocks leave the state as it was.
    if (result == TWRC_XFERDONE) {
        m_nTwainState = 7;
    }
    return result;
}

uint32_t CTWAINSession::SetupMemoryTransfer(TW_SETUPMEMXFER* pSetup) {
    std::memset(pSetup, 0, sizeof(*pSetup));
    if (!InState(4, 6)) {
        return kSessionSeqError;
    }
    return SendComposed(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, pSetup);
}

uint32_t CTWAINSession::EndTransfer(bool* pbMorePages) {
    *pbMorePages = false;
    if (!InState(5)) {
        return kSessionSeqError;
    }
    m_nTwainState = 6;
    TW_PENDINGXFERS pending{};
    TW_UINT16 returnCode = TWRC_FAILURE;
    if (!Send(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending, &returnCode)) {
        return kSessionBummer;
    }
    if (returnCode == TWRC_SUCCESS) {
        // Any nonzero count means more pages: 2 leaves the state at 6 and sets the flag, while 0
        // drops to 5 with the flag still false.
        if (pending.Count == 0) {
            m_nTwainState = 5;
        } else {
            *pbMorePages = true;
        }
    }
    return ComposeResult(returnCode);
}

uint32_t CTWAINSession::ResetTransfers() {
    if (!InState(5)) {
        return kSessionSeqError;
    }
    m_nTwainState = 5;
    TW_PENDINGXFERS pending{};
    return SendComposed(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
}

uint32_t CTWAINSession::ProcessEvent(MSG* pMessage, bool* pbDSEvent, TW_UINT16* pwTWMessage) {
    *pbDSEvent = false;
    *pwTWMessage = MSG_NULL;
    if (!InState(5)) {
        return kSessionSeqError;
    }
    TW_EVENT event{};
    event.pEvent = pMessage;
    event.TWMessage = MSG_NULL;
    TW_UINT16 returnCode = TWRC_FAILURE;
    if (!Send(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event, &returnCode)) {
        return kSessionBummer;
    }
    // The message was not for the data source, which is no failure: the result is 0 and *pbDSEvent
    // stays false, so the caller handles the message itself.
    if (returnCode == TWRC_NOTDSEVENT) {
        return 0;
    }
    if (returnCode == TWRC_FAILURE || returnCode == TWRC_CHECKSTATUS) {
        return ComposeResult(returnCode);
    }
    *pwTWMessage = event.TWMessage;
    // Unlike OnDataSourceMessage, this path neither records the message nor signals the event; the
    // caller learns of it from *pwTWMessage.
    if (event.TWMessage == MSG_XFERREADY) {
        m_nTwainState = 6;
    }
    *pbDSEvent = true;
    return 0;
}

// The value passes through uint32_t so that a negative one is not sign-extended in a 64-bit
// pointer: -1 travels as 0xFFFFFFFF.
uint32_t CTWAINSession::SendUIMessage(TW_UINT16 message, int32_t value) {
    if (!InState(4)) {
        return kSessionSeqError;
    }
    // The value travels in place of the data pointer.
    const auto data = reinterpret_cast<TW_MEMREF>(static_cast<uintptr_t>(static_cast<uint32_t>(value)));
    return SendComposed(DG_CONTROL, DAT_USERINTERFACE, message, data);
}

// Message and state are stored before the event is set, so a thread woken by it finds both up to
// date. Messages other than MSG_XFERREADY wake the waiter too, which must read LastDSMessage to
// tell them apart.
void CTWAINSession::OnDataSourceMessage(TW_UINT16 message) {
    m_wLastDSMessage = message;
    if (message == MSG_XFERREADY) {
        m_nTwainState = 6;
    }
    SetEvent(m_hXferEvent);
}
