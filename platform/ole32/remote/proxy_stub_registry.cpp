// The process's table of interface proxies and stubs, registered and found by interface identifier.
#include "platform/ole32/remote/proxy_stub_registry.h"

#include <map>
#include <mutex>

#include "platform/ole32/guid_order.h"

namespace platform {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<IID, RemoteInterfaceEntry, GuidLess> entries;
};

Registry& Interfaces() {
    static Registry* registry = new Registry; // used from static initialisers and to the very end
    return *registry;
}

} // namespace

bool RegisterRemoteInterfaceEntry(REFIID iid, ProxyMaker makeProxy, StubCaller callStub) {
    Registry& registry = Interfaces();
    std::lock_guard lock(registry.mutex);
    registry.entries[iid] = RemoteInterfaceEntry{makeProxy, callStub};
    return true;
}

bool FindRemoteInterface(REFIID iid, RemoteInterfaceEntry* entry) {
    Registry& registry = Interfaces();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.entries.find(iid);
    if (found == registry.entries.end()) {
        return false;
    }
    *entry = found->second;
    return true;
}

} // namespace platform
