// ConfigureThroughHal: the settings through the pipeline-module face; when the HAL says only that the driver
// refused, the driver's current settings, and the document again with one value moved, tell a refusal from
// replaced values.
#include "tools/krnscan/HalSettings.h"

#include <optional>

#include "interfaces/ScanLLDResults.h"
#include "platform/text/unicode.h"
#include "tools/krnscan/SettingChoices.h"

namespace krnscan {
namespace {

DriverAnswer Refused() {
    return {KRNHAL_E_LLD_FAILED, u"the HAL: the driver took none of them and keeps its own; a setting, gamma "
                                 u"table or colour matrix it cannot read refuses them all"};
}

// The driver's current settings; nothing when they cannot be read.
std::optional<std::u16string> Current(HalScanner& scanner) {
    std::u16string current;
    if (!scanner.CurrentSettings(&current).Ok()) {
        return std::nullopt;
    }
    return current;
}

} // namespace

DriverAnswer ConfigureThroughHal(HalScanner& scanner, const std::u16string& settings) {
    const DriverAnswer configured = scanner.Configure(settings);
    if (configured.lCode != KRNHAL_E_LLD_FAILED) {
        return configured;
    }
    const std::optional<std::u16string> current = Current(scanner);
    const std::optional<SettingChoices> taken = current ? SettingChoices::Read(*current) : std::nullopt;
    const std::optional<SettingChoices> sent = SettingChoices::Read(settings);
    if (!taken || !sent) {
        return configured;
    }
    // A refusal leaves the settings as they were, and so may values the driver replaced, when
    // what it put in their place is what it held before. The document again with one value the
    // driver took moved to another it offers tells the two apart: a document the driver takes
    // moves that value, one it refuses leaves everything as it is.
    std::u16string supported;
    const std::optional<SettingChoices> offered =
        scanner.SupportedSettings(&supported).Ok() ? SettingChoices::Read(supported) : std::nullopt;
    const std::optional<std::u16string> moved =
        offered ? WithOneChoiceMoved(settings, *taken, *offered) : std::nullopt;
    if (!moved) {
        return Refused();
    }
    scanner.SetCurrentSettings(*moved);
    const std::optional<std::u16string> afterMoved = Current(scanner);
    const std::optional<SettingChoices> takenMoved =
        afterMoved ? SettingChoices::Read(*afterMoved) : std::nullopt;
    if (!takenMoved || *takenMoved == *taken) {
        return Refused();
    }
    // The driver's own current settings back, as they were after the document: it takes them
    // unchanged.
    if (const DriverAnswer restored = scanner.SetCurrentSettings(*current); !restored.Ok()) {
        return restored;
    }
    const std::string adjusted = AdjustedSettingsText(AdjustedSettings(*sent, *taken));
    return {
        LLD_VALUE_ADJUSTED,
        platform::Utf8ToUtf16(adjusted.empty() ? "the driver replaced a value it does not allow" : adjusted)};
}

} // namespace krnscan
