// The settings a scan test asks for, written into the scanner's supported-settings document the
// way a client does it: which sides, which stream, resolution, frame and JPEG transfer.
#pragma once

#include <string>

namespace testing_support {

struct ScanSettingsChoice {
    enum class Sides { Front, Back, Duplex };
    Sides sides = Sides::Front;
    // "Mono", "Gray" or "Color".
    std::u16string strStream = u"Mono";
    int iResolution = 200;
    // 1/1000 inch.
    int iWidth = 2000;
    int iLength = 2130;
    bool bJpeg = false;
    // The operating mode "Single": one sheet (simplex) or one side pair per job.
    bool bSinglePage = false;
};

// The supported-settings text with the choice made; empty when the document lacks a setting.
std::u16string ChooseScanSettings(const std::u16string& strSupported, const ScanSettingsChoice& choice);

} // namespace testing_support
