// A client's current-settings document through the settings engine: SetCurrent validates, merges
// and converts it against the supported-settings document (110, or 111 when the first byte's low
// bit is set), the rest read as UTF-8 text or, with the second bit, as raw UTF-16 units; then
// settings that changed are read back, as the driver does after a change.
//
// One engine for each document, reset once: an input that is refused changes nothing, and only
// one that went through is undone, by loading the document the reset left (kept as text) again.
// So an input costs what its own parse and merge cost.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "lld/settings/model/EngineSettings.h"
#include "platform/atl/ccombstr.h"
#include "platform/text/unicode.h"

namespace {

// The two engines live for the whole run, and an input that went through has one of them load
// its document again: libFuzzer's leak check after such an input scanned the whole heap each
// time, and cost a hundred times the input.
const fuzz::KeepsStateAcrossInputs kKeepsState;

// The engine without a device behind it: there is no device data to merge.
class DetachedSettings : public CScannerSettings_Eng {
public:
    explicit DetachedSettings(UINT resource) {
        m_strModel = u"QL8872";
        SetSupportedSettingsResource(resource);
        m_ready = Reset() && m_Store.GetDocumentXML(m_resetDocument);
        m_resetChanges = m_ulCurrentChanges;
    }

    bool ApplyNvData() override { return true; }

    bool Ready() const { return m_ready; }
    // Whether the current settings moved since the reset: a merge went through.
    bool Changed() const { return m_ulCurrentChanges != m_resetChanges; }

    // Back to the state the reset left: loaded again only when the merge changed the document
    // (one that merged nothing converts to the settings the reset made).
    void Restore() {
        CComBSTR document;
        if (!m_Store.GetDocumentXML(document) || !(document == m_resetDocument)) {
            m_ready = ResetFromDocument(m_resetDocument);
        }
        m_resetChanges = m_ulCurrentChanges;
    }

private:
    bool m_ready = false;
    CComBSTR m_resetDocument;
    ULONG m_resetChanges = 0;
};

DetachedSettings& EngineFor(bool srgb) {
    // Never destroyed: the process ends with them in use.
    static auto* plain = new DetachedSettings(IDR_XML_SUPPORTED_SETTINGS);
    static auto* withSrgb = new DetachedSettings(IDR_XML_SUPPORTED_SETTINGS_SRGB);
    return srgb ? *withSrgb : *plain;
}

std::u16string TextOf(fuzz::FuzzInput& input, bool wide) {
    if (wide) {
        return input.WideRest();
    }
    const auto bytes = input.Rest();
    return platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace

// Every input makes and drops several copies of the supported document: filling each new block
// and holding freed ones in a large quarantine cost more than the parse. Both only help to find
// use of memory that is uninitialised or long freed; the address checks stay. Freed memory stays with the
// process instead of going back to the system, whose unmapping costs more than the input.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0:quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t mode = input.Byte();
    DetachedSettings& settings = EngineFor((mode & 1) != 0);
    if (!settings.Ready()) {
        return 0;
    }
    const CComBSTR client(TextOf(input, (mode & 2) != 0));
    settings.SetCurrent(client);
    if (settings.Changed()) {
        // What the driver hands back after a change; the merge derived it already.
        CComBSTR current;
        current.Attach(settings.GetCurrent());
        settings.Restore();
    }
    return 0;
}
