// Who may open a buffer this process makes. Made while this process serves a call from another
// process, the buffer is that caller's as well: its access list names this process's account and
// the caller's account (taken from the call's connection), and nobody else. Made outside such a
// call, it gets the platform's default list (its creator and LocalSystem).
#pragma once

#include "platform/winapi/types.h"

namespace rastermm {

class BufferSecurity {
public:
    BufferSecurity();
    ~BufferSecurity();
    BufferSecurity(const BufferSecurity&) = delete;
    BufferSecurity& operator=(const BufferSecurity&) = delete;

    // False when the access list could not be made (the buffer must then not be made).
    bool Ok() const { return m_ok; }
    // The attributes to create the section with; null for the default list.
    SECURITY_ATTRIBUTES* Attributes() {
        return m_attributes.lpSecurityDescriptor != nullptr ? &m_attributes : nullptr;
    }

private:
    SECURITY_ATTRIBUTES m_attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    bool m_ok = true;
};

} // namespace rastermm
