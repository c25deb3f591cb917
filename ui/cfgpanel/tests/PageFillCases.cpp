// RunFillCases: each case filled into a fresh module, checked against its widgets' states and
// tool tips, free of message boxes and writes, and saved as a screenshot.
#include "PageFillCases.h"

#include "Screenshot.h"
#include "WidgetStateText.h"

namespace cfgpanel_tests {

void RunFillCases(const std::vector<FillCase>& cases, QWidget* (*pfnPage)(const ModuleProbe&),
                  const QString& strShotPrefix) {
    PanelApplication();
    for (const FillCase& c : cases) {
        MessageBoxAnswerer answerer;
        FakeHAL hal(c.uDocument);
        PageDocument document(hal->Supported());
        if (c.edit) {
            c.edit(document);
        }
        hal->OutputFor(KRNHAL_CC_GET_SUPPORTED, document.Xml());
        ModuleProbe module;
        module.setModule_Instance(hal.Dispatch());
        for (const Shows& shown : c.shows) {
            QWidget* pWidget = module.Find(shown.pszWidget);
            ASSERT_NE(pWidget, nullptr) << shown.pszWidget;
            EXPECT_EQ(MissingStateWords(pWidget, shown.pszState), "")
                << c.pszName << ": " << shown.pszWidget << " should be " << shown.pszState;
            if (shown.pszTip != nullptr) {
                EXPECT_EQ(pWidget->toolTip(), QString::fromUtf8(shown.pszTip))
                    << c.pszName << ": " << shown.pszWidget;
            }
        }
        EXPECT_TRUE(answerer.Boxes().empty()) << c.pszName;
        // A fill only reads: setting the controls runs none of their writers.
        EXPECT_TRUE(hal->CallsOf(KRNHAL_CC_SET_CURRENT).empty()) << c.pszName;
        EXPECT_TRUE(module.m_PendingChanges.isEmpty()) << c.pszName;
        SaveScreenshot(pfnPage(module), strShotPrefix + QString::fromLatin1(c.pszName));
    }
}

} // namespace cfgpanel_tests
