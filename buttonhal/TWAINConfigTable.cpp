// The rows of a scan job's configuration, with the steps that are more than one capability set:
// the reset, sensing the medium, the bit-depth reduction and its halftone pattern, the data
// source's own brightness and contrast, the JPEG switch, the bed's height, the image layout, the
// double-feed detection off and the tone tables.
#include "buttonhal/TWAINConfigTable.h"

#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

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

uint32_t SetOne(ConfigJob& job, TW_UINT16 cap, TW_UINT16 itemType, int64_t value) {
    return job.session.SetValue(cap, itemType, TWON_ONEVALUE, false, CTWAINValue::Plain(value));
}

// The jobs rows are for.

bool FlatbedOnly(const ConfigJob& job) {
    return job.info.Flatbed != 0 && job.info.ADF == 0;
}
bool Duplexing(const ConfigJob& job) {
    return IsFeeder(job.info.ScanHardware) && (job.info.ADF > 1 || job.info.Sheetfed > 1);
}
bool OnTheBed(const ConfigJob& job) {
    return !IsFeeder(job.info.ScanHardware);
}
bool BlackAndWhite(const ConfigJob& job) {
    return !job.bVRS && (job.pixelType == TWPT_BW || job.bAutoColor);
}
bool DynamicThreshold(const ConfigJob& job) {
    return job.bDynamicThreshold;
}
bool Reduces(const ConfigJob& job) {
    return BlackAndWhite(job) && ReductionOf(job.text.nBDR).has_value();
}
bool Halftone(const ConfigJob& job) {
    return job.bReduced && ReductionOf(job.text.nBDR) == TWBR_HALFTONE;
}
bool Despeckles(const ConfigJob& job) {
    return BlackAndWhite(job) && job.text.bPresent;
}
bool Thresholds(const ConfigJob& job) {
    return BlackAndWhite(job) && !job.bDynamicThreshold;
}
bool Jpeg(const ConfigJob& job) {
    return (job.info.Compression & 0xFFFF) == 1;
}
bool JpegSwitch(const ConfigJob& job) {
    return (job.info.Compression & 0x4) != 0 || Jpeg(job);
}
bool VRS(const ConfigJob& job) {
    return job.bVRS;
}
bool LongerThanTheBed(const ConfigJob& job) {
    return InchesOf(job.info.Window.yExtent, job.info.Yresolution) > job.physicalHeight.AsFixed();
}
bool DetectsDoubleFeeds(const ConfigJob& job) {
    return (job.info.AutoBack & 0x300) != 0;
}
bool NoDoubleFeeds(const ConfigJob& job) {
    return !DetectsDoubleFeeds(job);
}
bool Imprints(const ConfigJob& job) {
    return job.info.Endorser != 0;
}
bool RotatesItself(const ConfigJob& job) {
    return job.text.nRotateImage == 4;
}
bool Rotates(const ConfigJob& job) {
    return !RotatesItself(job);
}
bool FlipsTheBack(const ConfigJob& job) {
    return Rotates(job) && job.text.nFlipBackSide >= 0;
}
// The dynamic threshold of a black-and-white job has set the data source's own.
bool OwnBrightness(const ConfigJob& job) {
    return !(job.bDynamicThreshold && job.pixelType == TWPT_BW && !job.bAutoColor);
}
bool ToneTables(const ConfigJob& job) {
    return job.bVRS && (job.pixelType == TWPT_GRAY || job.pixelType == TWPT_RGB);
}

// The steps.

uint32_t ResetAll(ConfigJob& job) {
    return job.session.ResetAllCapabilities();
}

// A feeder senses the medium only where it cannot be switched off.
uint32_t SenseMediumOfAFeeder(ConfigJob& job) {
    std::vector<CTWAINValue> feederValues;
    if (job.session.GetFeederEnabledValues(&feederValues) == kSessionBummer) {
        return kSessionBummer;
    }
    return SetOne(job, CAP_AUTOMATICSENSEMEDIUM, TWTY_BOOL, feederValues.size() < 2 ? TRUE : FALSE);
}

uint32_t SenseMedium(ConfigJob& job) {
    if (FlatbedOnly(job)) {
        return SetOne(job, CAP_AUTOMATICSENSEMEDIUM, TWTY_BOOL, FALSE);
    }
    return SenseMediumOfAFeeder(job);
}

uint32_t ScanOneSide(ConfigJob& job) {
    job.info.Duplex = 0;
    return 0;
}

// The custom text's reduction, or without one the data source's current.
uint32_t FindDynamicThreshold(ConfigJob& job) {
    if (job.text.nBDR) {
        job.bDynamicThreshold = *job.text.nBDR == 2;
        return 0;
    }
    TW_UINT16 itemType = 0;
    CTWAINValue current;
    job.bDynamicThreshold = job.session.GetCurrentValue(ICAP_BITDEPTHREDUCTION, &itemType, &current) == 0 &&
                            current.ToUInt16() == TWBR_DYNAMICTHRESHOLD;
    return 0;
}

