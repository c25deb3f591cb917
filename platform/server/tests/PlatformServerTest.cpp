// The platform server's life: one server per prefix however many processes start one at once,
// and its end once no process has been connected for a while, its prefix is gone or the process
// that owns the prefix has gone, with the prefix's services. Each test works in a prefix of its
// own, which this test process never connects to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/core/ipc/wire_message.h"
#include "platform/core/prefix.h"
#include "platform/core/prefix_owner.h"
#include "platform/core/server_client/server_connection.h"
#include "platform/core/server_client/server_protocol.h"
#include "platform/core/server_client/server_socket.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/winapi/errors.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/ServerPeer.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using platform_tests::ProcessEnds;
using platform_tests::ProcessRuns;
using platform_tests::ServerPeer;

class PlatformServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_prefix = platform::PrefixFolder() + "/inner-" + std::to_string(m_counter++);
        std::filesystem::create_directories(m_prefix);
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(m_prefix, error);
    }

    std::unique_ptr<ServerPeer> Peer() {
        return std::make_unique<ServerPeer>(ServerPeer::Options{std::nullopt, m_prefix});
    }

    // The server's process id that the peer's connection reports.
    static pid_t ServerOf(ServerPeer& peer) {
        const std::string answer = peer.Run("server");
        EXPECT_EQ(0u, answer.rfind("ok ", 0)) << answer;
        return static_cast<pid_t>(std::atoi(answer.c_str() + 3));
    }

    std::string m_prefix;
    static inline int m_counter = 0;
};

TEST_F(PlatformServerTest, ProcessesStartingAtOnceShareOneServer) {
    constexpr int kPeers = 6;
    std::vector<std::unique_ptr<ServerPeer>> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(Peer());
    }
    // Every peer is running before any asks for the server, so they ask at nearly one moment.
    for (auto& peer : peers) {
        ASSERT_EQ("fail no-slot", peer->Run("set nothing"));
    }
    for (auto& peer : peers) {
        peer->Send("event.create e manual clear - Global\\first one wins");
    }
    int created = 0;
    for (auto& peer : peers) {
        const std::string answer = peer->Answer();
        created += answer == "ok 0";
        EXPECT_TRUE(answer == "ok 0" || answer == "ok 183") << answer;
    }
    EXPECT_EQ(1, created);
    std::set<pid_t> servers;
    for (auto& peer : peers) {
        servers.insert(ServerOf(*peer));
    }
    EXPECT_EQ(1u, servers.size());

    // One of them sets the event; all see it.
    ASSERT_EQ("ok", peers.front()->Run("set e"));
    for (auto& peer : peers) {
        EXPECT_EQ("ok 0", peer->Run("wait e 0"));
    }
}

TEST_F(PlatformServerTest, ServerEndsWhenIdleAndStartsAgainOnDemand) {
    auto first = Peer();
    const pid_t server = ServerOf(*first);
    ASSERT_GT(server, 0);
    // 5 s of platform time pass in 50 ms; the server stays while the peer is connected. The server
    // turns its idle time into real time once, as it becomes idle, so it would end in real time:
    // only a real pause past that shows it stays.
    ASSERT_EQ("ok", first->Run("clock 100"));
    ::usleep(300000);
    EXPECT_TRUE(ProcessRuns(server));

    ASSERT_EQ(0, first->Finish());
    EXPECT_TRUE(ProcessEnds(server, 10s));

    auto second = Peer();
    const pid_t next = ServerOf(*second);
    EXPECT_GT(next, 0);
    EXPECT_NE(server, next);
}

TEST_F(PlatformServerTest, ServerEndsWithItsPrefix) {
    auto peer = Peer();
    const pid_t server = ServerOf(*peer);
    ASSERT_GT(server, 0);
    // So slow that the idle time-out would take minutes.
    ASSERT_EQ("ok", peer->Run("clock 0.01"));
    ASSERT_EQ(0, peer->Finish());
    // The server reads its clock once as the peer leaves, which may put back a folder of the
    // prefix while it is being removed.
    for (int attempt = 0; attempt < 100 && std::filesystem::exists(m_prefix); ++attempt) {
        std::error_code error;
        std::filesystem::remove_all(m_prefix, error);
    }
    ASSERT_FALSE(std::filesystem::exists(m_prefix));
    EXPECT_TRUE(ProcessEnds(server, 10s));
}

