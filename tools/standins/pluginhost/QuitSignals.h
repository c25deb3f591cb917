// Ctrl-C, a hang-up or a termination request ends the host's window as closing it does, so that
// the panel is unloaded, the scanner closed and a simulated stack taken down on the way out.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace pluginhost {

class QuitSignals : public QObject {
public:
    // Quits the application's event loop on SIGINT, SIGHUP or SIGTERM while it lives.
    QuitSignals();
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    QSocketNotifier* m_pNotifier = nullptr;
};

} // namespace pluginhost
