// A page of a job: enabling the data source and waiting for its page, the memory transfer of
// whole lines into the caller's buffer, and the end of the page.
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "buttonhal/TWAINSession.h"
#include "buttonhal/TWAINSessionResult.h"
#include "buttonhal/TWAINwrap.h"
#include "interfaces/TwainCustom.h"
#include "platform/kernel32/clock.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/winapi/errors.h"

namespace {

constexpr uint32_t kIdleSleepMs = 10;
constexpr uint32_t kIdleLimitMs = 30000;
// A page of unknown length ends when the data source says so; a page that keeps answering success
// with nothing written, of known length or not, is given up after this many reads in a row.
constexpr uint32_t kEmptyReadLimit = 1000;

// The extended information that gives a page's number and side.
struct PageInfoRequest {
    TW_EXTIMAGEINFO info;
    TW_INFO second;
};
static_assert(offsetof(PageInfoRequest, second) == offsetof(TW_EXTIMAGEINFO, Info) + sizeof(TW_INFO));

PageInfoRequest MakePageInfoRequest() {
    PageInfoRequest request{};
    request.info.NumInfos = 2;
    request.info.Info[0].InfoID = TWEI_PAGENUMBER;
    request.second.InfoID = TWEI_PAGESIDE;
    return request;
}

int32_t Saturate32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Blue-green-red samples become red-green-blue: the first and third sample of every pixel of a
// line trade places, one byte each at 24 bits, one 16-bit word each at 48 bits.
void SwapRedAndBlue(uint8_t* pLine, int32_t widthBytes, int32_t pixelBits) {
    const size_t sample = pixelBits >= 48 ? 2 : 1;
    const size_t pixel = 3 * sample;
    const size_t usable = static_cast<size_t>(widthBytes) / pixel * pixel;
    for (size_t offset = 0; offset < usable; offset += pixel) {
        std::swap_ranges(pLine + offset, pLine + offset + sample, pLine + offset + 2 * sample);
    }
}

} // namespace

void CTWAINwrap::ReadPageInfo(CTWAINSession& session, _PLSCANINFO* pInfo, bool extended) {
    PageInfoRequest request = MakePageInfoRequest();
    const uint32_t result =
        extended ? session.GetExtImageInfo(&request.info) : session.GetPageInfo(&request.info);
    if (result != 0) {
        return;
    }
    pInfo->PagesScanned = static_cast<int32_t>(request.info.Info[0].Item);
    pInfo->ActiveSide = request.second.Item == TWCS_BOTTOM ? 1 : 0;
}

// Pumps the thread's messages until the data source reports its page. The ready event is looked
// at after each message and on each idle turn, so a data source that signals from a thread of its
// own, with no message to follow, is seen too.
uint32_t CTWAINwrap::WaitForPage(CTWAINSession& session) {
    uint32_t idle = 0;
    // 0 to go on waiting, 1 when the page is ready, else the failure.
    auto pollEvent = [&session]() -> uint32_t {
        const DWORD waited = WaitForSingleObject(session.XferEvent(), 0);
        if (waited == WAIT_TIMEOUT) {
            return 0;
        }
        if (waited == WAIT_OBJECT_0 && session.LastDSMessage() == MSG_XFERREADY) {
            return 1;
        }
        return PLHARDWARE_STATUS_USERCANCEL;
    };
    for (;;) {
        MSG message{};
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            Sleep(kIdleSleepMs);
            idle += kIdleSleepMs;
            const uint32_t polled = pollEvent();
            if (polled != 0) {
                return polled == 1 ? PLHARDWARE_STATUS_OK : polled;
            }
            if (idle > kIdleLimitMs) {
                return PLHARDWARE_STATUS_USERCANCEL;
            }
            continue;
        }
        if (message.message == WM_QUIT) {
            return PLHARDWARE_STATUS_OK;
        }
        bool dsEvent = false;
        TW_UINT16 twMessage = MSG_NULL;
        if (session.ProcessEvent(&message, &dsEvent, &twMessage) != 0) {
            return PLHARDWARE_STATUS_OK;
        }
        if (!dsEvent) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        const uint32_t polled = pollEvent();
        if (polled != 0) {
            return polled == 1 ? PLHARDWARE_STATUS_OK : polled;
        }
    }
}

