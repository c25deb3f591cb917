// The configuration of a scan job: the record and its custom text become capabilities, the image
// layout and the tone responses, in a fixed order. A strict step returns its mapped failure at
// once; a lenient step ends the configuration only when the data source threw (0x10001).
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "buttonhal/ScanCustomText.h"
#include "buttonhal/TWAINSession.h"
#include "buttonhal/TWAINSessionResult.h"
#include "buttonhal/TWAINwrap.h"
#include "buttonhal/ToneTables.h"
#include "interfaces/TwainCustom.h"

namespace {

// A length in 16.16 inches: pixels × 65536 ÷ dots per inch, in 64 bits so that a long page at a
// high resolution keeps its length (the frame saturates where TW_FIX32 ends).
CTWAINValue InchesOf(int32_t pixels, int32_t resolution) {
    return CTWAINValue::Fixed(static_cast<int64_t>(pixels) * 65536 / resolution);
}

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

std::optional<TW_UINT16> ReductionOf(const std::optional<int32_t>& bdr) {
    if (!bdr) {
        return std::nullopt;
    }
    switch (*bdr) {
    case 0:
        return TWBR_THRESHOLD;
    case 1:
        return TWBR_DIFFUSION;
    case 2:
        return TWBR_DYNAMICTHRESHOLD;
    case 3:
    case 4:
        return TWBR_HALFTONE;
    default:
        return std::nullopt;
    }
}

// The dynamic-threshold path moves the data source's own brightness or contrast toward the
// record's setting: d from -1000 to 1000, scaled into what is left above or below the current.
int32_t MovedToward(int32_t current, int32_t d) {
    if (current == 0) {
        return d;
    }
    if (d > 0) {
        return current + (1000 - current) * d / 1000;
    }
    if (d < 0) {
        return current + (current + 1000) * d / 1000;
    }
    return current;
}

bool IsFeeder(int32_t scanHardware) {
    return scanHardware == PLSCANHRDW_ADF || scanHardware == PLSCANHRDW_SHEETFED;
}

} // namespace

uint32_t CTWAINwrap::SendToneTables(CTWAINSession& session, const _PLSCANINFO& info, uint16_t pixelType) {
    const int firstChannel = pixelType == TWPT_GRAY ? 0 : 1;
    const int lastChannel = pixelType == TWPT_GRAY ? 0 : 3;
    uint8_t tables[3][256] = {};
    for (int channel = firstChannel; channel <= lastChannel; ++channel) {
        uint8_t* pTable = tables[channel == 0 ? 0 : channel - 1];
        BuildToneTable(channel, info, pTable, 256);
        TuneToneTableForVRS(info.Intensity, info.Contrast, pTable);
    }
    std::vector<uint8_t> response(256 * sizeof(TW_ELEMENT8));
    for (int i = 0; i < 256; ++i) {
        TW_ELEMENT8 element{};
        element.Index = static_cast<TW_UINT8>(i);
        element.Channel1 = tables[0][i];
        element.Channel2 = pixelType == TWPT_GRAY ? tables[0][i] : tables[1][i];
        element.Channel3 = pixelType == TWPT_GRAY ? tables[0][i] : tables[2][i];
        std::memcpy(response.data() + i * sizeof(TW_ELEMENT8), &element, sizeof(element));
    }
    if (pixelType == TWPT_GRAY) {
        return session.SetGrayResponse(reinterpret_cast<TW_GRAYRESPONSE*>(response.data()));
    }
    return session.SetRGBResponse(reinterpret_cast<TW_RGBRESPONSE*>(response.data()));
}

