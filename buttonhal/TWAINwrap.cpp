// The scan wrapper's life and its answers: the application identity, opening and closing the
// data source, the feeder's status, cancelling and the mapping of TWAIN results to statuses.
#include "buttonhal/TWAINwrap.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "buttonhal/TWAINSession.h"
#include "buttonhal/TWAINSessionResult.h"
#include "buttonhal/TWAINSessionTable.h"
#include "buttonhal/ToneTables.h"

namespace {

// Zeroing the field and copying at most fieldSize - 1 characters keeps it terminated, with longer
// text cut off. fieldSize must be at least 1.
void CopyText(char* pField, size_t fieldSize, const char* pszText) {
    std::memset(pField, 0, fieldSize);
    std::strncpy(pField, pszText, fieldSize - 1);
}

TW_IDENTITY ApplicationIdentity(int32_t id) {
    TW_IDENTITY identity{};
    identity.Id = static_cast<TW_UINT32>(id);
    identity.Version.MajorNum = 5;
    identity.Version.MinorNum = 1;
    identity.Version.Language = TWLG_ENGLISH_USA;
    identity.Version.Country = TWCY_USA;
    CopyText(identity.Version.Info, sizeof(identity.Version.Info), "5.1 PL4onTWAIN");
    identity.ProtocolMajor = TWON_PROTOCOLMAJOR;
    identity.ProtocolMinor = TWON_PROTOCOLMINOR;
    identity.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_APP2;
    CopyText(identity.Manufacturer, sizeof(identity.Manufacturer), "Morvaleen");
    CopyText(identity.ProductFamily, sizeof(identity.ProductFamily), "PL4onTWAIN");
    char name[sizeof(identity.ProductName)] = {};
    // The instance id ends the product name, so sessions with different ids present different
    // names: id 3 gives PL4onTWAIN3.
    std::snprintf(name, sizeof(name), "%s%d", "PL4onTWAIN", id);
    CopyText(identity.ProductName, sizeof(identity.ProductName), name);
    return identity;
}

} // namespace

CTWAINwrap::CTWAINwrap() : CLogClient(u"CTWAINwrap Interface") {}

CTWAINwrap::~CTWAINwrap() {
    // During destruction a virtual call resolves to this class, so an override of Close in a
    // derived wrapper does not run here.
    Close(nullptr);
}

// Id 0 stands for no session and skips the table. The wrapper keeps no pointer of its own, so
// callers must test the result for null.
CTWAINSession* CTWAINwrap::Session() const {
    return m_nInstanceId == 0 ? nullptr : TWAINSessionTable::Find(m_nInstanceId);
}

// The session object is neither deleted nor taken out of the table here; that stays with Close.
// The data source goes before the identity, the same order as in Close.
void CTWAINwrap::Abandon(CTWAINSession& session) {
    session.CloseDataSource();
    session.ClearApplicationIdentity();
}

// Works in two stages. The return code settles everything but TWRC_FAILURE, whose break leads to
// the second switch on the condition code. Codes without a case end as PLHARDWARE_STATUS_FAIL, so
// a new condition needs its own case to be told apart.
uint32_t CTWAINwrap::MapTWAINResult(uint32_t result) {
    switch (ReturnCodeOf(result)) {
    case TWRC_SUCCESS:
    case TWRC_CHECKSTATUS:
    case TWRC_XFERDONE:
        return PLHARDWARE_STATUS_OK;
    case TWRC_CANCEL:
        return PLHARDWARE_STATUS_USERCANCEL;
    case TWRC_FAILURE:
        break;
    default:
        return PLHARDWARE_STATUS_FAIL;
    }
    switch (ConditionCodeOf(result)) {
    case TWCC_NODS:
        return PLHARDWARE_STATUS_OUT_OF_MEMORY;
    case TWCC_MAXCONNECTIONS:
        return PLHARDWARE_STATUS_DRIVERBUSY;
    case TWCC_PAPERJAM:
        return PLHARDWARE_STATUS_PAPERJAM;
    case TWCC_PAPERDOUBLEFEED:
        return PLHARDWARE_STATUS_DOUBLE_FEED;
    case TWCC_CHECKDEVICEONLINE:
        return PLHARDWARE_STATUS_NOTFOUND;
    case TWCC_INTERLOCK:
        return PLHARDWARE_STATUS_LIDOPEN;
    case TWCC_NOMEDIA:
        return PLHARDWARE_STATUS_ADF_EMPTY;
    case 0x8000:
        return PLHARDWARE_STATUS_DOCSKEW;
    case 0x8001:
        return PLHARDWARE_STATUS_SHIPLOCK;
    case 0x8002:
        return PLHARDWARE_STATUS_BLANK_PAGE;
    default:
        return PLHARDWARE_STATUS_FAIL;
    }
}

