// The platform server's service control manager, driven by its requests as clients send them:
// each step is a byte naming the client (root, an administrator, a standard user, or a service
// process that claims to run a service) and a byte naming the request, whose fields follow
// (service names, start arguments, controls, status words). The request is encoded as a client
// encodes it and dispatched by the server's router; a step of the last kind sends a raw packet
// instead, for what no client would encode. The services' keys in the registry are written once:
// image paths that name no program, a folder, a file that is no program, a relative path, a
// quoted path with arguments, and a small program of the host that ends at once, so that a start
// runs the manager's whole path up to the child's failed exec or to a process that ends by itself.
// The processes started are reaped at the end of each input.
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ServerClients.h"
#include "platform/advapi32/service_database.h"
#include "platform/core/ipc/wire_message.h"
#include "platform/core/prefix.h"
#include "platform/core/server_client/service_protocol.h"
#include "platform/server/request_router.h"
#include "platform/server/server.h"
#include "platform/server/service_manager_service.h"

namespace {

using namespace platform::protocol;
using namespace platform::server;

constexpr std::size_t kMaxSteps = 64;
constexpr std::uint32_t kMaxArguments = 8;

struct InstalledService {
    const char16_t* name;
    std::u16string imagePath;
};

// The services of the registry, by the byte that names one; a name the input spells itself
// comes after them.
const std::vector<InstalledService>& Services() {
    static const std::vector<InstalledService> services = [] {
        const std::u16string notProgram = fuzz::WriteInputFile("not-a-program.exe", {});
        ::chmod(platform::ToHostPath(notProgram).c_str(), 0755);
        std::vector<InstalledService> made = {
            {u"KRNHALService", u"C:\\Program Files\\Morvaleen\\missing\\KRNHALService.exe"},
            {u"FolderService", u"C:\\Windows"},
            {u"TextService", notProgram},
            {u"RelativeService", u"service\\relative.exe"},
            {u"QuotedService", u"\"" + notProgram + u"\" -service \"a b\""},
            {u"DisabledService", u"C:\\Windows\\disabled.exe"},
            {u"HelperService", u"Z:\\bin\\true"},
        };
        for (const InstalledService& service : made) {
            platform::ServiceConfig config;
            config.imagePath = service.imagePath;
            if (std::u16string_view(service.name) == u"DisabledService") {
                config.startType = SERVICE_DISABLED;
            }
            platform::WriteServiceConfig(service.name, config);
        }
        return made;
    }();
    return services;
}

std::u16string NameOf(fuzz::FuzzInput& input) {
    const std::uint8_t which = input.Byte();
    if (which < Services().size()) {
        return Services()[which].name;
    }
    if (which == 0xFF) {
        return fuzz::FuzzInput::Wide(input.Chunk());
    }
    return Services()[which % Services().size()].name;
}

std::uint32_t WordOf(fuzz::FuzzInput& input) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        word |= static_cast<std::uint32_t>(input.Byte()) << (8 * i);
    }
    return word;
}

template <class Request> std::vector<std::uint8_t> Encoded(const Request& request) {
    platform::wire::Writer writer;
    writer(Request::kKind, request);
    return writer.Bytes();
}

std::vector<std::uint8_t> NextPacket(fuzz::FuzzInput& input) {
    switch (input.Byte() % 11) {
    case 0:
        return Encoded(InstallServiceRequest{NameOf(input)});
    case 1:
        return Encoded(DeleteServiceRequest{NameOf(input)});
    case 2: {
        StartServiceRequest request{NameOf(input), {}};
        const std::uint32_t count = input.Byte() % (kMaxArguments + 1);
        for (std::uint32_t i = 0; i < count; ++i) {
            request.arguments.push_back(fuzz::FuzzInput::Wide(input.Chunk()));
        }
        return Encoded(request);
    }
    case 3:
        return Encoded(QueryServiceStatusRequest{NameOf(input)});
    case 4: {
        ControlServiceRequest request;
        request.name = NameOf(input);
        request.control = WordOf(input);
        return Encoded(request);
    }
    case 5: {
        ServiceControlOutcomeRequest request;
        request.name = NameOf(input);
        request.sequence = WordOf(input);
        return Encoded(request);
    }
    case 6:
        return Encoded(ConnectServiceDispatcherRequest{});
    case 7: {
        SetServiceStatusRequest request;
        request.name = NameOf(input);
        request.state = WordOf(input);
        request.controlsAccepted = WordOf(input);
        request.win32ExitCode = WordOf(input);
        request.checkPoint = input.Byte();
        request.waitHint = WordOf(input);
        return Encoded(request);
    }
    case 8: {
        ServiceControlDoneRequest request;
        request.name = NameOf(input);
        request.sequence = WordOf(input);
        request.result = WordOf(input);
        return Encoded(request);
    }
    case 9: {
        RaiseSystemEventRequest request;
        request.control = WordOf(input);
        request.eventType = WordOf(input);
        request.sessionId = WordOf(input);
        return Encoded(request);
    }
    default: {
        const auto bytes = input.Chunk();
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    }
}

} // namespace

// Every request reads the registry and the account book into blocks made and dropped at once:
// filling each new block and cycling freed ones through a large quarantine cost more than the
// manager's own work. Both only help to find use of memory that is
// uninitialised or long freed (a smaller quarantine finds fewer late uses of freed memory); the
// address checks stay. Freed memory stays with the process instead of going back to the system,
// whose unmapping costs more than the input.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0:quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    Services();
    static Server server(nullptr);
    auto manager = std::make_unique<ServiceManagerService>(server, platform::PrefixFolder());
    RequestRouter router;
    manager->Register(router);

    const auto clients = fuzz::ServerClients<4>();
    for (std::size_t steps = 0; steps < kMaxSteps && !input.Empty(); ++steps) {
        Client& client = *clients[input.Byte() % clients.size()];
        const std::vector<std::uint8_t> packet = NextPacket(input);
        if (packet.size() <= platform::wire::kMaxMessageBytes) {
            router.Dispatch(client, packet);
        }
    }
    for (const auto& client : clients) {
        manager->ClientGone(client->Id());
    }
    manager->OwnerGone(true);
    manager.reset();
    // The accounts the manager noted: the next input starts with none.
    std::remove(platform::PrefixFile("service-accounts").c_str());
    // The services it started that have ended; one still ending is reaped after a later input.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return 0;
}
