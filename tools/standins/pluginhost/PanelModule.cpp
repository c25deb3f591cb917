// PanelModule: the plug-in loaded and its interfaces asked for, and its root object deleted.
#include "tools/standins/pluginhost/PanelModule.h"

#include <QObject>

namespace pluginhost {

std::unique_ptr<PanelModule> PanelModule::Load(const QString& hostPath, std::string* error) {
    std::unique_ptr<PanelModule> module(new PanelModule());
    module->m_loader.setFileName(hostPath);
    QObject* pRoot = module->m_loader.instance();
    if (pRoot == nullptr) {
        *error = module->m_loader.errorString().toStdString();
        return nullptr;
    }
    module->m_pBase = qobject_cast<IOrvModuleBase*>(pRoot);
    module->m_pScanner = qobject_cast<IOrvModuleScanner*>(pRoot);
    module->m_pCfg = qobject_cast<IOrvModuleCfgPanel*>(pRoot);
    module->m_pDoc = qobject_cast<IOrvModuleDocPanel*>(pRoot);
    module->m_pImg = qobject_cast<IOrvModuleImgPanel*>(pRoot);
    if (module->m_pBase == nullptr || module->m_pScanner == nullptr || module->m_pCfg == nullptr ||
        module->m_pDoc == nullptr || module->m_pImg == nullptr) {
        *error = "it is not a scanner panel module (an interface is missing)";
        return nullptr;
    }
    return module;
}

PanelModule::~PanelModule() {
    // Deletes the root object, the module, with every page it still owns.
    m_loader.unload();
}

} // namespace pluginhost
