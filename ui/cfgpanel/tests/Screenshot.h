// Pictures of what a person would look at, saved by the tests into the build tree.
#pragma once

#include <QString>

class QWidget;

namespace cfgpanel_tests {

// Into the build tree beside the forms' pictures; a build tree the running account may not
// write (another user's) gets none.
void SaveScreenshot(QWidget* pWidget, const QString& strName);

} // namespace cfgpanel_tests
