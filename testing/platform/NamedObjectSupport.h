// What the tests of named objects share: an owned handle that keeps the last error of its
// creation, security attributes from SDDL, and the other user that root tests run peers as.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/advapi32/sddl.h"
#include "platform/core/handle_table.h"
#include "platform/core/prefix.h"
#include "platform/kernel32/local_memory.h"
#include "platform/winapi/errors.h"

namespace platform_tests {

// Peers of other users run as nobody.
constexpr unsigned kNobody = 65534;

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle), m_error(GetLastError()) {}
    ~Handle() {
        if (m_handle != nullptr) {
            CloseHandle(m_handle);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE Get() const { return m_handle; }
    DWORD Error() const { return m_error; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HANDLE m_handle;
    DWORD m_error;
};

struct Attributes {
    explicit Attributes(const char16_t* sddl) {
        EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
            sddl, SDDL_REVISION_1, &value.lpSecurityDescriptor, nullptr));
    }
    ~Attributes() { LocalFree(value.lpSecurityDescriptor); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    SECURITY_ATTRIBUTES value{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

// The test prefix is the test user's alone; a peer of another user needs to reach its server.
inline void OpenPrefixToOthers() {
    ASSERT_EQ(0, ::chmod(platform::PrefixFolder().c_str(), 0755));
}

} // namespace platform_tests

// Skips a test that runs a peer as another user unless the test runs as root.
#define KRN_REQUIRE_ROOT()                                                                                   \
    if (::geteuid() != 0) {                                                                                  \
        GTEST_SKIP() << "needs root, to run a peer as another user";                                         \
    }