// Until Insert at the end, the new session belongs to this method alone, and every failure path
// has to undo what was done so far and delete it. Only a fully opened session reaches the table,
// where Session() can find it and Close can delete it.
uint32_t CTWAINwrap::Open(_PLSCANINFO* pInfo, const std::u16string& strDSPath) {
    // Opened again without a close: the session it had goes first, so that its data source is
    // not left open with nothing to close it.
    Close(pInfo);
    m_nInstanceId = TWAINSessionTable::LowestFreeId();
    CTWAINSession* pSession = new (std::nothrow) CTWAINSession();
    if (pSession == nullptr) {
        m_nInstanceId = 0;
        return PLHARDWARE_STATUS_OUT_OF_MEMORY;
    }
    // Resets the id together with the delete, so that Session() reports no session after a failed
    // open. It does not touch the data source or the identity: those must be released before it is
    // called.
    auto fail = [&](uint32_t status) {
        m_nInstanceId = 0;
        delete pSession;
        return status;
    };
    if (pSession->SetApplicationIdentity(ApplicationIdentity(m_nInstanceId), m_nInstanceId) != 0) {
        return fail(PLHARDWARE_STATUS_FAIL);
    }
    const uint32_t opened = pSession->OpenDataSource(strDSPath);
    // The identity was set, but no data source is open, so only the identity is cleared. Just two
    // conditions get their own status here, a narrower mapping than MapTWAINResult: a paper jam
    // would come back as a plain failure.
    if (opened != 0) {
        pSession->ClearApplicationIdentity();
        if (opened == TWAINFailure(TWCC_MAXCONNECTIONS)) {
            return fail(PLHARDWARE_STATUS_DRIVERBUSY);
        }
        if (opened == TWAINFailure(TWCC_CHECKDEVICEONLINE)) {
            return fail(PLHARDWARE_STATUS_NOTFOUND);
        }
        return fail(PLHARDWARE_STATUS_FAIL);
    }
    for (TW_UINT16 cap : {CAP_FEEDERENABLED, CAP_AUTOMATICSENSEMEDIUM}) {
        // Only kSessionBummer ends the open. Any other result, a refused capability included, is
        // ignored, so a scanner without one of these features still opens.
        if (pSession->SetValue(cap, TWTY_BOOL, TWON_ONEVALUE, false, CTWAINValue::Plain(TRUE)) ==
            kSessionBummer) {
            pSession->CloseDataSource();
            pSession->ClearApplicationIdentity();
            return fail(PLHARDWARE_STATUS_FAIL);
        }
    }
    TWAINSessionTable::Insert(m_nInstanceId, pSession);
    return PLHARDWARE_STATUS_OK;
}

uint32_t CTWAINwrap::Close(_PLSCANINFO* pInfo) {
    (void)pInfo;
    // The job flags are cleared before the session is looked up, so a close without a session
    // resets them too.
    m_bStarted = false;
    m_bJobDone = false;
    m_bMorePending = false;
    CTWAINSession* pSession = Session();
    if (pSession == nullptr) {
        return 0;
    }
    bool morePages = false;
    // Unwinds from the inside out: the transfer ends, pending ones are dropped, and the source is
    // disabled before it is closed. The results are ignored, so a step that fails does not keep
    // the later ones from running.
    pSession->EndTransfer(&morePages);
    pSession->ResetTransfers();
    pSession->DisableDataSource();
    pSession->CloseDataSource();
    pSession->ClearApplicationIdentity();
    delete TWAINSessionTable::Erase(m_nInstanceId);
    return 0;
}

uint32_t CTWAINwrap::GetADFStatus() {
    // During a job the answer comes from the wrapper's own flags, and the data source is not
    // queried.
    if (m_bStarted) {
        return m_bMorePending ? PLHARDWARE_STATUS_ADF_PAGE : PLHARDWARE_STATUS_ADF_EMPTY;
    }
    // A finished or cancelled job reports an empty feeder without asking the data source, until
    // the flag is cleared, as Close does.
    if (m_bJobDone) {
        return PLHARDWARE_STATUS_ADF_EMPTY;
    }
    CTWAINSession* pSession = Session();
    if (pSession == nullptr) {
        return PLHARDWARE_STATUS_FAIL;
    }
    TW_UINT16 itemType = 0;
    CTWAINValue value;
    uint32_t result = pSession->GetCurrentValue(CAP_FEEDERENABLED, &itemType, &value);
    if (result == kSessionBummer) {
        return MapTWAINResult(result);
    }
    // When the source can't say that its feeder is enabled, or it is disabled, a page is reported,
    // so the caller isn't turned away by an empty status. The same holds below for an unreadable
    // loaded state; only a readable zero there means empty.
    if (result != 0 || itemType != TWTY_BOOL || value.Number() == 0) {
        return PLHARDWARE_STATUS_ADF_PAGE;
    }
    result = pSession->GetCurrentValue(CAP_FEEDERLOADED, &itemType, &value);
    if (result == kSessionBummer) {
        return MapTWAINResult(result);
    }
    if (result != 0 || itemType != TWTY_BOOL) {
        return PLHARDWARE_STATUS_ADF_PAGE;
    }
    return value.Number() == 0 ? PLHARDWARE_STATUS_ADF_EMPTY : PLHARDWARE_STATUS_ADF_PAGE;
}

// Stops the transfer as Close does but leaves the data source open and the session in the table.
// The flags are set even without a session, and GetADFStatus then answers empty.
uint32_t CTWAINwrap::Cancel() {
    if (CTWAINSession* pSession = Session()) {
        bool morePages = false;
        pSession->EndTransfer(&morePages);
        pSession->ResetTransfers();
        pSession->DisableDataSource();
    }
    m_bStarted = false;
    m_bMorePending = false;
    m_bJobDone = true;
    return 0;
}

bool CTWAINwrap::BuildToneTable(int channel, const _PLSCANINFO& info, uint8_t* pTable, size_t size) {
    (void)channel;
    // The channel is not used, so all channels get the same curve from the same settings.
    return ComputeToneTable(info.Intensity, info.Contrast, pTable, size);
}