TEST_F(PlatformServerTest, OnlyAPrefixMadeForItsOwnerEndsWithIt) {
    for (const bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "owned" : "installed");
        std::filesystem::create_directories(m_prefix);
        auto starter = Peer();
        auto other = Peer();
        ASSERT_EQ("fail no-slot", starter->Run("set nothing")); // running, the server not yet asked for
        if (owned) {
            std::string error;
            const std::optional<platform::PrefixOwner> owner = platform::RunningProcess(starter->Pid());
            ASSERT_TRUE(owner);
            ASSERT_TRUE(platform::WritePrefixOwner(m_prefix, *owner, &error)) << error;
        }
        const pid_t server = ServerOf(*starter);
        ASSERT_GT(server, 0);
        ASSERT_EQ(server, ServerOf(*other));
        // So slow that the idle time-out would take minutes.
        ASSERT_EQ("ok", starter->Run("clock 0.01"));
        ASSERT_EQ(0, starter->Finish());
        // A process still connected is served on, owner or not.
        EXPECT_EQ(server, ServerOf(*other));
        ASSERT_EQ(0, other->Finish());
        if (owned) {
            EXPECT_TRUE(ProcessEnds(server, 10s));
            EXPECT_FALSE(std::filesystem::exists(m_prefix));
        } else {
            // Only a real pause shows that it stays.
            ::usleep(300000);
            EXPECT_TRUE(ProcessRuns(server));
            EXPECT_TRUE(std::filesystem::exists(m_prefix));
            for (int attempt = 0; attempt < 100 && std::filesystem::exists(m_prefix); ++attempt) {
                std::error_code error;
                std::filesystem::remove_all(m_prefix, error);
            }
            EXPECT_TRUE(ProcessEnds(server, 10s));
        }
    }
}

// A process of its own that the test ends: "sleep", so that two of them differ in nothing the
// system tells of them but their ids and start times.
class Sleeper {
public:
    Sleeper() {
        char program[] = "sleep";
        char seconds[] = "600";
        char* argv[] = {program, seconds, nullptr};
        if (posix_spawnp(&m_pid, program, nullptr, nullptr, argv, environ) != 0) {
            m_pid = -1;
        }
    }
    ~Sleeper() { End(); }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

