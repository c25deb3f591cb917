// The host interfaces of a scanner panel module in a Qt host application: the module itself
// (IOrvModuleBase), its scanner face (IOrvModuleScanner) and its three page faces. Each is an
// abstract class with its destructor first, registered as a Qt interface so that the host finds
// it with qobject_cast on the plug-in's root object. The slot order is what hosts rely on.
#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QtPlugin>

class QObject;
class QWidget;
struct IDispatch;

#define IID_IOrvModuleBase "com.morvaleen.QtTzn.IOrvModule/1.1"
#define IID_IOrvModuleScanner "com.morvaleen.QtTzn.IOrvModuleScanner/1.2"
#define IID_IOrvModuleDocPanel "com.morvaleen.QtTzn.IOrvModuleDocPanel/1.1"
#define IID_IOrvModuleImgPanel "com.morvaleen.QtTzn.IOrvModuleImgPanel/1.1"
#define IID_IOrvModuleCfgPanel "com.morvaleen.QtTzn.IOrvModuleCfgPanel/1.1"

class IOrvModuleBase {
public:
    virtual ~IOrvModuleBase() = default;
    // The HAL class identifier in braces; the module finds its scanner's driver key by it.
    virtual void setGuid(QString& guid) = 0;
    // The host's HAL object; the module asks it for IKRNHAL.
    virtual void setModule_Instance(IDispatch* hal) = 0;
    virtual int getModelCount() = 0;
    virtual QStringList getModelList() = 0;
    virtual const QString& getModelName(unsigned int index) = 0;
    // A new picture that the caller owns.
    virtual QPixmap* getImage(unsigned int index) const = 0;
    virtual bool isModuleEnabled() = 0;
    // Settings changed elsewhere: the module refreshes its pages.
    virtual void notifyChanged() = 0;
    // Qt signals of the module.
    virtual void moduleSettingsHaveChanged(QObject* module) = 0;
    virtual void invokeGlobalHelpTopic(const QString& topicFile, const QString& subTopic) = 0;
};

class IOrvModuleScanner {
public:
    virtual ~IOrvModuleScanner() = default;
    virtual const QString& getDisplayName() = 0;
    virtual const QString& getStyleSheet() = 0;
    virtual const QString& getFontFileName() = 0;
    virtual QString mapText(QString text) = 0;
    virtual void pokeScanner(QString name) = 0;
    virtual QWidget* getAdvancedDFDUI() const = 0;
};

class IOrvModuleDocPanel {
public:
    virtual ~IOrvModuleDocPanel() = default;
    virtual QWidget* getDocPanelUI(unsigned int index) const = 0;
    virtual const QString& getDocPanelTabName(unsigned int index) const = 0;
};

class IOrvModuleImgPanel {
public:
    virtual ~IOrvModuleImgPanel() = default;
    virtual QWidget* getImgPanelUI(unsigned int index) const = 0;
    virtual const QString& getImgPanelTabName(unsigned int index) const = 0;
};

class IOrvModuleCfgPanel {
public:
    virtual ~IOrvModuleCfgPanel() = default;
    virtual QWidget* getCfgPanelUI(unsigned int index) const = 0;
    virtual const QString& getCfgPanelTabName(unsigned int index) const = 0;
};

Q_DECLARE_INTERFACE(IOrvModuleBase, IID_IOrvModuleBase)
Q_DECLARE_INTERFACE(IOrvModuleScanner, IID_IOrvModuleScanner)
Q_DECLARE_INTERFACE(IOrvModuleDocPanel, IID_IOrvModuleDocPanel)
Q_DECLARE_INTERFACE(IOrvModuleImgPanel, IID_IOrvModuleImgPanel)
Q_DECLARE_INTERFACE(IOrvModuleCfgPanel, IID_IOrvModuleCfgPanel)
