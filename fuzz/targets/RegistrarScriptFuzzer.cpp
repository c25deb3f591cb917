// Registration scripts through the registrar's parser, with the replacement variables that
// modules define (one of them taken from the input, so that a variable's text meets the script):
// the input is that variable's value (length-prefixed UTF-16) and the script as UTF-16. A script
// that parses is not run: running writes the registry, and works only on the tree parsed here.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/atl/rgs_script.h"
#include "platform/text/text_helpers.h"

namespace {

class FuzzVariables : public platform::RgsVariables {
public:
    explicit FuzzVariables(std::u16string fuzzed) : m_fuzzed(std::move(fuzzed)) {}

    bool Find(std::u16string_view name, std::u16string& value) const override {
        if (platform::CompareNoCase(name, u"MODULE") == 0) {
            value = u"C:\\Program Files\\Morvaleen\\module.dll";
            return true;
        }
        if (platform::CompareNoCase(name, u"CLSID") == 0) {
            value = u"{5C1E07A2-93D4-4B7E-A0F6-2D8B4C6E9F13}";
            return true;
        }
        if (platform::CompareNoCase(name, u"FUZZ") == 0) {
            value = m_fuzzed;
            return true;
        }
        return false;
    }

private:
    std::u16string m_fuzzed;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const FuzzVariables variables(fuzz::FuzzInput::Wide(input.Chunk()));
    const std::u16string script = input.WideRest();
    std::vector<platform::RgsRootBlock> blocks;
    platform::ParseRgsScript(script, variables, blocks);
    return 0;
}
