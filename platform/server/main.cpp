// platform-server --prefix <folder>: the server of one prefix. Started by libplatform when a
// process needs it (platform/core/server_client/server_launch.h); ends by itself when it has been idle a
// while.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/prefix.h"
#include "platform/core/prefix_owner.h"
#include "platform/server/com_class_service.h"
#include "platform/server/device_change_service.h"
#include "platform/server/listener.h"
#include "platform/server/object_service.h"
#include "platform/server/prefix_argument.h"
#include "platform/server/server.h"
#include "platform/server/service_manager_service.h"
#include "platform/server/usb_watch_process.h"

namespace {

// Every holder of an event or semaphore costs the server one descriptor.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> prefixArgument = platform::server::PrefixArgument(argc, argv);
    if (!prefixArgument) {
        std::fprintf(stderr, "usage: platform-server --prefix <folder>\n");
        return 2;
    }
    const std::string& prefix = *prefixArgument;
    // The platform clock and every other prefix file of libplatform follow this prefix, by a
    // descriptor of its folder rather than its path: once the folder is removed, nothing of
    // libplatform can make it again.
    if (!platform::PinPrefixFolder(prefix)) {
        std::perror("platform-server: prefix");
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    RaiseDescriptorLimit();

    std::unique_ptr<platform::server::Listener> listener = platform::server::Listener::Elect(prefix);
    if (listener == nullptr) {
        return 0; // another server serves the prefix
    }
    if (::chdir("/") != 0) {
        std::perror("platform-server: chdir");
    }
    platform::server::Server server(std::move(listener));
    if (const std::optional<platform::PrefixOwner> owner = platform::ReadPrefixOwner(prefix)) {
        server.EndWithOwner(platform::WatchPrefixOwner(*owner), prefix);
    }
    server.AddService(std::make_unique<platform::server::ObjectService>());
    server.AddService(std::make_unique<platform::server::DeviceChangeService>(server));
    server.AddService(std::make_unique<platform::server::ComClassService>());
    server.AddService(std::make_unique<platform::server::ServiceManagerService>(server, prefix));
    const platform::server::UsbWatchProcess watch(prefix);
    server.SetHelper(watch.Pid());
    return server.Run();
}
