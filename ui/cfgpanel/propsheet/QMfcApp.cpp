// QMfcApp::pluginInstance: the QApplication made when the host has none.
#include "ui/cfgpanel/propsheet/QMfcApp.h"

#include <QApplication>

namespace {

// QApplication keeps argc and argv for its life; the library's own name stands as the program.
int g_iArgc = 1;
char g_szProgram[] = "cfgpanel";
char* g_argv[] = {g_szProgram, nullptr};

} // namespace

bool QMfcApp::pluginInstance(Qt::HANDLE) {
    if (QCoreApplication::instance() != nullptr) {
        return false;
    }
    g_iArgc = 1;
    new QApplication(g_iArgc, g_argv);
    return true;
}
