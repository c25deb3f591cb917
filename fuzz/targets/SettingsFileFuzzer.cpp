// The content of the scan program's settings file, as a person may hand it over: any bytes in any
// encoding, decoded, checked for depth and parsed as the program checks it before anything starts;
// a document it takes then gets the program's default options applied on top, as a scan does.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/krnscan/ScanOptions.h"
#include "tools/krnscan/ScanSettings.h"
#include "tools/krnscan/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<std::u16string> document =
        krnscan::SettingsDocumentOf(bytes, "the settings file", &error);
    if (document) {
        krnscan::ScanOptions options;
        options.settingsFile = "settings.xml";
        krnscan::ApplyScanOptions(*document, options, true, &error);
    }
    return 0;
}
