// The reaper: a child process whose handles are all closed before it ended is still this
// process's to reap, or it would stay behind as a zombie. A small thread, started on first use,
// waits on the pidfds of such children and reaps each as it ends.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace platform {

// Takes the pidfd; the child is reaped and the descriptor closed once the child has ended.
void AdoptEndingChild(pid_t pid, int pidfd);

// waitid on a pidfd, which glibc's headers may not name yet.
int WaitForPidFd(int pidfd, siginfo_t* info, int options);

} // namespace platform
