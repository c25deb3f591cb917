// A small host loads cfgpanel.dll as a Qt host does and finds the module and every interface.
#include <QDir>
#include <QPluginLoader>
#include <QPointer>

#include "PanelTestSupport.h"

namespace cfgpanel_tests {
namespace {

TEST(PluginHost, LoadsThePanelAndFindsEveryInterface) {
    PanelApplication();
    QPluginLoader loader(QStringLiteral(KRN_CFGPANEL_DLL));
    QObject* pRoot = loader.instance();
    ASSERT_NE(pRoot, nullptr) << loader.errorString().toStdString();
    EXPECT_EQ(loader.metaData().value(QStringLiteral("IID")).toString(), QStringLiteral(IID_IOrvModuleBase));

    auto* pBase = qobject_cast<IOrvModuleBase*>(pRoot);
    auto* pScanner = qobject_cast<IOrvModuleScanner*>(pRoot);
    auto* pDoc = qobject_cast<IOrvModuleDocPanel*>(pRoot);
    auto* pImg = qobject_cast<IOrvModuleImgPanel*>(pRoot);
    auto* pCfg = qobject_cast<IOrvModuleCfgPanel*>(pRoot);
    ASSERT_TRUE(pBase && pScanner && pDoc && pImg && pCfg);
    EXPECT_EQ(pBase->getModelCount(), 1);
    EXPECT_EQ(pBase->getModelList(), QStringList{QStringLiteral("QL8872")});
    EXPECT_EQ(pScanner->getDisplayName(), QStringLiteral("Tavro Quillmar 8872"));
    EXPECT_EQ(pCfg->getCfgPanelTabName(5), QStringLiteral("&QL8872"));
    ASSERT_NE(pCfg->getCfgPanelUI(0), nullptr);
    EXPECT_EQ(pCfg->getCfgPanelUI(0)->objectName(), QStringLiteral("layoutWidget"));
    EXPECT_EQ(pCfg->getCfgPanelUI(1), nullptr);
    EXPECT_NE(pDoc->getDocPanelUI(0), nullptr);
    EXPECT_NE(pImg->getImgPanelUI(0), nullptr);
    EXPECT_EQ(pScanner->getAdvancedDFDUI()->objectName(), QStringLiteral("m_sldrScnrDocDfdSens"));

    // Qt 5 owns the root instance: the same object for every call while it lives, a new one
    // after the host deleted it.
    EXPECT_EQ(loader.instance(), pRoot);
    QPointer<QObject> pFirst = pRoot;
    delete pRoot;
    EXPECT_TRUE(pFirst.isNull());
    QObject* pSecond = loader.instance();
    ASSERT_NE(pSecond, nullptr);
    EXPECT_TRUE(loader.unload());
}

} // namespace
} // namespace cfgpanel_tests
