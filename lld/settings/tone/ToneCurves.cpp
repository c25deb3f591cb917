// The tone curve of brightness, contrast and gamma correction, and the finished table it makes.
#include <cmath>

#include "lld/settings/tone/GammaTables.h"

namespace {

constexpr double kParameterScale = 0.0078125; // 1 / 128: a parameter byte as -1.0 to almost +1.0
constexpr int kNeutralParameter = 128;
constexpr int kTableEntries = 256;

} // namespace

int CalcGammaValue(int iLevel, BYTE byBrightness, BYTE byContrast, double dGamma) {
    double x = iLevel / 255.0;
    const double b = (byBrightness - kNeutralParameter) * kParameterScale;
    const double c = (byContrast - kNeutralParameter) * kParameterScale;

    if (b < 0) {
        x = x * (b + 1.0);
    } else {
        x = x + (1.0 - x) * b;
    }

    double m = x > 0.5 ? 1.0 - x : x;
    if (m < 0) {
        m = 0;
    }
    const double e = c < 0 ? c + 1.0 : 1.0 / (1.0 - c);
    double h = 0.5 * std::pow(2.0 * m, e);
    if (x > 0.5) {
        h = 1.0 - h;
    }

    // A gamma of zero or below, or a level outside 0 to 255, must not reach the integer
    // conversion as an infinity or a value out of range.
    const double dValue = 255.0 * std::pow(h, 1.0 / dGamma);
    if (!(dValue > 0.0)) {
        return 0;
    }
    if (dValue >= 255.0) {
        return 255;
    }
    return static_cast<int>(dValue);
}

void BuildGammaTable(BYTE* pbyTable, const GammaParamRecord& record) {
    if (pbyTable == nullptr) {
        return;
    }
    for (int i = 0; i < kTableEntries; ++i) {
        BYTE byValue = static_cast<BYTE>(
            CalcGammaValue(pbyTable[i], record.byBrightness, record.byContrast, record.dGamma));
        if (byValue < record.byLowClip) {
            byValue = 0;
        }
        if (byValue > record.byHighClip) {
            byValue = 255;
        }
        pbyTable[i] = byValue;
    }
    // The device reads the table mirrored and inverted: entry k is 255 minus entry 255 - k.
    for (int k = 0; k < kTableEntries / 2; ++k) {
        const BYTE byLow = pbyTable[k];
        const BYTE byHigh = pbyTable[kTableEntries - 1 - k];
        pbyTable[k] = static_cast<BYTE>(255 - byHigh);
        pbyTable[kTableEntries - 1 - k] = static_cast<BYTE>(255 - byLow);
    }
}
