// Setting and reading the installed local server activator and service starter.
#include "platform/ole32/local_server_hook.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<LocalServerActivator> g_activator{nullptr};
std::atomic<LocalServiceStarter> g_serviceStarter{nullptr};

} // namespace

LocalServerActivator SetLocalServerActivator(LocalServerActivator activator) {
    return g_activator.exchange(activator);
}

LocalServerActivator GetLocalServerActivator() {
    return g_activator.load();
}

LocalServiceStarter SetLocalServiceStarter(LocalServiceStarter starter) {
    return g_serviceStarter.exchange(starter);
}

LocalServiceStarter GetLocalServiceStarter() {
    return g_serviceStarter.load();
}

} // namespace platform