uint32_t CTWAINwrap::Config(_PLSCANINFO* pInfo) {
    CTWAINSession* pSession = Session();
    if (pSession == nullptr) {
        return PLHARDWARE_STATUS_FAIL;
    }
    CTWAINSession& session = *pSession;
    _PLSCANINFO& info = *pInfo;
    const auto* pszText = reinterpret_cast<const char*>(info.Value);
    const ScanCustomText text = ParseScanCustomText(pszText);
    const TW_UINT16 pixelType = PixelTypeOf(info.DataType);
    const bool vrs = (static_cast<uint32_t>(info.SupportedDataTypes) & PLSCANMODE_USE_VRS_GAMMA) != 0;
    const bool autoColor = text.nAutoColorDetect != 0;
    const int32_t intensity = vrs ? 50 : info.Intensity;
    const int32_t contrast = vrs ? 50 : info.Contrast;
    const TW_UINT16 dropOut = DropOutFilter(info.ColorDropOut, text.nColorDropout);
    // A page can only be laid out at a resolution.
    if (info.Xresolution <= 0 || info.Yresolution <= 0) {
        return PLHARDWARE_STATUS_FAIL;
    }

    auto set = [&session](TW_UINT16 cap, TW_UINT16 itemType, int64_t value) {
        return session.SetValue(cap, itemType, TWON_ONEVALUE, false, CTWAINValue::Plain(value));
    };
    // Both answer true when Config has to stop; the status is then in `status`.
    uint32_t status = PLHARDWARE_STATUS_OK;
    auto strict = [&](uint32_t result) {
        status = MapTWAINResult(result);
        return status != PLHARDWARE_STATUS_OK;
    };
    auto lenient = [&](uint32_t result) {
        status = result == kSessionBummer ? PLHARDWARE_STATUS_FAIL : PLHARDWARE_STATUS_OK;
        return result == kSessionBummer;
    };

    // 1 to 3: a clean start, no indicators, memory transfers.
    if (strict(session.ResetAllCapabilities()) || strict(set(CAP_INDICATORS, TWTY_BOOL, FALSE)) ||
        strict(set(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY))) {
        return status;
    }
    // 4: sensing the medium, unless a flatbed alone can scan.
    if (info.Flatbed != 0 && info.ADF == 0) {
        if (lenient(set(CAP_AUTOMATICSENSEMEDIUM, TWTY_BOOL, FALSE))) {
            return status;
        }
    } else {
        std::vector<CTWAINValue> feederValues;
        if (session.GetFeederEnabledValues(&feederValues) == kSessionBummer) {
            return PLHARDWARE_STATUS_FAIL;
        }
        if (lenient(set(CAP_AUTOMATICSENSEMEDIUM, TWTY_BOOL, feederValues.size() < 2 ? TRUE : FALSE))) {
            return status;
        }
    }
    // 5 to 7: the feeder, every page, duplex.
    if (lenient(set(CAP_FEEDERENABLED, TWTY_BOOL, info.ScanHardware == PLSCANHRDW_ADF)) ||
        strict(set(CAP_XFERCOUNT, TWTY_INT16, -1))) {
        return status;
    }
    if (IsFeeder(info.ScanHardware)) {
        if ((info.ADF > 1 || info.Sheetfed > 1) &&
            strict(set(CAP_DUPLEXENABLED, TWTY_BOOL, info.Duplex != 0))) {
            return status;
        }
    } else {
        info.Duplex = 0;
    }

    // 8: the black-and-white settings.
    bool dynamicThreshold = false;
    if (!vrs && (pixelType == TWPT_BW || autoColor)) {
        if (strict(set(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW))) {
            return status;
        }
        const std::optional<TW_UINT16> reduction = ReductionOf(text.nBDR);
        bool sendReduction = reduction.has_value();
        if (!text.nBDR) {
            TW_UINT16 itemType = 0;
            CTWAINValue current;
            dynamicThreshold = session.GetCurrentValue(ICAP_BITDEPTHREDUCTION, &itemType, &current) == 0 &&
                               current.ToUInt16() == TWBR_DYNAMICTHRESHOLD;
        } else {
            dynamicThreshold = *text.nBDR == 2;
        }
        if (dynamicThreshold) {
            if (lenient(set(ICAP_BITDEPTHREDUCTION, TWTY_UINT16, TWBR_DYNAMICTHRESHOLD))) {
                return status;
            }
            TW_UINT16 itemType = 0;
            CTWAINValue currentBrightness;
            CTWAINValue currentContrast;
            if (strict(session.GetCurrentValue(ICAP_BRIGHTNESS, &itemType, &currentBrightness)) ||
                strict(session.GetCurrentValue(ICAP_CONTRAST, &itemType, &currentContrast))) {
                return status;
            }
            const int32_t brightness = MovedToward(currentBrightness.ToInt32(), (info.Intensity - 50) * 20);
            const int32_t contrastMoved = MovedToward(currentContrast.ToInt32(), (info.Contrast - 50) * 20);
            if (lenient(set(ICAP_BRIGHTNESS, TWTY_FIX32, brightness)) ||
                lenient(set(ICAP_CONTRAST, TWTY_FIX32, contrastMoved))) {
                return status;
            }
        }
        if (sendReduction) {
            const uint32_t reduced = set(ICAP_BITDEPTHREDUCTION, TWTY_UINT16, *reduction);
            if (lenient(reduced)) {
                return status;
            }
            if (reduced == 0 && *reduction == TWBR_HALFTONE &&
                lenient(session.SetHalftones(*text.nBDR == 3 ? "Bayer" : "Halftone", TWTY_STR32))) {
                return status;
            }
        }
        if (text.bPresent && lenient(set(ICAP_NOISEFILTER, TWTY_INT32, text.nDespeckle != 0 ? 1 : 0))) {
            return status;
        }
        if (lenient(set(ICAP_FILTER, TWTY_UINT16, dropOut))) {
            return status;
        }
        if (!dynamicThreshold && lenient(set(ICAP_THRESHOLD, TWTY_FIX32, info.Threshold * 255 / 100))) {
            return status;
        }
    }

    // 9 to 12: pixel type, compression, resolution.
    const bool jpeg = (info.Compression & 0xFFFF) == 1;
    if (strict(set(ICAP_PIXELTYPE, TWTY_UINT16, autoColor ? TWPT_RGB : pixelType)) ||
        strict(set(ICAP_COMPRESSION, TWTY_UINT16, jpeg ? TWCP_JPEG : TWCP_NONE))) {
        return status;
    }
    if ((info.Compression & 0x4) != 0 || jpeg) {
        const uint32_t result = set(CUSTCAP_JPEG, TWTY_BOOL, TRUE);
        const bool tolerated =
            ReturnCodeOf(result) == TWRC_FAILURE &&
            (ConditionCodeOf(result) == TWCC_CAPUNSUPPORTED || ConditionCodeOf(result) == TWCC_CAPSEQERROR);
        if (!tolerated && strict(result)) {
            return status;
        }
    }
    if (strict(set(ICAP_XRESOLUTION, TWTY_FIX32, info.Xresolution))) {
        return status;
    }
    // 13: the VRS mode.
    if (vrs && (lenient(set(CUSTCAP_VRSMODE, TWTY_UINT16, 2)) ||
                lenient(set(CUSTCAP_VRSENABLED, TWTY_BOOL, TRUE)))) {
        return status;
    }
    // 14, 15: a page longer than the bed.
    TW_UINT16 itemType = 0;
    CTWAINValue physicalHeight;
    if (strict(session.GetCurrentValue(ICAP_PHYSICALHEIGHT, &itemType, &physicalHeight))) {
        return status;
    }
    if (InchesOf(info.Window.yExtent, info.Yresolution) > physicalHeight.AsFixed() &&
        (lenient(set(CUSTCAP_LONGDOCUMENT, TWTY_BOOL, TRUE)) ||
         lenient(set(CUSTCAP_LONGDOCUMENT2, TWTY_BOOL, FALSE)))) {
        return status;
    }
    // 16: the window from the origin, as the frame in inches.
    info.Window.yExtent -= info.Window.yPos;
    info.Window.yPos = 0;
    info.Window.xExtent -= info.Window.xPos;
    info.Window.xPos = 0;
    TW_IMAGELAYOUT layout{};
    layout.Frame.Right = InchesOf(info.Window.xExtent, info.Xresolution).ToFix32();
    layout.Frame.Bottom = InchesOf(info.Window.yExtent, info.Yresolution).ToFix32();
    layout.DocumentNumber = 1;
    layout.PageNumber = 1;
    layout.FrameNumber = 1;
    if (lenient(session.SetImageLayout(layout))) {
        return status;
    }
    // 17 to 19: mirror, double feeds, the imprinter.
    if (lenient(set(CUSTCAP_MIRROR, TWTY_BOOL, info.Mirror != 0))) {
        return status;
    }
    if ((info.AutoBack & 0x300) != 0) {
        if (lenient(set(CAP_DOUBLEFEEDDETECTION, TWTY_UINT16, TWDF_ULTRASONIC)) ||
            lenient(set(CAP_DOUBLEFEEDDETECTIONRESPONSE, TWTY_UINT16,
                        info.ScanDirection != 0 ? TWDP_STOPANDWAIT : TWDP_STOP))) {
            return status;
        }
    } else if (lenient(
                   session.SetValue(CAP_DOUBLEFEEDDETECTION, TWTY_UINT16, TWON_ARRAY, true, CTWAINValue()))) {
        return status;
    }
    if (info.Endorser != 0 && (lenient(set(CAP_AUTOFEED, TWTY_BOOL, !IsFeeder(info.ScanHardware))) ||
                               lenient(set(CUSTCAP_ENDORSER, TWTY_UINT16, info.Endorser)))) {
        return status;
    }
    // 20 to 27: image processing from the custom text.
    if (lenient(set(ICAP_AUTOMATICBORDERDETECTION, TWTY_BOOL, text.nAutoCrop != 0)) ||
        lenient(set(ICAP_AUTOMATICLENGTHDETECTION, TWTY_BOOL, text.nAutoCrop != 0)) ||
        lenient(set(ICAP_AUTOMATICDESKEW, TWTY_BOOL, text.nAutoDeskew != 0)) ||
        lenient(set(ICAP_AUTOMATICCOLORENABLED, TWTY_BOOL, autoColor)) ||
        lenient(set(ICAP_AUTODISCARDBLANKPAGES, TWTY_INT32,
                    text.nBlankPageRemoval != 0 ? TWBP_AUTO : TWBP_DISABLE)) ||
        lenient(set(CUSTCAP_EDGECLEANUP, TWTY_INT32, text.nEdgeCleanup != 0 ? 1 : 0)) ||
        lenient(set(ICAP_FILTER, TWTY_UINT16, dropOut))) {
        return status;
    }
    if (text.nRotateImage == 4) {
        if (lenient(set(ICAP_AUTOMATICROTATE, TWTY_BOOL, TRUE))) {
            return status;
        }
    } else {
        const int32_t degrees = text.nRotateImage >= 1 && text.nRotateImage <= 3 ? text.nRotateImage * 90 : 0;
        if (lenient(set(ICAP_ROTATION, TWTY_FIX32, degrees))) {
            return status;
        }
        if (text.nFlipBackSide >= 0 &&
            lenient(set(CUSTCAP_FLIPBACKSIDE, TWTY_BOOL, text.nFlipBackSide != 0))) {
            return status;
        }
    }
    // 28 to 31: brightness and contrast, or for VRS the overscan and the tone tables.
    if (!(dynamicThreshold && pixelType == TWPT_BW && !autoColor) &&
        (lenient(set(ICAP_BRIGHTNESS, TWTY_FIX32, (intensity - 50) * 20)) ||
         lenient(set(ICAP_CONTRAST, TWTY_FIX32, (contrast - 50) * 20)))) {
        return status;
    }
    if (vrs) {
        if (lenient(set(ICAP_OVERSCAN, TWTY_UINT16, (info.AutoBack & 0x800) != 0 ? TWOV_AUTO : TWOV_NONE))) {
            return status;
        }
        if ((pixelType == TWPT_GRAY || pixelType == TWPT_RGB) &&
            lenient(SendToneTables(session, info, pixelType))) {
            return status;
        }
    }
    // 32: the feeder once more, after everything that may have changed it.
    if (lenient(set(CAP_FEEDERENABLED, TWTY_BOOL, info.ScanHardware == PLSCANHRDW_ADF))) {
        return status;
    }
    return PLHARDWARE_STATUS_OK;
}
