// QMfcApp: the Qt application object of a library that a host without Qt loads. The host's own
// message loop drives the pages; the library makes the QApplication it finds missing.
#pragma once

#include <Qt>

class QMfcApp {
public:
    // Makes a QApplication when the process has none; true when this call made it (the caller
    // then owns it and deletes it once no widget of its own is left).
    static bool pluginInstance(Qt::HANDLE plugin = nullptr);
};
