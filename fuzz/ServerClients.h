// The platform server's clients as the fuzz targets play them, without sockets: the first is
// root, the first two are administrators, each has an account of its own.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "platform/core/unique_fd.h"
#include "platform/server/accounts.h"
#include "platform/server/client.h"

namespace fuzz {

inline platform::server::Account ClientAccount(std::size_t index) {
    platform::server::Account account;
    account.pid = static_cast<pid_t>(1000 + index);
    account.uid = index == 0 ? 0 : static_cast<uid_t>(1000 + index);
    account.gid = account.uid;
    account.administrator = index < 2;
    return account;
}

template <std::size_t N> std::array<std::unique_ptr<platform::server::Client>, N> ServerClients() {
    std::array<std::unique_ptr<platform::server::Client>, N> clients;
    for (std::size_t i = 0; i < N; ++i) {
        clients[i] =
            std::make_unique<platform::server::Client>(i + 1, platform::UniqueFd(), ClientAccount(i));
    }
    return clients;
}

} // namespace fuzz
