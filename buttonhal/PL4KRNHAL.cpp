// The adapter core's commands: the scan record's steps handed to the TWAIN scan wrapper, the
// queries and settings answered from the object, and each command's status kept.
#include "buttonhal/PL4KRNHAL.h"

#include <cstring>

#include "platform/text/format.h"

CPL4KRNHAL::CPL4KRNHAL() : CLogClient(u"PL4KRNHAL Interface") {}

CPL4KRNHAL::~CPL4KRNHAL() {
    delete m_pWrap;
    m_pWrap = nullptr;
}

// Before the first PLSCAN_INITIALIZE there is no wrapper: the commands that need one fail with
// PLHARDWARE_STATUS_FAIL and change nothing.
uint32_t CPL4KRNHAL::Initialize(_PLSCANINFO* pInfo) {
    // The wrapper is made once and reused by later initializations; Uninitialize closes it but
    // leaves the object until the destructor. Open gets the data-source path that the last
    // BindDevice read, so binding has to come first.
    if (m_pWrap == nullptr) {
        m_pWrap = new CTWAINwrap;
    }
    return m_pWrap->Open(pInfo, m_strDataSourcePath);
}

uint32_t CPL4KRNHAL::Uninitialize(_PLSCANINFO* pInfo) {
    return m_pWrap == nullptr ? PLHARDWARE_STATUS_FAIL : m_pWrap->Close(pInfo);
}

uint32_t CPL4KRNHAL::GetADFStatus() {
    return m_pWrap == nullptr ? PLHARDWARE_STATUS_FAIL : m_pWrap->GetADFStatus();
}

// The derived fields of the record are filled in before the wrapper is looked at, so the caller
// gets them even when the status is a failure.
uint32_t CPL4KRNHAL::Config(_PLSCANINFO* pInfo) {
    m_bEndOfPage = false;
    // The extents are taken as the right and bottom edges, not as sizes, hence the subtraction.
    pInfo->WidthPixels = pInfo->Window.xExtent - pInfo->Window.xPos;
    pInfo->Lines = pInfo->Window.yExtent - pInfo->Window.yPos;
    switch (pInfo->DataType) {
    case 2:
        pInfo->PixelBits = 8;
        break;
    case 4:
        pInfo->PixelBits = 24;
        break;
    default:
        pInfo->PixelBits = 1;
        break;
    }
    // Rounds a row up to whole bytes: 1701 pixels at 1 bit give (1701 + 7) / 8 = 213.
    pInfo->WidthBytes = (pInfo->WidthPixels * pInfo->PixelBits + 7) / 8;
    pInfo->PagesScanned = 0;
    return m_pWrap == nullptr ? PLHARDWARE_STATUS_FAIL : m_pWrap->Config(pInfo);
}

uint32_t CPL4KRNHAL::Start(_PLSCANINFO* pInfo) {
    m_bEndOfPage = false;
    return m_pWrap == nullptr ? PLHARDWARE_STATUS_FAIL : m_pWrap->Start(pInfo);
}

// Returns the byte count and puts the status in *pStatus. When the wrapper delivers a page's last
// data and its end together, m_bEndOfPage holds the end back for the next call, which returns 0
// bytes without asking the wrapper.
uint32_t CPL4KRNHAL::Read(_PLSCANINFO* pInfo, uint8_t* pBuffer, uint32_t size, uint32_t* pStatus) {
    *pStatus = 0;
    if (m_bEndOfPage) {
        // The page's end is reported by one empty read.
        m_bEndOfPage = false;
        m_ulLastStatus = 0;
        return 0;
    }
    if (m_pWrap == nullptr) {
        *pStatus = PLHARDWARE_STATUS_FAIL;
        m_ulLastStatus = *pStatus;
        return 0;
    }
    bool bEndOfPage = false;
    const uint32_t bytes = m_pWrap->Read(pInfo, pBuffer, size, pStatus, &bEndOfPage);
    // With 0 bytes this read is itself the empty one, so setting the flag would report the page's
    // end twice.
    if (bEndOfPage && bytes != 0) {
        m_bEndOfPage = true;
    }
    // The backside status reaches the caller through *pStatus but is not kept as the last status.
    if (*pStatus != 0 && *pStatus != PLHARDWARE_STATUS_BACKSIDE) {
        m_ulLastStatus = *pStatus;
    }
    return bytes;
}

uint32_t CPL4KRNHAL::Finish(_PLSCANINFO* pInfo) {
    pInfo->LinesScanned = 0;
    m_bEndOfPage = false;
    return m_pWrap == nullptr ? PLHARDWARE_STATUS_FAIL : m_pWrap->Finish(pInfo);
}

uint32_t CPL4KRNHAL::Cancel() {
    return m_pWrap == nullptr ? PLHARDWARE_STATUS_FAIL : m_pWrap->Cancel();
}

uint32_t CPL4KRNHAL::CustomizeEvent(const char* pszEventName, _PLSCANINFO* pInfo) {
    // A null name changes nothing (the application may send the command without one).
    if (pszEventName == nullptr) {
        return 0;
    }
    if (std::strcmp(pszEventName, "DUPLEX") == 0) {
        // Only 0 is changed, so another non-zero duplex value survives the event.
        if (pInfo->Duplex == 0) {
            pInfo->Duplex = 1;
        }
    } else if (std::strcmp(pszEventName, "SIMPLEX") == 0) {
        pInfo->Duplex = 0;
    }
    return 0;
}

