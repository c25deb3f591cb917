// A table of fill cases for a page: each case fills a fresh module from its own variant of a
// built-in document and names the state words (WidgetStateText.h) and tool tips of widgets.
#pragma once

#include <functional>
#include <vector>

#include "PageDocument.h"
#include "PanelTestSupport.h"

namespace cfgpanel_tests {

// A widget, the state words it must show and, when given, its exact tool tip.
struct Shows {
    const char* pszWidget;
    const char* pszState;
    const char* pszTip = nullptr;
};

struct FillCase {
    const char* pszName;
    UINT uDocument;
    std::function<void(PageDocument&)> edit;
    std::vector<Shows> shows;
};

// Runs every case, and saves a screenshot of the page (pfnPage's widget) named prefix plus the
// case's name.
void RunFillCases(const std::vector<FillCase>& cases, QWidget* (*pfnPage)(const ModuleProbe&),
                  const QString& strShotPrefix);

} // namespace cfgpanel_tests
