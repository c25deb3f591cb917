// COrvDiagConfig: the company, module and levels read from the file, the module configurations and emitter
// path, and the change event fired.
#include "COrvDiagConfig.h"

#include <cstdlib>

#include "BstrOut.h"
#include "COrvDiagModuleConfig.h"
#include "DiagConfigFile.h"
#include "DiagConfigModule.h"
#include "platform/text/unicode.h"

namespace {

// Joins the company and module that callers set, held only in memory, into a section name, and
// reads the configuration file anew for each level, component list or emitter path, so no file
// value is cached. The mutex guards those two strings and nothing else. Change events reach the
// sinks through m_events from two sides: the watcher's thread and Refresh. Methods that can be
// made to fail ask CallFails with their own position before doing their work.
std::u16string FromBstr(BSTR bstr) {
    return bstr != nullptr ? std::u16string(bstr, SysStringLen(bstr)) : std::u16string();
}

// Base 0 lets the prefix choose the radix: "5" gives 5, "0x10" gives 16 and "010" gives 8. Text
// that does not start with a number gives 0.
LONG ParseLevel(const std::u16string& text) {
    return static_cast<LONG>(std::strtoul(platform::Utf16ToUtf8(text).c_str(), nullptr, 0));
}

} // namespace

COrvDiagConfig::COrvDiagConfig() = default;

COrvDiagConfig::~COrvDiagConfig() {
    // The watcher fires through this object: it goes first.
    m_pWatcher.reset();
}

// Starts the watcher here because a failed start can be answered as E_FAIL, which a constructor
// could not return.
HRESULT COrvDiagConfig::FinalConstruct() {
    // The callback runs on the watcher's thread and holds a plain pointer to this object, not a
    // reference, so the watcher does not keep the object alive.
    m_pWatcher = std::make_unique<CConfigFileWatcher>([this] {
        ++diagconfig::ChangesNoticed();
        m_events.InvokeSinks(DISPID_OrvDiagConfigChanged, nullptr);
    });
    return m_pWatcher->Start() ? S_OK : E_FAIL;
}

// Returns a copy made under the lock. The mutex is not recursive, so a caller that already holds
// it would deadlock here, and in ModuleSection too.
std::u16string COrvDiagConfig::Company() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strCompany;
}

// Company "A" and module "B" give the section "A\B".
std::u16string COrvDiagConfig::ModuleSection(const std::u16string& module) const {
    return Company() + u"\\" + module;
}

// Looks the name up in the module's Levels section, then falls back to the module's Default if
// bUseDefault is set, and to 0 last. With Default=2 and no entry for the name, a feature gets 2
// and a component gets 0. The output is zeroed before the fault check, so a call made to fail
// still leaves 0 there.
HRESULT COrvDiagConfig::LevelOf(BSTR bstrName, LONG* plLevel, bool bUseDefault, int position) {
    if (plLevel == nullptr) {
        return E_POINTER;
    }
    *plLevel = 0;
    if (diagconfig::CallFails(diagconfig::kFailKey, position)) {
        return E_FAIL;
    }
    // The module is copied in a block of its own, so that the lock is released before
    // ModuleSection takes it again through Company.
    std::u16string module;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        module = m_strModule;
    }
    const std::u16string section = ModuleSection(module);
    std::u16string fallback;
    if (bUseDefault) {
        fallback = diagconfig::ReadValue(section, diagconfig::kDefaultLevelKey, u"0");
    }
    // A Default key that is present but blank leaves fallback empty, and "0" then stands in for
    // it.
    const std::u16string value = diagconfig::ReadValue(
        section + diagconfig::kLevelsSuffix, FromBstr(bstrName), fallback.empty() ? u"0" : fallback);
    *plLevel = ParseLevel(value);
    return S_OK;
}

HRESULT COrvDiagConfig::GetFeatureLevel(BSTR bstrFeature, LONG* plLevel) {
    return LevelOf(bstrFeature, plLevel, true, 1);
}

HRESULT COrvDiagConfig::GetComponentLevel(BSTR bstrComponent, LONG* plLevel) {
    return LevelOf(bstrComponent, plLevel, false, 2);
}