    pid_t Pid() const { return m_pid; }
    void End() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

TEST_F(PlatformServerTest, AnOwnedPrefixEndsOnceItsOwnerIsGoneHoweverItWent) {
    enum class Owner { Lives, Ended, IdTakenByAnother };
    const struct {
        const char* name;
        Owner owner;
    } cases[] = {{"the owner lives", Owner::Lives},
                 {"the owner ended before the server started", Owner::Ended},
                 {"the owner's id now names a later process", Owner::IdTakenByAnother}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(m_prefix);
        Sleeper owner;
        ASSERT_GT(owner.Pid(), 0);
        const std::optional<platform::PrefixOwner> record = platform::RunningProcess(owner.Pid());
        ASSERT_TRUE(record);
        platform::PrefixOwner named = *record;
        std::optional<Sleeper> later;
        if (c.owner == Owner::Ended) {
            owner.End();
        } else if (c.owner == Owner::IdTakenByAnother) {
            // The owner's record with the id of a process started some clock ticks after it, as
            // when the owner was killed and the system gave its id to a new process.
            owner.End();
            ::usleep(50000);
            later.emplace();
            ASSERT_GT(later->Pid(), 0);
            named.pid = later->Pid();
        }
        auto peer = Peer();
        ASSERT_EQ("fail no-slot", peer->Run("set nothing")); // running, the server not yet asked for
        std::string error;
        ASSERT_TRUE(platform::WritePrefixOwner(m_prefix, named, &error)) << error;
        const pid_t server = ServerOf(*peer);
        ASSERT_GT(server, 0);
        // The idle time-out over in moments: a server still up then keeps the prefix for nothing.
        ASSERT_EQ("ok", peer->Run("clock 100"));
        ASSERT_EQ(0, peer->Finish());
        EXPECT_TRUE(ProcessEnds(server, 10s));
        EXPECT_EQ(std::filesystem::exists(m_prefix), c.owner == Owner::Lives);
        std::error_code ignored;
        std::filesystem::remove_all(m_prefix, ignored);
    }
}

TEST_F(PlatformServerTest, AServiceThatDoesNotStopEndsSoonAfterItsPrefixsOwner) {
    int output[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    std::vector<std::string> variables = {"KRN_PREFIX=" + m_prefix};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "KRN_PREFIX=", 11) != 0) {
            variables.emplace_back(*entry);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::string program = KRN_STUCK_SERVICE_OWNER;
    char role[] = "owner";
    char* argv[] = {program.data(), role, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    pid_t owner = -1;
    const int spawned = posix_spawn(&owner, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ASSERT_EQ(spawned, 0);
    std::string line;
    for (char c = 0; line.find('\n') == std::string::npos;) {
        pollfd readable{output[0], POLLIN, 0};
        if (::poll(&readable, 1, 60000) != 1 || ::read(output[0], &c, 1) != 1) {
            break;
        }
        line += c;
    }
    ::close(output[0]);
    // Killed, as a scan program can be, with its service running.
    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
    ASSERT_EQ(0u, line.rfind("ok ", 0)) << line;
    const pid_t service = static_cast<pid_t>(std::atoi(line.c_str() + 3));
    ASSERT_GT(service, 0);
    // Asked to stop, the service hangs; it is ended a short grace later, and the prefix with it.
    EXPECT_TRUE(ProcessEnds(service, 30s));
    EXPECT_TRUE(platform_tests::WaitUntil([&] { return !std::filesystem::exists(m_prefix); }, 30s));
}

// A connection that speaks raw packets, as a broken or hostile client would.
class RawClient {
public:
    RawClient() : m_socket(platform::ConnectServerSocket(platform::PrefixFolder())) {}

    // The error word of the answer, or -1 when the server closed the connection instead.
    long long Ask(const std::vector<std::uint8_t>& packet) {
        if (::send(m_socket.Get(), packet.data(), packet.size(), MSG_NOSIGNAL) < 0) {
            return -1;
        }
        // The answer is awaited on the socket; a wake-up without a whole packet waits again.
        for (int attempt = 0; attempt < 100; ++attempt) {
            pollfd readable{m_socket.Get(), POLLIN, 0};
            if (::poll(&readable, 1, kAnswerLimitMs) <= 0) {
                return -3;
            }
            std::vector<std::uint8_t> answer;
            std::vector<platform::UniqueFd> fds;
            const platform::PacketResult result = platform::ReceivePacket(m_socket.Get(), &answer, &fds);
            if (result == platform::PacketResult::Ok) {
                platform::wire::Reader reader(answer);
                std::uint32_t error = 0;
                reader(error);
                return reader.Ok() ? error : -2;
            }
            if (result != platform::PacketResult::WouldBlock) {
                return -1;
            }
        }
        return -3;
    }

private:
    static constexpr int kAnswerLimitMs = 10000;
    platform::UniqueFd m_socket;
};

template <class Request> std::vector<std::uint8_t> Encode(const Request& request) {
    platform::wire::Writer writer;
    writer(Request::kKind, request);
    return writer.Bytes();
}

TEST(PlatformServerRequestsTest, BrokenRequestsGetErrorsAndTheServerGoesOn) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, u"Local\\still served");
    ASSERT_NE(nullptr, event);
    RawClient raw;

    std::vector<std::uint8_t> unknown{0xFF, 0x7F};
    EXPECT_EQ(ERROR_INVALID_FUNCTION, raw.Ask(unknown));
    std::vector<std::uint8_t> truncated =
        Encode(platform::protocol::CreateEventRequest{u"Local\\x", true, true, {}});
    truncated.resize(truncated.size() - 3);
    EXPECT_EQ(ERROR_INVALID_PARAMETER, raw.Ask(truncated));
    // A text that claims more units than the packet holds.
    std::vector<std::uint8_t> lying{
        static_cast<std::uint8_t>(platform::protocol::RequestKind::OpenObject), 0, 1, 0xFF, 0xFF, 0, 0};
    EXPECT_EQ(ERROR_INVALID_PARAMETER, raw.Ask(lying));
    // Holder numbers are per connection: this one holds nothing, whatever others hold.
    for (std::uint32_t holder = 0; holder < 8; ++holder) {
        EXPECT_EQ(ERROR_INVALID_HANDLE, raw.Ask(Encode(platform::protocol::SetEventRequest{holder})));
    }
    EXPECT_EQ(ERROR_INVALID_PARAMETER,
              raw.Ask(Encode(platform::protocol::CreateSemaphoreRequest{u"s", 2, 1, {}})));
    // Only what was taken can be given back: the first holding of a connection is number 1.
    ASSERT_EQ(ERROR_SUCCESS,
              raw.Ask(Encode(platform::protocol::CreateEventRequest{u"Local\\raw", false, true, {}})));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, raw.Ask(Encode(platform::protocol::GiveBackSignalRequest{1})));
    EXPECT_EQ(ERROR_SUCCESS, raw.Ask(Encode(platform::protocol::TakeSignalRequest{1})));
    EXPECT_EQ(ERROR_SUCCESS, raw.Ask(Encode(platform::protocol::GiveBackSignalRequest{1})));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, raw.Ask(Encode(platform::protocol::GiveBackSignalRequest{1})));
    EXPECT_EQ(-1, raw.Ask(std::vector<std::uint8_t>(platform::wire::kMaxMessageBytes + 1, 0)))
        << "a client that sends a packet too large is dropped";

    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
    CloseHandle(event);
}

} // namespace
