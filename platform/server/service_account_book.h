// Which account each installed service runs as: the account of the connection that installed
// it, noted by the server itself and kept in the prefix file "service-accounts", so that it
// outlives the server. The service database in the registry is written by clients and says
// nothing the server may trust about accounts. The file is the server's own: it is read only when
// it belongs to the account the server runs as and nobody else may write it, so a user cannot
// plant a line that makes a root server run a program as root.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>

namespace platform::server {

class ServiceAccountBook {
public:
    // The service's account; nothing when the server did not see it installed.
    std::optional<uid_t> Find(const std::u16string& name) const;

    // Notes or forgets the service (names compare without regard to case); false when the file
    // cannot be written.
    bool Note(const std::u16string& name, uid_t account);
    bool Forget(const std::u16string& name);

private:
    static std::map<std::u16string, uid_t> Load();
    static bool Store(const std::map<std::u16string, uid_t>& entries);
};

// A service name folded for comparing: ASCII letters in lower case.
std::u16string FoldServiceName(const std::u16string& name);

} // namespace platform::server