uint32_t ReadBrightness(ConfigJob& job) {
    TW_UINT16 itemType = 0;
    return job.session.GetCurrentValue(ICAP_BRIGHTNESS, &itemType, &job.currentBrightness);
}

uint32_t ReadContrast(ConfigJob& job) {
    TW_UINT16 itemType = 0;
    return job.session.GetCurrentValue(ICAP_CONTRAST, &itemType, &job.currentContrast);
}

uint32_t Reduce(ConfigJob& job) {
    const uint32_t result = SetOne(job, ICAP_BITDEPTHREDUCTION, TWTY_UINT16, *ReductionOf(job.text.nBDR));
    job.bReduced = result == 0;
    return result;
}

uint32_t SetHalftones(ConfigJob& job) {
    return job.session.SetHalftones(*job.text.nBDR == 3 ? "Bayer" : "Halftone", TWTY_STR32);
}

// A data source that does not know the switch, or not now, still compresses as asked.
uint32_t SwitchJpegOn(ConfigJob& job) {
    const uint32_t result = SetOne(job, CUSTCAP_JPEG, TWTY_BOOL, TRUE);
    const bool tolerated =
        ReturnCodeOf(result) == TWRC_FAILURE &&
        (ConditionCodeOf(result) == TWCC_CAPUNSUPPORTED || ConditionCodeOf(result) == TWCC_CAPSEQERROR);
    return tolerated ? 0 : result;
}

uint32_t ReadPhysicalHeight(ConfigJob& job) {
    TW_UINT16 itemType = 0;
    return job.session.GetCurrentValue(ICAP_PHYSICALHEIGHT, &itemType, &job.physicalHeight);
}

// The window from the origin, as the frame in inches.
uint32_t LayOut(ConfigJob& job) {
    _PLSCANINFO& info = job.info;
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
    return job.session.SetImageLayout(layout);
}

// An empty array: no double-feed detection at all.
uint32_t DetectNoDoubleFeeds(ConfigJob& job) {
    return job.session.SetValue(CAP_DOUBLEFEEDDETECTION, TWTY_UINT16, TWON_ARRAY, true, CTWAINValue());
}

// The model's tone tables as the grey response, or the red, green and blue one.
uint32_t SendToneTables(ConfigJob& job) {
    const TW_UINT16 pixelType = job.pixelType;
    const int firstChannel = pixelType == TWPT_GRAY ? 0 : 1;
    const int lastChannel = pixelType == TWPT_GRAY ? 0 : 3;
    uint8_t tables[3][256] = {};
    for (int channel = firstChannel; channel <= lastChannel; ++channel) {
        uint8_t* pTable = tables[channel == 0 ? 0 : channel - 1];
        job.wrap.BuildToneTable(channel, job.info, pTable, 256);
        TuneToneTableForVRS(job.info.Intensity, job.info.Contrast, pTable);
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
        return job.session.SetGrayResponse(reinterpret_cast<TW_GRAYRESPONSE*>(response.data()));
    }
    return job.session.SetRGBResponse(reinterpret_cast<TW_RGBRESPONSE*>(response.data()));
}

// The values.

int64_t OnTheFeeder(const ConfigJob& job) {
    return job.info.ScanHardware == PLSCANHRDW_ADF;
}
// -1000 to 1000 from a setting of 0 to 100.
int32_t Moved(int32_t setting) {
    return (setting - 50) * 20;
}

using Refusal = ConfigRefusal;