// The job's first page: the scan direction and raw format sent, the data source enabled, its
// page waited for and the memory transfer set up; OK to go on with the page.
uint32_t CTWAINwrap::BeginJob(CTWAINSession& session, const _PLSCANINFO& info) {
    if (session.SendUIMessage(MSG_SETSCANDIRECTION, info.ScanDirection) == kSessionBummer ||
        (info.RawDataFormat != 0 &&
         session.SendUIMessage(MSG_SETRAWDATAFORMAT, info.RawDataFormat) == kSessionBummer)) {
        Abandon(session);
        return PLHARDWARE_STATUS_FAIL;
    }
    m_bStarted = true;
    HANDLE hEvent = nullptr;
    const uint32_t enabled = session.EnableDataSource(&hEvent);
    const uint32_t mapped = MapTWAINResult(enabled);
    if (mapped != PLHARDWARE_STATUS_OK) {
        return mapped;
    }
    if (enabled == 0) {
        const uint32_t waited = WaitForPage(session);
        if (waited != PLHARDWARE_STATUS_OK) {
            return waited;
        }
    }
    TW_SETUPMEMXFER setup{};
    session.SetupMemoryTransfer(&setup);
    return PLHARDWARE_STATUS_OK;
}

// The page's size and data type from the data source's image information; a failure leaves
// them as they were.
uint32_t CTWAINwrap::TakeImageInfo(CTWAINSession& session, _PLSCANINFO* pInfo) {
    TW_IMAGEINFO image{};
    const uint32_t status = MapTWAINResult(session.GetImageInfo(&image));
    if (status != PLHARDWARE_STATUS_OK) {
        return status;
    }
    const TW_INT32 width = image.ImageWidth;
    const TW_INT16 bits = image.BitsPerPixel;
    // An image without width or pixel depth has no lines to read: both signs negative would
    // still give a positive line length.
    if (width <= 0 || bits <= 0) {
        return PLHARDWARE_STATUS_FAIL;
    }
    pInfo->WidthPixels = width;
    pInfo->Lines = image.ImageLength;
    pInfo->PixelBits = bits;
    const int64_t lineBytes = (static_cast<int64_t>(width) * bits + 7) / 8;
    pInfo->WidthBytes = Saturate32((lineBytes + 3) / 4 * 4);
    const TW_INT16 pixelType = image.PixelType;
    if (pixelType == TWPT_BW) {
        pInfo->DataType = PLSCANMODE_BITONAL;
    } else if (pixelType == TWPT_GRAY) {
        pInfo->DataType = bits <= 8 ? PLSCANMODE_GREY : PLSCANMODE_GREY16;
    } else if (pixelType == TWPT_RGB) {
        pInfo->DataType = bits <= 24 ? PLSCANMODE_COLOR : PLSCANMODE_COLOR48;
    }
    return PLHARDWARE_STATUS_OK;
}

uint32_t CTWAINwrap::Start(_PLSCANINFO* pInfo) {
    CTWAINSession* pSession = Session();
    if (pSession == nullptr) {
        return PLHARDWARE_STATUS_FAIL;
    }
    CTWAINSession& session = *pSession;
    if (!m_bStarted) {
        const uint32_t begun = BeginJob(session, *pInfo);
        if (begun != PLHARDWARE_STATUS_OK) {
            return begun;
        }
    }
    const uint32_t status = TakeImageInfo(session, pInfo);
    pInfo->LinesScanned = 0;
    if (pInfo->PagesScanned != 0 && pInfo->Duplex != 0) {
        pInfo->ActiveSide = pInfo->ActiveSide == 0 ? 1 : 0;
    }
    ReadPageInfo(session, pInfo, false);
    m_ulPageBytesRead = 0;
    m_ulEmptyReads = 0;
    m_bLengthUnknown = status == PLHARDWARE_STATUS_OK && pInfo->Lines < 0 && pInfo->WidthBytes > 0;
    m_ulPageBytes = pInfo->Lines > 0 && pInfo->WidthBytes > 0
                        ? static_cast<uint64_t>(pInfo->Lines) * static_cast<uint64_t>(pInfo->WidthBytes)
                        : 0;
    return status;
}