// Fires the same event as a file change without looking at the file, and does not add to
// ChangesNoticed.
HRESULT COrvDiagConfig::Refresh() {
    if (diagconfig::CallFails(diagconfig::kFailKey, 3)) {
        return E_FAIL;
    }
    return m_events.InvokeSinks(DISPID_OrvDiagConfigChanged, nullptr);
}

HRESULT COrvDiagConfig::get_Company(BSTR* pbstrCompany) {
    if (diagconfig::CallFails(diagconfig::kFailKey, 4)) {
        return E_FAIL;
    }
    return CopyOut(Company(), pbstrCompany);
}

// A null BSTR clears the company. Later lookups use the new section, but no change event is fired.
HRESULT COrvDiagConfig::put_Company(BSTR bstrCompany) {
    if (diagconfig::CallFails(diagconfig::kFailKey, 5)) {
        return E_FAIL;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strCompany = FromBstr(bstrCompany);
    return S_OK;
}

HRESULT COrvDiagConfig::get_Module(BSTR* pbstrModule) {
    if (diagconfig::CallFails(diagconfig::kFailKey, 6)) {
        return E_FAIL;
    }
    // Held through CopyOut because the member itself is read there, not a copy.
    std::lock_guard<std::mutex> lock(m_mutex);
    return CopyOut(m_strModule, pbstrModule);
}

HRESULT COrvDiagConfig::put_Module(BSTR bstrModule) {
    if (diagconfig::CallFails(diagconfig::kFailKey, 7)) {
        return E_FAIL;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strModule = FromBstr(bstrModule);
    return S_OK;
}

HRESULT COrvDiagConfig::get_ConfigFile(BSTR* pbstrPath) {
    if (diagconfig::CallFails(diagconfig::kFailKey, 8)) {
        return E_FAIL;
    }
    return CopyOut(diagconfig::kConfigFile, pbstrPath);
}

// Takes the module from its argument and ignores m_strModule, while the company is the one set
// now. A module without a Components key still yields an object, with a count of 0.
HRESULT COrvDiagConfig::GetModuleConfig(BSTR bstrModule, IDispatch** ppConfig) {
    if (ppConfig == nullptr) {
        return E_POINTER;
    }
    *ppConfig = nullptr;
    if (diagconfig::CallFails(diagconfig::kFailKey, 9)) {
        return E_FAIL;
    }
    const std::u16string module = FromBstr(bstrModule);
    std::vector<std::u16string> components = diagconfig::ReadList(
        ModuleSection(module), diagconfig::kComponentsKey, diagconfig::kComponentSeparator);
    return platform::ComObject<COrvDiagModuleConfig>::CreateInstance(
        &diagconfig::ModuleLocks(), nullptr, IID_IDispatch, reinterpret_cast<void**>(ppConfig), module,
        std::move(components));
}

// A missing key gives an empty string and S_OK, and the path is not checked for existence.
HRESULT COrvDiagConfig::get_EmitterPath(BSTR* pbstrPath) {
    if (diagconfig::CallFails(diagconfig::kFailKey, 10)) {
        return E_FAIL;
    }
    return CopyOut(diagconfig::ReadValue(diagconfig::kEmitterSection, diagconfig::kEmitterPathKey),
                   pbstrPath);
}

HRESULT COrvDiagConfig::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    if (ppEnum != nullptr) {
        *ppEnum = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT COrvDiagConfig::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    return platform::FindConnectionPointIn({&m_events}, riid, ppCP);
}

// The casts matter: each interface base has its own address within the object, and a void pointer
// made from plain this could name the wrong one.
void* COrvDiagConfig::FindInterface(REFIID riid) {
    if (IsEqualIID(riid, IID_IOrvDiagConfig) || IsEqualIID(riid, IID_IDispatch)) {
        return static_cast<IOrvDiagConfig*>(this);
    }
    if (IsEqualIID(riid, IID_IConnectionPointContainer)) {
        return static_cast<IConnectionPointContainer*>(this);
    }
    return nullptr;
}
