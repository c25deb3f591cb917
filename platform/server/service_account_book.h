// Which account each installed service runs as: the account of the connection that installed
// it, noted by the server itself and kept in the prefix file "service-accounts", so that it
// outlives the server. The service database in the registry is written by clients and says
// nothing the server may trust about accounts. The file is the server's own: it is read only when
// it belongs to the account the server runs as and nobody else may write it, so a user cannot
// plant a line that makes a root server run a program as root. Used by the server's one thread.
#pragma once

#include <sys/stat.h>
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
    // What identifies one state of the file: a file replaced or written since differs in one.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        mode_t mode = 0;
        uid_t owner = 0;

        static Stamp Of(const struct stat& st);
        bool operator==(const Stamp& other) const;
    };

    // The book as the file holds it now; read again only when the file is not the one read last.
    const std::map<std::u16string, uid_t>& Load() const;
    bool Store(const std::map<std::u16string, uid_t>& entries);

    // The file as last read or written, so that every request does not read and parse it again.
    mutable bool m_cached = false;
    mutable Stamp m_stamp;
    mutable std::map<std::u16string, uid_t> m_entries;
};

// A service name folded for comparing: ASCII letters in lower case.
std::u16string FoldServiceName(const std::u16string& name);

} // namespace platform::server
