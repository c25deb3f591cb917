// Qt for test and fuzz processes: the offscreen platform with Qt's runtime folder inside the
// process's prefix, and the one application object a process keeps.
#pragma once

#include <QApplication>

namespace testing_support {

// Qt's offscreen platform, and its runtime folder inside the prefix so that runs of several users
// never share one; before the application object is made.
void UseOffscreenQt();

// The process's application on the offscreen platform, made on first use (as `pszName`) and kept
// for the process. Its texts are the source texts whatever language the account running it
// reads: the panel installs the translators of the system locale, which here is C.
QApplication& OffscreenApplication(const char* pszName);

} // namespace testing_support
