// BufferSecurity: the security attributes of a new buffer, made for the caller this process serves and freed
// with it.
#include "hal/rastermm/BufferSecurity.h"

#include <unistd.h>

#include <vector>

#include "platform/advapi32/object_security.h"
#include "platform/kernel32/file/file_mappings.h"
#include "platform/kernel32/local_memory.h"
#include "platform/ole32/remote/call_context.h"

namespace rastermm {

BufferSecurity::BufferSecurity() {
    platform::ComCaller caller;
    if (!platform::GetComCaller(&caller)) {
        return;
    }
    const auto own = static_cast<std::uint32_t>(::geteuid());
    const std::vector<platform::AccessEntry> entries = {
        {true, platform::Trustee::User, own, SECTION_ALL_ACCESS},
        {true, platform::Trustee::User, caller.userId, SECTION_ALL_ACCESS},
    };
    m_attributes.lpSecurityDescriptor = platform::MakeObjectSecurityDescriptor(true, entries, nullptr);
    m_ok = m_attributes.lpSecurityDescriptor != nullptr;
}

BufferSecurity::~BufferSecurity() {
    if (m_attributes.lpSecurityDescriptor != nullptr) {
        LocalFree(m_attributes.lpSecurityDescriptor);
    }
}

} // namespace rastermm
