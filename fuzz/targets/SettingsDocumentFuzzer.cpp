// A client's current-settings document through the settings engine: the engine is reset from
// the built-in supported-settings document (110, or 111 when the first byte's low bit is set),
// then SetCurrent validates, merges and converts the rest, as UTF-8 text or, with the second bit,
// as raw UTF-16 units. A fresh engine for every input keeps runs independent.
#include <cstdint>
#include <string>

#include "fuzz/FuzzInput.h"
#include "lld/settings/model/EngineSettings.h"
#include "platform/atl/ccombstr.h"
#include "platform/text/unicode.h"

namespace {

// The engine without a device behind it: there is no device data to merge.
class DetachedSettings : public CScannerSettings_Eng {
public:
    DetachedSettings() { m_strModel = u"QL8872"; }

    bool ApplyNvData() override { return true; }
};

std::u16string TextOf(fuzz::FuzzInput& input, bool wide) {
    if (wide) {
        return input.WideRest();
    }
    const auto bytes = input.Rest();
    return platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t mode = input.Byte();
    DetachedSettings settings;
    settings.SetSupportedSettingsResource((mode & 1) != 0 ? IDR_XML_SUPPORTED_SETTINGS_SRGB
                                                          : IDR_XML_SUPPORTED_SETTINGS);
    if (!settings.Reset()) {
        return 0;
    }
    const CComBSTR client(TextOf(input, (mode & 2) != 0));
    settings.SetCurrent(client);
    CComBSTR current;
    current.Attach(settings.GetCurrent());
    settings.UpdateCurrent();
    return 0;
}