constexpr ConfigRow kConfigRows[] = {
    // 1 to 3: a clean start, no indicators, memory transfers.
    {.pStep = ResetAll, .eRefusal = Refusal::Stops},
    {.cap = CAP_INDICATORS, .itemType = TWTY_BOOL, .nValue = FALSE, .eRefusal = Refusal::Stops},
    {.cap = ICAP_XFERMECH, .itemType = TWTY_UINT16, .nValue = TWSX_MEMORY, .eRefusal = Refusal::Stops},
    // 4: sensing the medium, unless a flatbed alone can scan.
    {.pStep = SenseMedium},
    // 5 to 7: the feeder, every page, duplex.
    {.cap = CAP_FEEDERENABLED, .itemType = TWTY_BOOL, .pValue = OnTheFeeder},
    {.cap = CAP_XFERCOUNT, .itemType = TWTY_INT16, .nValue = -1, .eRefusal = Refusal::Stops},
    {.pWhen = Duplexing,
     .cap = CAP_DUPLEXENABLED,
     .itemType = TWTY_BOOL,
     .pValue = [](const ConfigJob& job) -> int64_t { return job.info.Duplex != 0; },
     .eRefusal = Refusal::Stops},
    {.pWhen = OnTheBed, .pStep = ScanOneSide},

    // 8: the black-and-white settings.
    {.pWhen = BlackAndWhite,
     .cap = ICAP_PIXELTYPE,
     .itemType = TWTY_UINT16,
     .nValue = TWPT_BW,
     .eRefusal = Refusal::Stops},
    {.pWhen = BlackAndWhite, .pStep = FindDynamicThreshold},
    {.pWhen = DynamicThreshold,
     .cap = ICAP_BITDEPTHREDUCTION,
     .itemType = TWTY_UINT16,
     .nValue = TWBR_DYNAMICTHRESHOLD},
    {.pWhen = DynamicThreshold, .pStep = ReadBrightness, .eRefusal = Refusal::Stops},
    {.pWhen = DynamicThreshold, .pStep = ReadContrast, .eRefusal = Refusal::Stops},
    {.pWhen = DynamicThreshold,
     .cap = ICAP_BRIGHTNESS,
     .itemType = TWTY_FIX32,
     .pValue = [](const ConfigJob& job) -> int64_t {
         return MovedToward(job.currentBrightness.ToInt32(), Moved(job.info.Intensity));
     }},
    {.pWhen = DynamicThreshold,
     .cap = ICAP_CONTRAST,
     .itemType = TWTY_FIX32,
     .pValue = [](const ConfigJob& job) -> int64_t {
         return MovedToward(job.currentContrast.ToInt32(), Moved(job.info.Contrast));
     }},
    {.pWhen = Reduces, .pStep = Reduce},
    {.pWhen = Halftone, .pStep = SetHalftones},
    {.pWhen = Despeckles,
     .cap = ICAP_NOISEFILTER,
     .itemType = TWTY_INT32,
     .pValue = [](const ConfigJob& job) -> int64_t { return job.text.nDespeckle != 0 ? 1 : 0; }},
    {.pWhen = BlackAndWhite,
     .cap = ICAP_FILTER,
     .itemType = TWTY_UINT16,
     .pValue = [](const ConfigJob& job) -> int64_t { return job.dropOut; }},
    {.pWhen = Thresholds,
     .cap = ICAP_THRESHOLD,
     .itemType = TWTY_FIX32,
     .pValue = [](const ConfigJob& job) -> int64_t { return job.info.Threshold * 255 / 100; }},

    // 9 to 12: pixel type, compression, resolution.
    {.cap = ICAP_PIXELTYPE,
     .itemType = TWTY_UINT16,
     .pValue = [](const ConfigJob& job) -> int64_t { return job.bAutoColor ? TWPT_RGB : job.pixelType; },
     .eRefusal = Refusal::Stops},
    {.cap = ICAP_COMPRESSION,
     .itemType = TWTY_UINT16,
     .pValue = [](const ConfigJob& job) -> int64_t { return Jpeg(job) ? TWCP_JPEG : TWCP_NONE; },
     .eRefusal = Refusal::Stops},
    {.pWhen = JpegSwitch, .pStep = SwitchJpegOn, .eRefusal = Refusal::Stops},
    {.cap = ICAP_XRESOLUTION,
     .itemType = TWTY_FIX32,
     .pValue = [](const ConfigJob& job) -> int64_t { return job.info.Xresolution; },
     .eRefusal = Refusal::Stops},
    // 13: the VRS mode.
    {.pWhen = VRS, .cap = CUSTCAP_VRSMODE, .itemType = TWTY_UINT16, .nValue = 2},
    {.pWhen = VRS, .cap = CUSTCAP_VRSENABLED, .itemType = TWTY_BOOL, .nValue = TRUE},
    // 14, 15: a page longer than the bed.
    {.pStep = ReadPhysicalHeight, .eRefusal = Refusal::Stops},
    {.pWhen = LongerThanTheBed, .cap = CUSTCAP_LONGDOCUMENT, .itemType = TWTY_BOOL, .nValue = TRUE},
    {.pWhen = LongerThanTheBed, .cap = CUSTCAP_LONGDOCUMENT2, .itemType = TWTY_BOOL, .nValue = FALSE},
    // 16: the window from the origin, as the frame in inches.
    {.pStep = LayOut},

    // 17 to 19: mirror, double feeds, the imprinter.
    {.cap = CUSTCAP_MIRROR,
     .itemType = TWTY_BOOL,
     .pValue = [](const ConfigJob& job) -> int64_t { return job.info.Mirror != 0; }},
    {.pWhen = DetectsDoubleFeeds,
     .cap = CAP_DOUBLEFEEDDETECTION,
     .itemType = TWTY_UINT16,
     .nValue = TWDF_ULTRASONIC},
    {.pWhen = DetectsDoubleFeeds,
     .cap = CAP_DOUBLEFEEDDETECTIONRESPONSE,
     .itemType = TWTY_UINT16,
     .pValue = [](const ConfigJob& job) -> int64_t {
         return job.info.ScanDirection != 0 ? TWDP_STOPANDWAIT : TWDP_STOP;
     }},
    {.pWhen = NoDoubleFeeds, .pStep = DetectNoDoubleFeeds},
    {.pWhen = Imprints,
     .cap = CAP_AUTOFEED,
     .itemType = TWTY_BOOL,
     .pValue = [](const ConfigJob& job) -> int64_t { return !IsFeeder(job.info.ScanHardware); }},
    {.pWhen = Imprints,
     .cap = CUSTCAP_ENDORSER,
     .itemType = TWTY_UINT16,
     .pValue = [](const ConfigJob& job) -> int64_t { return job.info.Endorser; }},

    // 20 to 27: image processing from the custom text.
    {.cap = ICAP_AUTOMATICBORDERDETECTION,
     .itemType = TWTY_BOOL,
     .pValue = [](const ConfigJob& job) -> int64_t { return job.text.nAutoCrop != 0; }},
    {.cap = ICAP_AUTOMATICLENGTHDETECTION,
     .itemType = TWTY_BOOL,
     .pValue = [](const ConfigJob& job) -> int64_t { return job.text.nAutoCrop != 0; }},
    {.cap = ICAP_AUTOMATICDESKEW,
     .itemType = TWTY_BOOL,
     .pValue = [](const ConfigJob& job) -> int64_t { return job.text.nAutoDeskew != 0; }},
    {.cap = ICAP_AUTOMATICCOLORENABLED,
     .itemType = TWTY_BOOL,
     .pValue = [](const ConfigJob& job) -> int64_t { return job.bAutoColor; }},
    {.cap = ICAP_AUTODISCARDBLANKPAGES,
     .itemType = TWTY_INT32,
     .pValue = [](const ConfigJob& job) -> int64_t {
         return job.text.nBlankPageRemoval != 0 ? TWBP_AUTO : TWBP_DISABLE;
     }},
    {.cap = CUSTCAP_EDGECLEANUP,
     .itemType = TWTY_INT32,
     .pValue = [](const ConfigJob& job) -> int64_t { return job.text.nEdgeCleanup != 0 ? 1 : 0; }},
    {.cap = ICAP_FILTER,
     .itemType = TWTY_UINT16,
     .pValue = [](const ConfigJob& job) -> int64_t { return job.dropOut; }},
    {.pWhen = RotatesItself, .cap = ICAP_AUTOMATICROTATE, .itemType = TWTY_BOOL, .nValue = TRUE},
    {.pWhen = Rotates,
     .cap = ICAP_ROTATION,
     .itemType = TWTY_FIX32,
     .pValue = [](const ConfigJob& job) -> int64_t {
         const int32_t turns = job.text.nRotateImage;
         return turns >= 1 && turns <= 3 ? turns * 90 : 0;
     }},
    {.pWhen = FlipsTheBack,
     .cap = CUSTCAP_FLIPBACKSIDE,
     .itemType = TWTY_BOOL,
     .pValue = [](const ConfigJob& job) -> int64_t { return job.text.nFlipBackSide != 0; }},

    // 28 to 31: brightness and contrast, or for VRS the overscan and the tone tables.
    {.pWhen = OwnBrightness,
     .cap = ICAP_BRIGHTNESS,
     .itemType = TWTY_FIX32,
     .pValue = [](const ConfigJob& job) -> int64_t { return Moved(job.nIntensity); }},
    {.pWhen = OwnBrightness,
     .cap = ICAP_CONTRAST,
     .itemType = TWTY_FIX32,
     .pValue = [](const ConfigJob& job) -> int64_t { return Moved(job.nContrast); }},
    {.pWhen = VRS,
     .cap = ICAP_OVERSCAN,
     .itemType = TWTY_UINT16,
     .pValue = [](const ConfigJob& job) -> int64_t {
         return (job.info.AutoBack & 0x800) != 0 ? TWOV_AUTO : TWOV_NONE;
     }},
    {.pWhen = ToneTables, .pStep = SendToneTables},
    // 32: the feeder once more, after everything that may have changed it.
    {.cap = CAP_FEEDERENABLED, .itemType = TWTY_BOOL, .pValue = OnTheFeeder},
};

} // namespace

std::span<const ConfigRow> TWAINConfigRows() {
    return kConfigRows;
}

uint32_t RunConfigRow(const ConfigRow& row, ConfigJob& job) {
    if (row.pStep != nullptr) {
        return row.pStep(job);
    }
    return SetOne(job, row.cap, row.itemType, row.pValue != nullptr ? row.pValue(job) : row.nValue);
}
