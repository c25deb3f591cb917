// The configuration of a scan job: the record and its custom text become capabilities, the image
// layout and the tone responses, row by row (TWAINConfigTable.cpp). A strict row returns its
// mapped failure at once; a lenient row ends the configuration only when the data source threw
// (0x10001).
#include <optional>

#include "buttonhal/ScanCustomText.h"
#include "buttonhal/TWAINConfigTable.h"
#include "buttonhal/TWAINSessionResult.h"
#include "buttonhal/TWAINwrap.h"

namespace {

TW_UINT16 PixelTypeOf(int32_t dataType) {
    switch (dataType) {
    case PLSCANMODE_GREY:
    case PLSCANMODE_GREY16:
        return TWPT_GRAY;
    case PLSCANMODE_COLOR:
    case PLSCANMODE_COLOR48:
        return TWPT_RGB;
    default:
        return TWPT_BW;
    }
}

ConfigJob JobOf(CTWAINwrap& wrap, CTWAINSession& session, _PLSCANINFO& info) {
    ConfigJob job{.wrap = wrap, .session = session, .info = info};
    job.text = ParseScanCustomText(reinterpret_cast<const char*>(info.Value));
    job.pixelType = PixelTypeOf(info.DataType);
    job.bVRS = (static_cast<uint32_t>(info.SupportedDataTypes) & PLSCANMODE_USE_VRS_GAMMA) != 0;
    job.bAutoColor = job.text.nAutoColorDetect != 0;
    job.nIntensity = job.bVRS ? 50 : info.Intensity;
    job.nContrast = job.bVRS ? 50 : info.Contrast;
    job.dropOut = DropOutFilter(info.ColorDropOut, job.text.nColorDropout);
    return job;
}

// The status that ends the configuration after a row's result; none to go on.
std::optional<uint32_t> StopAfter(CTWAINwrap& wrap, ConfigRefusal eRefusal, uint32_t result) {
    if (eRefusal == ConfigRefusal::PassesOver) {
        return result == kSessionBummer ? std::optional<uint32_t>(PLHARDWARE_STATUS_FAIL) : std::nullopt;
    }
    const uint32_t status = wrap.MapTWAINResult(result);
    return status != PLHARDWARE_STATUS_OK ? std::optional<uint32_t>(status) : std::nullopt;
}

} // namespace

uint32_t CTWAINwrap::Config(_PLSCANINFO* pInfo) {
    CTWAINSession* pSession = Session();
    if (pSession == nullptr) {
        return PLHARDWARE_STATUS_FAIL;
    }
    ConfigJob job = JobOf(*this, *pSession, *pInfo);
    // A page can only be laid out at a resolution.
    if (pInfo->Xresolution <= 0 || pInfo->Yresolution <= 0) {
        return PLHARDWARE_STATUS_FAIL;
    }
    for (const ConfigRow& row : TWAINConfigRows()) {
        if (row.pWhen != nullptr && !row.pWhen(job)) {
            continue;
        }
        const std::optional<uint32_t> stop = StopAfter(*this, row.eRefusal, RunConfigRow(row, job));
        if (stop) {
            return *stop;
        }
    }
    return PLHARDWARE_STATUS_OK;
}
