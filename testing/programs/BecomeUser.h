// Test programs that play another user start as the test's user and drop to the other one only
// once they are loaded: the build tree (the program and its libraries) may be in a folder that
// other users cannot read, as a clone in root's home folder is.
#pragma once

#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace test_programs {

inline bool BecomeUser(const char* uidText) {
    const auto uid = static_cast<uid_t>(std::strtoul(uidText, nullptr, 10));
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) {
        std::perror("test program: becoming the user");
        return false;
    }
    // Changing credentials makes the process undumpable, which the sanitizers' leak check minds.
    ::prctl(PR_SET_DUMPABLE, 1);
    return true;
}

} // namespace test_programs
