// Tone tables for the VRS gamma mode: computed from intensity and contrast, this model's fixed
// table, and the re-tuning that the "TuneGammaForVRS" switch turns on.
#include "buttonhal/ToneTables.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "platform/advapi32/registry/registry.h"

namespace {

constexpr uint8_t kFixedToneTable[256] = {
    0,   0,   0,   0,   0,   0,   21,  25,  28,  32,  35,  39,  42,  46,  49,  53,  56,  58,  60,  61,
    63,  65,  67,  68,  70,  72,  74,  75,  77,  79,  81,  82,  84,  85,  87,  88,  89,  91,  92,  93,
    95,  96,  97,  98,  100, 101, 102, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 113, 114, 115,
    116, 117, 118, 119, 120, 121, 122, 123, 123, 124, 125, 126, 127, 128, 128, 129, 130, 131, 132, 133,
    134, 134, 135, 136, 137, 138, 139, 139, 140, 141, 142, 143, 144, 144, 145, 146, 147, 148, 148, 149,
    150, 150, 151, 152, 152, 153, 154, 154, 155, 156, 156, 157, 158, 158, 159, 159, 160, 161, 161, 162,
    163, 163, 164, 165, 165, 166, 167, 167, 168, 169, 169, 170, 170, 171, 172, 172, 173, 173, 174, 175,
    175, 176, 176, 177, 178, 178, 179, 179, 180, 180, 181, 182, 182, 183, 183, 184, 185, 185, 186, 186,
    187, 188, 188, 189, 189, 190, 190, 191, 191, 192, 192, 193, 193, 194, 194, 195, 196, 196, 197, 197,
    198, 198, 199, 199, 200, 200, 201, 201, 202, 202, 203, 203, 204, 204, 205, 205, 206, 206, 207, 207,
    208, 208, 209, 209, 210, 210, 211, 211, 212, 212, 212, 213, 213, 214, 214, 215, 215, 216, 216, 217,
    217, 218, 218, 219, 219, 219, 220, 220, 221, 221, 222, 222, 222, 223, 223, 224, 224, 225, 225, 226,
    226, 226, 227, 227, 228, 228, 229, 229, 229, 230, 230, 231, 231, 232, 232, 233};

constexpr const char16_t* kTuneGammaKey = u"SOFTWARE\\Morvaleen\\Pushlink 4.0\\Global\\TuneGammaForVRS";

// Reads the 64-bit registry view on each call, so a change takes effect without a restart. A
// missing key or value, another type or any number but 1 leaves the switch off.
bool TuneSwitchOn() {
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTuneGammaKey, 0, KEY_READ | KEY_WOW64_64KEY, &hKey) !=
        ERROR_SUCCESS) {
        return false;
    }
    DWORD dwType = 0;
    DWORD dwValue = 0;
    DWORD cbValue = sizeof(dwValue);
    const LSTATUS status =
        RegQueryValueExW(hKey, u"Enabled", nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cbValue);
    RegCloseKey(hKey);
    return status == ERROR_SUCCESS && dwType == REG_DWORD && cbValue == sizeof(dwValue) && dwValue == 1;
}

} // namespace

