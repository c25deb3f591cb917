// Sharing: several processes and threads on one prefix's registry, and one HKEY_CURRENT_USER per user.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/advapi32/registry/registry.h"
#include "platform/core/prefix.h"
#include "platform/text/unicode.h"
#include "testing/platform/RealTimeWait.h"

namespace {

// A bound for a child that hangs; one that finishes is noticed at the next poll and does not wait
// this long.
constexpr auto kChildTimeLimit = std::chrono::seconds(60);

// Runs body in a forked child; the child's exit status is body's answer.
pid_t StartChild(const std::function<int()>& body) {
    // The child leaves through _exit, which skips the exit handlers and buffered output copied
    // from the parent and keeps the child from running on into the remaining tests. A failed fork
    // returns -1 to the caller, which has to check for it before waiting.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(body());
    }
    return pid;
}

// Holds children back until Open, so that they start their work at the same moment.
class StartingGate {
public:
    StartingGate() {
        // If no pipe can be made, both ends become -1; reading then fails at once with EBADF, so
        // the children run without being held back.
        if (::pipe(fds_) != 0) {
            fds_[0] = fds_[1] = -1;
        }
    }
    ~StartingGate() {
        // An end already closed by Open is marked -1 and passed over, as its number may belong to
        // another file by now.
        for (int fd : fds_) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // In a child: returns once the parent has opened the gate (or has gone).
    void Wait() {
        ::close(fds_[1]);
        // No byte is ever sent. The read returns 0 at end of file, which comes when every copy of
        // the write end is closed: the parent's and the one each child inherited. A child
        // therefore closes its own copy first, or it would wait for itself.
        char byte = 0;
        while (::read(fds_[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    // Closing the write end is the signal, and it releases all waiting children together. Call
    // this after the forks, since a child forked later would not be held back.
    void Open() {
        ::close(fds_[1]);
        fds_[1] = -1;
    }

private:
    // The read end comes first and the write end second, as pipe fills them.
    int fds_[2];
};

// The child's exit code, or -1 when it did not end normally within the time limit.
int WaitForChild(pid_t pid) {
    int status = 0;
    // The child is polled with WNOHANG, because a blocking wait would hang the test along with the
    // child. After the time limit it is killed and then reaped, so that it neither goes on writing
    // to the registry nor stays behind as a zombie.
    if (platform_tests::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, kChildTimeLimit)) {
        // A child ended by a signal has no exit code and counts as -1, so a crash cannot pass for
        // success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

LSTATUS SetDword(HKEY key, const std::u16string& name, DWORD value) {
    return RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof(value));
}

// Success means a REG_DWORD of exactly 4 bytes. A value of another type, or a shorter one, is
// turned into ERROR_INVALID_DATA; a longer one already fails in the query because of the size
// passed in.
LSTATUS GetDword(HKEY key, const std::u16string& name, DWORD& value) {
    DWORD size = sizeof(value);
    DWORD type = 0;
    const LSTATUS rc =
        RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (rc == ERROR_SUCCESS && (type != REG_DWORD || size != sizeof(value))) {
        return ERROR_INVALID_DATA;
    }
    return rc;
}

// The letter keeps the writers' names apart: 7 gives "A7" for one and "B7" for the other.
std::u16string Numbered(char16_t letter, int number) {
    return letter + platform::Utf8ToUtf16(std::to_string(number));
}

TEST(RegistryProcesses, ConcurrentWritersInTwoProcessesLoseNothing) {
    constexpr int kWrites = 150;
    HKEY shared = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ProcessesTest\\Shared", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &shared, nullptr),
              ERROR_SUCCESS);

    // Each child writes through the handle opened before the fork, and makes keys of its own beside the
    // other's, so that both value rows and key rows are written at once.
    StartingGate gate;
    // Builds the body of one child. The handle is captured by value and stays usable after the
    // fork; the gate is captured by reference and must outlive the call to StartChild.
    auto writer = [shared, &gate](char16_t letter) {
        return [shared, letter, &gate] {
            gate.Wait();
            int failures = 0;
            for (int i = 0; i < kWrites; ++i) {
                // Each failed call adds 1, and the child goes on. An assertion here would be
                // recorded in the child's memory, where the parent cannot see it, so the count is
                // turned into an exit code.
                failures += SetDword(shared, Numbered(letter, i), static_cast<DWORD>(i * 7)) != ERROR_SUCCESS;
                // True for 0, 10, 20 and so on up to 140, which makes 15 subkeys for each child.
                // Key "A0" and value "A0" do not clash, since keys and values are named
                // separately.
                if (i % 10 == 0) {
                    HKEY sub = nullptr;
                    const std::u16string name = Numbered(letter, i);
                    failures += RegCreateKeyExW(shared, name.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &sub,
                                                nullptr) != ERROR_SUCCESS;
                    RegCloseKey(sub);
                }
            }
            return failures == 0 ? 0 : 1;
        };
    };
    const pid_t first = StartChild(writer(u'A'));
    const pid_t second = StartChild(writer(u'B'));
    // If a fork failed, the test ends here and the gate's destructor closes the write end, which
    // frees a child that did start.
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    gate.Open();
    EXPECT_EQ(WaitForChild(first), 0);
    EXPECT_EQ(WaitForChild(second), 0);

    DWORD values = 0;
    DWORD subkeys = 0;
    ASSERT_EQ(RegQueryInfoKeyW(shared, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // 2 x 150 = 300 values and 2 x 15 = 30 subkeys. A smaller number would mean that one process
    // had overwritten or dropped the other's work.
    EXPECT_EQ(values, 2u * kWrites);
    EXPECT_EQ(subkeys, 2u * (kWrites / 10));
    for (char16_t letter : {u'A', u'B'}) {
        // The counts alone would not show a wrong value, so each is read back: "A149", for
        // instance, must hold 1043.
        for (int i = 0; i < kWrites; ++i) {
            DWORD value = 0;
            ASSERT_EQ(GetDword(shared, Numbered(letter, i), value), ERROR_SUCCESS);
            EXPECT_EQ(value, static_cast<DWORD>(i * 7));
        }
    }
    RegCloseKey(shared);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\ProcessesTest");
}

TEST(RegistryProcesses, HandlesAreSharedByThreads) {
    HKEY shared = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ThreadsTest", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &shared, nullptr),
              ERROR_SUCCESS);
    // One counter for each thread, so no lock is needed; the vector must not be resized while the
    // threads run.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The rest is
        // captured by reference, so the threads must be joined before these variables go out of
        // scope.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                HKEY own = nullptr;
                // Letters A to D keep the threads on different keys; what they share is the parent
                // handle.
                const std::u16string name = Numbered(static_cast<char16_t>(u'A' + t), i);
                failures[t] += RegCreateKeyExW(shared, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                               &own, nullptr) != ERROR_SUCCESS;
                failures[t] += SetDword(own, u"V", static_cast<DWORD>(i)) != ERROR_SUCCESS;
                DWORD value = 0;
                failures[t] += GetDword(own, u"V", value) != ERROR_SUCCESS || value != static_cast<DWORD>(i);
                failures[t] += RegCloseKey(own) != ERROR_SUCCESS;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    RegCloseKey(shared);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\ThreadsTest");
}

// Lets another uid open the prefix's database files.
void ShareThePrefix() {
    // The folder is opened as well as the files, because creating a file that is not there yet
    // needs write permission on its directory. A chmod on a missing file fails without effect.
    const std::string folder = platform::PrefixFolder();
    ::chmod(folder.c_str(), 0777);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        ::chmod((platform::PrefixFile("registry.db") + suffix).c_str(), 0666);
    }
}

TEST(RegistryProcesses, CurrentUserIsOneTreePerLinuxUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a child under another uid";
    }
    const std::u16string path = u"Software\\Morvaleen\\FWUpdater\\Tavro Quillmar 8872";
    HKEY mine = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &mine,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(mine, u"NotAsking", 2), ERROR_SUCCESS);
    // Comes after the first writes, when the registry's files exist and can be given their new
    // mode.
    ShareThePrefix();

    // Each failing step has its own exit code, so the number in the parent's message tells which
    // step went wrong.
    const pid_t child = StartChild([&path] {
        // The real, effective and saved ids are all changed, so the child is not root by any of
        // them when it first calls the registry.
        if (::setresuid(4242, 4242, 4242) != 0) {
            return 10;
        }
        HKEY other = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &other) != ERROR_FILE_NOT_FOUND) {
            return 11; // sees root's tree
        }
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &other,
                            nullptr) != ERROR_SUCCESS ||
            SetDword(other, u"NotAsking", 1) != ERROR_SUCCESS) {
            return 12;
        }
        // An ordinary user is a standard user: the machine's tree is not its to write.
        HKEY machine = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\UserTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &machine, nullptr) != ERROR_ACCESS_DENIED) {
            return 13;
        }
        // The child removes its own tree under the very path that the parent uses, which also
        // tests that deletion stays within one user.
        return RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Morvaleen") == ERROR_SUCCESS ? 0 : 14;
    });
    ASSERT_GT(child, 0);
    EXPECT_EQ(WaitForChild(child), 0);

    DWORD value = 0;
    // The child stored 1 under the same path and name and then deleted its tree. Still reading 2
    // here shows that neither the write nor the deletion reached the parent's tree.
    ASSERT_EQ(GetDword(mine, u"NotAsking", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    HKEY machine = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\UserTest", 0, KEY_READ, &machine),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(mine);
    // Normally finds nothing; it clears the key away if the child was wrongly allowed to create
    // it.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\UserTest");
    RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Morvaleen");
}

} // namespace
