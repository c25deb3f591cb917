#include "platform/com/local_server_hook.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<LocalServerActivator> g_activator{nullptr};

} // namespace

LocalServerActivator SetLocalServerActivator(LocalServerActivator activator) {
    return g_activator.exchange(activator);
}

LocalServerActivator GetLocalServerActivator() {
    return g_activator.load();
}

} // namespace platform