bool ComputeToneTable(int32_t intensity, int32_t contrast, uint8_t* table, size_t size) {
    if (size < 256) {
        return false;
    }
    const bool wide = size >= 65536;
    const int n = wide ? 65536 : 256;
    const double full = n - 1;
    const double half = n / 2;
    const double maximum = full;
    // The limits keep the angle below between 9 and 81 degrees, so the slope is finite and
    // positive and can be divided by.
    const double i = std::clamp(intensity, 10, 90);
    const double c = std::clamp(contrast, 10, 90);
    // The shift is zero at intensity 50; for 256 entries, intensity 90 gives 229.5 - 127.5 = 102
    // levels brighter.
    const double offset = full * i / 100 - full / 2;
    const double quarterPi = std::numbers::pi / 4;
    // The slope is a divisor, so a smaller one means more contrast: contrast 50 gives tan 45° = 1,
    // 90 gives about 0.16 and 10 about 6.3.
    const double slope = std::tan((50 - c) * 2 * quarterPi / 100 + quarterPi);
    for (int index = 0; index < n; ++index) {
        const double x = std::clamp(index + offset, 0.0, full);
        double y = 0;
        // Only inputs within half * slope of the middle are spread over the output; those below
        // stay 0 and those above become full. At contrast 90 with 256 entries that window runs
        // from about 108 to 148.
        if (half - half * slope < x && x < half + half * slope) {
            y = (x - half) / slope + half;
        } else if (x >= half + half * slope) {
            y = full;
        }
        // Rounds half up. The cap is needed because half is 128, not 127.5, so y comes close to
        // 256 at the upper edge of the window and could round past the last level.
        const double entry = std::min(std::trunc(y + 0.5), maximum);
        if (wide) {
            const auto word = static_cast<uint16_t>(entry);
            table[2 * index] = static_cast<uint8_t>(word & 0xFF);
            table[2 * index + 1] = static_cast<uint8_t>(word >> 8);
        } else {
            table[index] = static_cast<uint8_t>(entry);
        }
    }
    return true;
}

// Writes exactly 256 bytes, however large the size is.
bool CopyFixedToneTable(uint8_t* table, size_t size) {
    if (size < 256) {
        return false;
    }
    std::copy(std::begin(kFixedToneTable), std::end(kFixedToneTable), table);
    return true;
}

uint8_t ToneByteFromPercent(int32_t percent) {
    // Widened first so that a large percent can't overflow the multiplication. 50 gives 128, 100
    // gives 256 and is held to 255, and negatives give 0.
    const int64_t scaled = static_cast<int64_t>(percent) * 256 / 100;
    return static_cast<uint8_t>(std::clamp<int64_t>(scaled, 0, 255));
}

// Works on a 0..1 scale: brightness first, then contrast, then gamma, which must not be zero. With
// brightness 128, contrast 192 and gamma 1, value 64 has exponent 2 and comes out as 32, darker,
// as an S-curve does below the middle.
uint8_t TuneToneValue(uint8_t value, uint8_t brightness, uint8_t contrast, double gamma) {
    const double x = value / 255.0;
    const double b = (brightness - 128) / 128.0;
    const double k = (contrast - 128) / 128.0;
    // Negative brightness scales toward black, positive moves the value toward white by a share of
    // the distance left, so the result stays within 0..1.
    const double biased = b < 0 ? x * (1 + b) : x + b * (1 - x);
    const bool upper = biased > 0.5;
    // The upper half is mirrored onto the lower, bent by the same power and mirrored back, which
    // keeps the curve symmetric around 0.5.
    const double t = std::max(upper ? 1 - biased : biased, 0.0);
    // k is at most 127/128, so 1 - k can't reach zero. At k = -1 the exponent is 0 and every level
    // becomes the middle one.
    const double exponent = k < 0 ? 1 + k : 1 / (1 - k);
    const double h = 0.5 * std::pow(2 * t, exponent);
    const double y = upper ? 1 - h : h;
    const double entry = std::trunc(255 * std::pow(y, 1 / gamma));
    return static_cast<uint8_t>(static_cast<int>(entry) & 0xFF);
}

// The table must hold 256 single-byte entries; a table of 16-bit words would be garbled. It is
// changed in place, so a second call bends the curve again.
void TuneToneTableForVRS(int32_t intensity, int32_t contrast, uint8_t* table) {
    if (!TuneSwitchOn()) {
        return;
    }
    const uint8_t brightness = ToneByteFromPercent(intensity);
    const uint8_t contrastByte = ToneByteFromPercent(contrast);
    for (int index = 0; index < 256; ++index) {
        table[index] = TuneToneValue(table[index], brightness, contrastByte, 1.0);
    }
}
