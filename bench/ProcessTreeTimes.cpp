// RunProcessTree: the program forked on the chosen cores, its tree sampled from /proc and reaped as its
// processes end, then a reaped child's time shared out of its parent's children's time; and the sums of a
// TreeRun.
#include "bench/ProcessTreeTimes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kSamplePeriod{10};
// Children lists are read this deep below the program at most.
constexpr int kMaxDepth = 16;

struct Stat {
    std::string name;
    pid_t parent = 0;
    double own = 0;
    double children = 0;
    bool valid = false;
};

Stat ReadStat(pid_t pid) {
    Stat stat;
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text)) {
        return stat;
    }
    // The name is between the first "(" and the last ")": it may hold either.
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return stat;
    }
    stat.name = text.substr(open + 1, close - open - 1);
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    long long ppid = 0, skip = 0, utime = 0, stime = 0, cutime = 0, cstime = 0;
    fields >> state >> ppid;
    for (int i = 0; i < 9; ++i) {
        fields >> skip;
    }
    fields >> utime >> stime >> cutime >> cstime;
    if (!fields) {
        return stat;
    }
    static const double tick = 1.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    stat.parent = static_cast<pid_t>(ppid);
    stat.own = static_cast<double>(utime + stime) * tick;
    stat.children = static_cast<double>(cutime + cstime) * tick;
    stat.valid = true;
    return stat;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const std::string& task : [&] {
             std::vector<std::string> names;
             if (DIR* dir = ::opendir(tasks.c_str())) {
                 while (dirent* entry = ::readdir(dir)) {
                     if (entry->d_name[0] != '.') {
                         names.push_back(entry->d_name);
                     }
                 }
                 ::closedir(dir);
             }
             return names;
         }()) {
        std::ifstream file(tasks + "/" + task + "/children");
        long long child = 0;
        while (file >> child) {
            children.push_back(static_cast<pid_t>(child));
        }
    }
    return children;
}

double Seconds(const timeval& value) {
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
}

class TreeWatch {
public:
    explicit TreeWatch(TreeRun* run) : m_run(run) {}

    // Reads every descendant of this process that is still there.
    void Sample() {
        std::vector<std::pair<pid_t, int>> pending{{::getpid(), 0}};
        while (!pending.empty()) {
            const auto [pid, depth] = pending.back();
            pending.pop_back();
            for (const pid_t child : ChildrenOf(pid)) {
                if (m_ended.count(child) == 0) {
                    Keep(child, ReadStat(child));
                }
                if (depth < kMaxDepth) {
                    pending.push_back({child, depth + 1});
                }
            }
        }
    }

    // Reaps whatever of ours has ended; the root's status when it is the one.
    void ReapEnded(pid_t root) {
        for (;;) {
            siginfo_t info{};
            if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) {
                return;
            }
            const pid_t pid = info.si_pid;
            // As a zombie it still tells its own final time and the children it reaped.
            const Stat stat = ReadStat(pid);
            int status = 0;
            rusage usage{};
            if (::wait4(pid, &status, 0, &usage) != pid) {
                return;
            }
            if (stat.valid) {
                Keep(pid, stat);
            }
            ProcessTime& process = m_run->processes[pid];
            // The exact whole of it and what it reaped; its own share as its zombie told it.
            const double whole = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
            process.childrenSeconds = std::max(0.0, whole - process.ownSeconds);
            m_ended.insert(pid);
            if (pid == root) {
                m_run->exitStatus = status;
            }
        }
    }

    bool AnyLeft() const {
        siginfo_t info{};
        return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
    }

    void KillLeft() {
        Sample();
        for (const auto& [pid, process] : m_run->processes) {
            if (m_ended.count(pid) == 0) {
                ::kill(pid, SIGKILL);
            }
        }
    }

private:
    void Keep(pid_t pid, const Stat& stat) {
        if (!stat.valid) {
            return;
        }
        ProcessTime& process = m_run->processes[pid];
        process.name = stat.name;
        process.parent = stat.parent;
        process.ownSeconds = std::max(process.ownSeconds, stat.own);
        process.childrenSeconds = std::max(process.childrenSeconds, stat.children);
    }

    TreeRun* m_run;
    std::set<pid_t> m_ended;
};

} // namespace

double TreeRun::SecondsOf(const std::string& prefix) const {
    double seconds = 0;
    for (const auto& [pid, process] : processes) {
        if (process.name.compare(0, prefix.size(), prefix) == 0) {
            seconds += process.ownSeconds;
        }
    }
    return seconds;
}

double TreeRun::TotalSeconds() const {
    double seconds = 0;
    for (const auto& [pid, process] : processes) {
        seconds += process.ownSeconds;
    }
    return seconds;
}

bool BecomeSubreaper() {
    return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

TreeRun RunProcessTree(const std::vector<std::string>& argv, const cpu_set_t& cpus,
                       const std::string& outputPath, std::chrono::seconds limit) {
    TreeRun run;
    std::vector<char*> pointers;
    for (const std::string& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t root = ::fork();
    if (root < 0) {
        run.failure = "cannot start " + argv[0];
        return run;
    }
    if (root == 0) {
        ::sched_setaffinity(0, sizeof(cpus), &cpus);
        const int output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int input = ::open("/dev/null", O_RDONLY);
        if (output >= 0 && input >= 0) {
            ::dup2(input, 0);
            ::dup2(output, 1);
            ::dup2(output, 2);
        }
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    TreeWatch watch(&run);
    bool rootEnded = false;
    while (!rootEnded || watch.AnyLeft()) {
        watch.Sample();
        watch.ReapEnded(root);
        rootEnded = rootEnded || run.exitStatus != -1;
        if (rootEnded && run.wallSeconds == 0) {
            run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
        if (Clock::now() - start > limit) {
            watch.KillLeft();
            run.failure =
                argv[0] + " and its processes did not end within " + std::to_string(limit.count()) + " s";
            while (watch.AnyLeft()) {
                watch.ReapEnded(root);
                std::this_thread::sleep_for(kSamplePeriod);
            }
            return run;
        }
        std::this_thread::sleep_for(kSamplePeriod);
    }
    // A child reaped by its parent took its time into the parent's children's time: the
    // parent's exact figure is shared out by the children's last readings, the rest of it (what
    // they used after it) to the child that used most.
    for (auto& [pid, parent] : run.processes) {
        double sampled = 0;
        ProcessTime* largest = nullptr;
        for (auto& [childPid, child] : run.processes) {
            if (child.parent == pid && childPid != pid) {
                sampled += child.ownSeconds + child.childrenSeconds;
                if (largest == nullptr || child.ownSeconds > largest->ownSeconds) {
                    largest = &child;
                }
            }
        }
        if (largest != nullptr && parent.childrenSeconds > sampled) {
            largest->ownSeconds += parent.childrenSeconds - sampled;
        }
    }
    return run;
}

} // namespace bench
