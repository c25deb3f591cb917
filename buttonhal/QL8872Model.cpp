// This model's default scan record and its scan wrapper's fixed tone table.
#include "buttonhal/QL8872Model.h"

#include "buttonhal/ToneTables.h"

// Builds the default scan record by value, starting from zero so that a field not named here is
// zero, and hands the scan wrapper one fixed tone table.
_PLSCANINFO QL8872DefaultScanInfo() {
    _PLSCANINFO info{};
    info.ADF = 2;
    info.OpticalXResolution = 600;
    info.OpticalYResolution = 600;
    info.MaxBitDepthPerPixel = 16;
    info.BedWidth = 8500;
    info.BedHeight = 14000;
    info.ADFBedWidth = 8500;
    info.ADFBedHeight = 100000;
    info.ADFMaxPages = 50;
    info.SupportedCompressionType = 0x440000;
    info.SupportedDataTypes = 0x38220807;
    // The page figures belong together: 1700 pixels at 200 dots per inch are 8.5 inches, and 1700
    // one-bit pixels take 212.5 bytes, rounded up to 213.
    info.WidthPixels = 1700;
    info.WidthBytes = 213;
    info.Lines = 2200;
    info.DataType = PLSCANMODE_BITONAL;
    info.PixelBits = 1;
    info.Intensity = 50;
    info.Contrast = 50;
    info.Threshold = 50;
    info.Xresolution = 200;
    info.Yresolution = 200;
    info.RedGamma = 185;
    info.GreenGamma = 185;
    info.BlueGamma = 185;
    info.Window = {0, 0, 1700, 2200};
    info.ScanHardware = PLSCANHRDW_ADF;
    info.RawPixelOrder = 1;
    info.bNeedDataAlignment = 1;
    info.MaxBufferSize = 64000;
    return info;
}

// Channel and record play no part, so a gamma in the record does not change this table.
bool CTWAINwrapOver::BuildToneTable(int channel, const _PLSCANINFO& info, uint8_t* pTable, size_t size) {
    (void)channel;
    (void)info;
    return CopyFixedToneTable(pTable, size);
}
