// The scanner's panel module as a Qt host takes it: the plug-in loaded from its file, its root
// object asked for the module interface and the scanner and page faces. Going away deletes the
// module and unloads the plug-in.
#pragma once

#include <QPluginLoader>
#include <QString>

#include <memory>
#include <string>

#include "interfaces/OrvModule.h"

namespace pluginhost {

class PanelModule {
public:
    // hostPath: the plug-in's file. Null, with a one-line reason, when it does not load or is not
    // a scanner panel module.
    static std::unique_ptr<PanelModule> Load(const QString& hostPath, std::string* error);
    ~PanelModule();
    PanelModule(const PanelModule&) = delete;
    PanelModule& operator=(const PanelModule&) = delete;

    IOrvModuleBase& Base() const { return *m_pBase; }
    IOrvModuleScanner& Scanner() const { return *m_pScanner; }
    IOrvModuleCfgPanel& ConfigurationPages() const { return *m_pCfg; }
    IOrvModuleDocPanel& DocumentPages() const { return *m_pDoc; }
    IOrvModuleImgPanel& ImagePages() const { return *m_pImg; }

private:
    PanelModule() = default;

    QPluginLoader m_loader;
    IOrvModuleBase* m_pBase = nullptr;
    IOrvModuleScanner* m_pScanner = nullptr;
    IOrvModuleCfgPanel* m_pCfg = nullptr;
    IOrvModuleDocPanel* m_pDoc = nullptr;
    IOrvModuleImgPanel* m_pImg = nullptr;
};

} // namespace pluginhost
