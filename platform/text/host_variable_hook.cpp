// Setting the host variable reader, and reading through it.
#include "platform/text/host_variable_hook.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<HostVariableReader> g_reader{nullptr};

} // namespace

void SetHostVariableReader(HostVariableReader reader) {
    g_reader.store(reader);
}

std::optional<std::string> ReadHostVariable(const char* name) {
    const HostVariableReader reader = g_reader.load();
    return reader != nullptr ? reader(name) : std::nullopt;
}

} // namespace platform