uint32_t CTWAINwrap::Read(_PLSCANINFO* pInfo, uint8_t* pBuffer, uint32_t size, uint32_t* pStatus,
                          bool* pbEndOfPage) {
    *pbEndOfPage = false;
    if (!m_bLengthUnknown && m_ulPageBytesRead >= m_ulPageBytes) {
        *pbEndOfPage = true;
        return 0;
    }
    CTWAINSession* pSession = Session();
    const int32_t widthBytes = pInfo->WidthBytes;
    if (pSession == nullptr || widthBytes <= 0) {
        *pStatus = m_ulLastReadStatus = PLHARDWARE_STATUS_FAIL;
        return 0;
    }
    uint32_t length = size / static_cast<uint32_t>(widthBytes) * static_cast<uint32_t>(widthBytes);
    if (!m_bLengthUnknown) {
        // The data source is asked for no more than the page has left.
        length = static_cast<uint32_t>(std::min<uint64_t>(length, m_ulPageBytes - m_ulPageBytesRead));
    }
    TW_IMAGEMEMXFER xfer{};
    xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    xfer.Memory.Length = length;
    xfer.Memory.TheMem = pBuffer;
    const uint32_t result = pSession->TransferMemoryBlock(&xfer);
    uint32_t mapped = MapTWAINResult(result);
    if (length == 0 && mapped == PLHARDWARE_STATUS_OK && result != TWRC_XFERDONE) {
        // Not one line fits the buffer: a data source that takes such a read could never fill
        // one, and the page would never end.
        mapped = PLHARDWARE_STATUS_FAIL;
    }
    // A data source that claims more than it was asked for (beyond the buffer, or lines beyond the
    // page) is taken at what it was asked for.
    const TW_UINT32 claimed = xfer.BytesWritten; // a packed field: copied, never bound
    const uint32_t written = std::min(claimed, length);
    m_ulPageBytesRead += written;
    uint32_t delivered = 0;
    if (mapped == PLHARDWARE_STATUS_OK) {
        delivered = written;
        if ((pInfo->Compression & 0xFFFF) != 1 && pInfo->PixelBits >= 24) {
            const uint32_t lines = written / static_cast<uint32_t>(widthBytes);
            for (uint32_t line = 0; line < lines; ++line) {
                SwapRedAndBlue(pBuffer + static_cast<size_t>(line) * static_cast<size_t>(widthBytes),
                               widthBytes, pInfo->PixelBits);
            }
        }
    }
    pInfo->LinesScanned =
        Saturate32(static_cast<int64_t>(m_ulPageBytesRead / static_cast<uint64_t>(widthBytes)));
    if (result == TWRC_XFERDONE) {
        m_ulPageBytes = std::max(m_ulPageBytes, m_ulPageBytesRead);
        m_ulPageBytesRead = m_ulPageBytes;
        m_bLengthUnknown = false;
        *pbEndOfPage = true;
        ReadPageInfo(*pSession, pInfo, true);
    } else {
        m_ulEmptyReads = written == 0 && mapped == PLHARDWARE_STATUS_OK ? m_ulEmptyReads + 1 : 0;
        if (m_ulEmptyReads >= kEmptyReadLimit) {
            m_bLengthUnknown = false;
            m_ulPageBytes = m_ulPageBytesRead;
            *pbEndOfPage = true;
            mapped = PLHARDWARE_STATUS_FAIL;
        }
    }
    *pStatus = m_ulLastReadStatus = mapped;
    return delivered;
}

uint32_t CTWAINwrap::Finish(_PLSCANINFO* pInfo) {
    pInfo->Value = 0;
    CTWAINSession* pSession = Session();
    if (pSession == nullptr) {
        m_bStarted = false;
        return PLHARDWARE_STATUS_FAIL;
    }
    if (pInfo->ScanDirection > 100 &&
        pSession->SendUIMessage(MSG_SETSCANDIRECTION, pInfo->ScanDirection) == kSessionBummer) {
        Abandon(*pSession);
        return PLHARDWARE_STATUS_FAIL;
    }
    const uint32_t mapped = MapTWAINResult(pSession->EndTransfer(&m_bMorePending));
    if (m_bMorePending && mapped == PLHARDWARE_STATUS_OK) {
        return PLHARDWARE_STATUS_OK;
    }
    m_bStarted = false;
    if (mapped == PLHARDWARE_STATUS_OK && m_ulLastReadStatus == PLHARDWARE_STATUS_OK) {
        m_bJobDone = true;
        pInfo->Value = 1;
    }
    pSession->DisableDataSource();
    return mapped;
}
