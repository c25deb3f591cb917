// Loading, opening and closing the data source, with the capability checks that every open makes.
#include "buttonhal/TWAINSession.h"
#include "buttonhal/TWAINSessionResult.h"
#include "interfaces/TwainCustom.h"
#include "platform/kernel32/loader/modules.h"

// Takes the session from state 3 to 4 and back. OpenDataSource loads the module, LoadDataSource
// finds its entry and exchanges identity and callbacks, and after MSG_OPENDS the capabilities are
// negotiated. A failure on the way releases the module again. The entry pointer points into the
// module, so both are cleared together, and a repeated release does nothing.
void CTWAINSession::FreeModule() {
    if (m_hDSModule != nullptr) {
        FreeLibrary(m_hDSModule);
    }
    m_hDSModule = nullptr;
    m_pfnDSEntry = nullptr;
}

uint32_t CTWAINSession::LoadDataSource() {
    uint32_t result = 0;
    m_pfnDSEntry = reinterpret_cast<DSENTRYPROC>(GetProcAddress(m_hDSModule, "DS_Entry"));
    bool loaded = false;
    if (m_pfnDSEntry != nullptr) {
        try {
            // Called directly, not through Send, because this first request goes out with a null
            // origin where Send would pass the application's identity.
            result = m_pfnDSEntry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDSIDENTITY, &m_DSIdentity);
        } catch (...) {
            result = kSessionBummer;
        }
        // DF_DS2 marks a data source that follows TWAIN 2 and so accepts DAT_ENTRYPOINT. Without
        // that exchange it would not have this session's DSMEntry and memory functions, so the
        // load does not count.
        if (result == 0 && (m_DSIdentity.SupportedGroups & DF_DS2) != 0) {
            TW_ENTRYPOINT entry{};
            entry.Size = sizeof(TW_ENTRYPOINT);
            entry.DSM_Entry = &CTWAINSession::DSMEntry;
            entry.DSM_MemAllocate = &CTWAINSession::MemAllocate;
            entry.DSM_MemFree = &CTWAINSession::MemFree;
            entry.DSM_MemLock = &CTWAINSession::MemLock;
            entry.DSM_MemUnlock = &CTWAINSession::MemUnlock;
            TW_UINT16 returnCode = TWRC_FAILURE;
            result =
                Send(DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &entry, &returnCode) ? returnCode : kSessionBummer;
            loaded = result == 0;
        }
    }
    if (!loaded) {
        FreeModule();
        return result;
    }
    m_DSIdentity.Id = m_AppIdentity.Id;
    return 0;
}

// A given path is kept even when the state then refuses the open, so a later call with an empty
// path uses it. A new path needs state 3 exactly, while an empty one answers 0 if a data source is
// already open.
uint32_t CTWAINSession::OpenDataSource(const std::u16string& path) {
    if (!path.empty()) {
        m_strDSPath = path;
        if (!InState(3, 3)) {
            return kSessionSeqError;
        }
    } else if (m_nTwainState.load() < 3) {
        return kSessionSeqError;
    } else if (m_nTwainState.load() > 3) {
        return 0;
    }
    m_hDSModule = LoadLibraryW(m_strDSPath.c_str());
    if (m_hDSModule == nullptr) {
        return kSessionSeqError;
    }
    if (LoadDataSource() != 0 || m_DSIdentity.Id == 0) {
        FreeModule();
        return kSessionSeqError;
    }
    TW_UINT16 returnCode = TWRC_FAILURE;
    if (!Send(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &m_DSIdentity, &returnCode)) {
        UnloadDataSource();
        return kSessionBummer;
    }
    if (returnCode == TWRC_FAILURE || returnCode == TWRC_CHECKSTATUS) {
        const uint32_t result = ComposeResult(returnCode);
        UnloadDataSource();
        return result;
    }
    // Must come before the negotiation: ComposeResult fetches no condition code in state 3 or
    // below, and CloseDataSource, which cleans up after a failed check, would refuse and leave the
    // module loaded.
    m_nTwainState = 4;
    return NegotiateOpenCapabilities();
}