// Commands not listed here, and those skipped for a null record, give status 0. The status also
// replaces m_ulLastStatus, so a successful command wipes an earlier failure from it.
HRESULT CPL4KRNHAL::ScanCommand(_PLSCANCOMMAND cmd, _PLSCANINFO* pInfo, _PLSTATUS* pStatus) {
    uint32_t status = 0;
    switch (cmd) {
    case PLSCAN_INITIALIZE:
        status = Initialize(pInfo);
        break;
    case PLSCAN_UNINITIALIZE:
        status = Uninitialize(pInfo);
        break;
    case PLSCAN_GETADFSTATUS:
    case PLSCAN_GETADFSTATUSEX:
        status = GetADFStatus();
        break;
    case PLSCAN_CANCELSCAN:
        status = Cancel();
        break;
    case PLSCAN_CUSTOMIZE_EVENT:
        if (pInfo != nullptr) {
            // Value carries the address of the event's name here, not a number; 0 arrives as a
            // null name.
            status = CustomizeEvent(reinterpret_cast<const char*>(pInfo->Value), pInfo);
        }
        break;
    case PLSCAN_GETBORDERFILLSUPPORT:
    case PLSCAN_ISBORDERFILLENABLED:
    case PLSCAN_CONTROLBORDERFILL:
        if (pInfo != nullptr) {
            pInfo->Value = 0;
        }
        break;
    case PLSCAN_GETMINHEIGHT:
        if (pInfo != nullptr) {
            pInfo->Value = m_nMinHeight;
        }
        break;
    case PLSCAN_GETMINWIDTH:
        if (pInfo != nullptr) {
            pInfo->Value = m_nMinWidth;
        }
        break;
    case PLSCAN_PUT_LIST_IN_FRIENDLY_NAME:
        PutListInFriendlyName();
        break;
    case PLSCAN_SET_FRIENDLY_NUMBER:
        if (pInfo != nullptr) {
            m_nFriendlyNumber = static_cast<int32_t>(pInfo->Value);
            // Number 2 gives the base name followed by " #2", and 0 the bare base name. The name
            // must be set before BindDevice, which compares it with the units' names when the
            // model supports several scanners. The binding's result does not reach the command's
            // status.
            m_bstrFriendlyName =
                m_nFriendlyNumber == 0
                    ? m_strBaseFriendlyName
                    : platform::FormatWide(u"%s #%i", m_strBaseFriendlyName.c_str(), m_nFriendlyNumber);
            BindDevice(nullptr);
        }
        break;
    default:
        break;
    }
    if (pStatus != nullptr) {
        *pStatus = static_cast<_PLSTATUS>(status);
    }
    m_ulLastStatus = status;
    return S_OK;
}

// m_ulScanFailure links the calls of one scan: configuring and starting clear it, a failed start
// or read sets it, and finishing looks at it.
HRESULT CPL4KRNHAL::Scan(_PLSCANCOMMAND cmd, _PLSCANINFO* pInfo, LONG size, BYTE* pBuf, LONG* pWritten) {
    switch (cmd) {
    case PLSCAN_CONFIG: {
        m_ulScanFailure = 0;
        const uint32_t status = Config(pInfo);
        *pWritten = static_cast<LONG>(status);
        // A lamp that is still warming up is not an error of the call; the caller finds that
        // status in *pWritten.
        return PLStatusFailed(status) && status != PLHARDWARE_STATUS_LAMPWARMUP ? E_FAIL : S_OK;
    }
    case PLSCAN_START: {
        m_ulScanFailure = 0;
        const uint32_t status = Start(pInfo);
        if (PLStatusFailed(status)) {
            m_ulScanFailure = status;
            return static_cast<HRESULT>(status);
        }
        // A successful start goes on to read, so the same call returns the first data in pBuf.
        [[fallthrough]];
    }
    case PLSCAN_SCAN: {
        uint32_t status = 0;
        // A negative size becomes 0; the plain cast would turn it into a huge buffer length.
        const uint32_t bytes = Read(pInfo, pBuf, size < 0 ? 0 : static_cast<uint32_t>(size), &status);
        *pWritten = static_cast<LONG>(bytes);
        if (PLStatusFailed(status)) {
            m_ulScanFailure = status;
            return static_cast<HRESULT>(status);
        }
        return S_OK;
    }
    case PLSCAN_FINISH: {
        *pWritten = 0;
        const uint32_t status = Finish(pInfo);
        // If finishing fails after a skewed document, the skew is returned as the earlier cause. A
        // finish that succeeds returns S_OK whatever came before.
        if (PLStatusFailed(status)) {
            return static_cast<HRESULT>(
                m_ulScanFailure == PLHARDWARE_STATUS_DOCSKEW ? PLHARDWARE_STATUS_DOCSKEW : status);
        }
        return S_OK;
    }
    default:
        return S_OK;
    }
}
