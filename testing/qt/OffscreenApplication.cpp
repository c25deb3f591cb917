// The offscreen platform's setup and the process's application object.
#include "testing/qt/OffscreenApplication.h"

#include <sys/stat.h>

#include <string>

#include "platform/core/prefix.h"

namespace testing_support {

void UseOffscreenQt() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string strRuntime = platform::PrefixFolder() + "/qt-runtime";
    ::mkdir(strRuntime.c_str(), 0700);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(strRuntime));
}

QApplication& OffscreenApplication(const char* pszName) {
    static QApplication* pApplication = [pszName] {
        UseOffscreenQt();
        qputenv("LC_ALL", "C.UTF-8");
        // QApplication keeps argc and argv for its life.
        static std::string strName = pszName;
        static int argc = 1;
        static char* argv[] = {strName.data(), nullptr};
        return new QApplication(argc, argv);
    }();
    return *pApplication;
}

} // namespace testing_support