// Indicators off, native transfers, inch units: each checked by reading it back.
uint32_t CTWAINSession::NegotiateOpenCapabilities() {
    TW_UINT16 itemType = 0;
    CTWAINValue value;
    // Closes the data source but returns the failure that caused it, not the result of closing.
    auto fail = [this](uint32_t result) {
        CloseDataSource();
        return result;
    };
    uint32_t result = SetValue(CAP_INDICATORS, TWTY_BOOL, TWON_ONEVALUE, false, CTWAINValue::Plain(FALSE));
    if (result == 0) {
        result = GetCurrentValue(CAP_INDICATORS, &itemType, &value);
        if (result != 0) {
            return fail(result);
        }
        if (itemType != TWTY_BOOL || value.Number() != 0) {
            return fail(kSessionBummer);
        }
    } else if (result != kSessionCapUnsupported) {
        return fail(result);
    }

    result = SetValue(ICAP_XFERMECH, TWTY_UINT16, TWON_ONEVALUE, false, CTWAINValue::Plain(TWSX_NATIVE));
    if (result != 0) {
        return fail(result);
    }
    result = GetCurrentValue(ICAP_XFERMECH, &itemType, &value);
    if (result != 0) {
        return fail(result);
    }
    if (itemType != TWTY_UINT16 || value.ToUInt16() != TWSX_NATIVE) {
        return fail(kSessionBummer);
    }

    result = SetInches();
    if (result != 0) {
        return fail(result);
    }
    result = GetCurrentValue(ICAP_UNITS, &itemType, &value);
    if (result != 0) {
        return fail(result);
    }
    // Any unit but pixels will do, since SetInches may have settled on another one. Pixels have no
    // fixed size, so ToInches and FromInches would answer 0 for every length.
    if (itemType != TWTY_UINT16 || value.ToUInt16() == TWUN_PIXELS) {
        return fail(kSessionBummer);
    }
    m_wUnits = value.ToUInt16();
    return 0;
}

// Inches, or else the first unit the data source lists that is not pixels. A failure that
// ends the open is returned; a list without a usable unit leaves the check to the caller.
uint32_t CTWAINSession::SetInches() {
    const uint32_t result =
        SetValue(ICAP_UNITS, TWTY_UINT16, TWON_ONEVALUE, false, CTWAINValue::Plain(TWUN_INCHES));
    // A bummer, which is also what a throwing data source yields, ends the attempt at once. Other
    // refusals, such as 0xA0001, go on to the list: with pixels and centimeters listed, pixels are
    // skipped and centimeters are set.
    if (result == 0 || result == kSessionBummer) {
        return result;
    }
    std::vector<CTWAINValue> units;
    TW_UINT16 itemType = 0;
    const uint32_t listed = GetValueList(ICAP_UNITS, &units, &itemType);
    if (listed != 0) {
        return listed;
    }
    for (const CTWAINValue& unit : units) {
        if (unit.ToUInt16() == TWUN_PIXELS) {
            continue;
        }
        return SetValue(ICAP_UNITS, TWTY_UINT16, TWON_ONEVALUE, false, CTWAINValue::Plain(unit.ToUInt16()));
    }
    return 0;
}

uint32_t CTWAINSession::CloseDataSource() {
    if (!InState(4)) {
        return kSessionSeqError;
    }
    // m_strDSPath is kept, so an empty path can open the same data source again from state 3.
    m_nTwainState = 3;
    return UnloadDataSource();
}

// Checks and changes no state; that is left to the caller. MSG_CLOSEDS must go out before
// FreeModule, while the entry is still mapped, and its outcome is ignored because the module is
// released either way.
uint32_t CTWAINSession::UnloadDataSource() {
    if (m_pfnDSEntry != nullptr) {
        TW_UINT16 ignored = TWRC_SUCCESS;
        Send(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &m_DSIdentity, &ignored);
    }
    FreeModule();
    return 0;
}
