// The configuration object: levels per company, module and component, the component lists and
// the emitter's path, all read from the configuration file; fires OnConfigChanged when the file
// changes.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "ConfigFileWatcher.h"
#include "interfaces/OrvDiagConfig.h"
#include "platform/atl/connection_point.h"
#include "platform/ole32/com_object.h"

// Serves levels and module configurations over COM and is also the source of the change event.
// FinalConstruct starts the watcher and the destructor stops it, so events can come at any time
// between the two. Company and module start empty and should be set before levels are asked for,
// since they pick the section that is read.
class COrvDiagConfig : public platform::DispatchWithoutTypeInfo<IOrvDiagConfig>,
                       public IConnectionPointContainer,
                       public platform::ComObjectRoot {
public:
    COrvDiagConfig();
    ~COrvDiagConfig() override;
    HRESULT FinalConstruct();

    HRESULT STDMETHODCALLTYPE GetFeatureLevel(BSTR bstrFeature, LONG* plLevel) override;
    HRESULT STDMETHODCALLTYPE GetComponentLevel(BSTR bstrComponent, LONG* plLevel) override;
    HRESULT STDMETHODCALLTYPE Refresh() override;
    HRESULT STDMETHODCALLTYPE get_Company(BSTR* pbstrCompany) override;
    HRESULT STDMETHODCALLTYPE put_Company(BSTR bstrCompany) override;
    HRESULT STDMETHODCALLTYPE get_Module(BSTR* pbstrModule) override;
    HRESULT STDMETHODCALLTYPE put_Module(BSTR bstrModule) override;
    HRESULT STDMETHODCALLTYPE get_ConfigFile(BSTR* pbstrPath) override;
    HRESULT STDMETHODCALLTYPE GetModuleConfig(BSTR bstrModule, IDispatch** ppConfig) override;
    HRESULT STDMETHODCALLTYPE get_EmitterPath(BSTR* pbstrPath) override;

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

protected:
    void* FindInterface(REFIID riid) override;

private:
    std::u16string Company() const;
    std::u16string ModuleSection(const std::u16string& module) const;
    // position is the calling method's 1-based place in IOrvDiagConfig: GetFeatureLevel passes 1,
    // so Fail=1 makes it answer E_FAIL. Reordering the interface means renumbering these.
    HRESULT LevelOf(BSTR bstrName, LONG* plLevel, bool bUseDefault, int position);

    // Guards the two strings below; mutable so that the const Company can lock it.
    mutable std::mutex m_mutex;
    std::u16string m_strCompany;
    std::u16string m_strModule;
    platform::ConnectionPoint m_events{*this, DIID__IOrvDiagConfigEvents};
    // Its callback uses m_events from another thread, so it must be stopped while m_events still
    // exists.
    std::unique_ptr<CConfigFileWatcher> m_pWatcher;
};
