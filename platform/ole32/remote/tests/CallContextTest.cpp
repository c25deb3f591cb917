// The caller's identity inside a request: a server thread impersonates the caller only while it
// runs that request and asks for it.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/advapi32/tokens.h"
#include "platform/core/handle_table.h"
#include "platform/ole32/remote/call_context.h"

namespace {

uid_t ThreadTokenUser() {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
        return static_cast<uid_t>(-1);
    }
    platform::TokenIdentity identity;
    EXPECT_TRUE(platform::TokenIdentityOf(token, &identity));
    CloseHandle(token);
    return identity.uid;
}

TEST(CallContextTest, ImpersonationLastsForTheRequestThatAskedForIt) {
    EXPECT_EQ(RPC_E_CALL_COMPLETE, CoImpersonateClient()) << "outside a request";
    {
        const platform::ComCallScope outer(platform::ComCaller{4242, 65534}, 1);
        EXPECT_EQ(static_cast<uid_t>(-1), ThreadTokenUser()) << "not before it asks";
        ASSERT_EQ(S_OK, CoImpersonateClient());
        EXPECT_EQ(65534u, ThreadTokenUser());
        {
            // A request that runs while the first waits dispatching messages has its own caller.
            const platform::ComCallScope inner(platform::ComCaller{4343, ::geteuid()}, 2);
            EXPECT_EQ(S_OK, CoImpersonateClient());
            EXPECT_EQ(::geteuid(), ThreadTokenUser());
        }
        EXPECT_EQ(65534u, ThreadTokenUser()) << "the outer request's caller again";
        EXPECT_EQ(S_OK, CoRevertToSelf());
        EXPECT_EQ(static_cast<uid_t>(-1), ThreadTokenUser());
        ASSERT_EQ(S_OK, CoImpersonateClient());
    }
    EXPECT_EQ(static_cast<uid_t>(-1), ThreadTokenUser()) << "a request's end ends its impersonation";
}

} // namespace
